#pragma once
// A read-only window on a workbook, for a user who looks up cell references: one tab per sheet, in
// workbook order, each a grid with column letters and row numbers. It stands where the spreadsheet
// program was made visible; closing or destroying the window ends it.
#include "platform/ui/Dialogs.h"

#include <QString>
#include <QWidget>

class QDialog;
class QTabWidget;

namespace platform {

class WorkbookViewer : public QWidget {
    Q_OBJECT
public:
    // Opens `file` and reads its sheets; throws WorkbookError when the workbook or one of its sheets
    // cannot be read. The window is top-level even with a parent, and is not shown until show().
    explicit WorkbookViewer(const QString& file, QWidget* parent = nullptr);

private:
    QTabWidget* m_sheets = nullptr; // objectName "Sheets"
};

// A viewer of `file` to be shown beside a wizard, top-level and deleted when closed; nullptr after a
// message naming the file when the workbook cannot be read (the viewer is only an aid for typing cell
// references: the wizard opens without it).
WorkbookViewer* openWorkbookViewer(const QString& file, Dialogs& dialogs);

// Shows `viewer` and `window` side by side, their whole frames within the screen's free area, and
// gives the focus to `window`. Each is placed before it is shown where it is not shown yet: a window
// manager takes a window moved right after it was shown as placed by its inside, not its frame.
void showBeside(QWidget* viewer, QWidget* window);

// Shows `wizard`, a child of `owner` (the window that opened it) and deleted when closed, beside
// `viewer` (none: alone), modal to `owner`, so that the viewer can still be scrolled and its sheets
// chosen. `owner` hides meanwhile and finishes when the wizard does.
void showWizardBeside(QWidget* viewer, QDialog* wizard, QDialog* owner);

} // namespace platform
