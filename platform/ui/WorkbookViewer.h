#pragma once
// A read-only window on a workbook, for a user who looks up cell references: one tab per sheet, in
// workbook order, each a grid with column letters and row numbers. It stands where the spreadsheet
// program was made visible; closing or destroying the window ends it.
#include <QString>
#include <QWidget>

class QTabWidget;

namespace platform {

class WorkbookViewer : public QWidget {
    Q_OBJECT
public:
    // Opens `file` and reads its sheets; throws WorkbookError when the workbook or one of its sheets
    // cannot be read. The window is top-level even with a parent, and is not shown until show().
    explicit WorkbookViewer(const QString& file, QWidget* parent = nullptr);

private:
    QTabWidget* m_sheets; // objectName "Sheets"
};

} // namespace platform
