#pragma once
// The import of one filled-in workbook of a registered data form (Form1.RWData): reads the cells
// that the form's data areas name, with their labels, and writes one import record and one record
// per non-empty data cell into the form's datafile, all or nothing.
#include "platform/ui/Dialogs.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace encoder {

class WorkbookImport {
public:
    // What the window shows on ProgressBar1 and Label2: the bar's maximum and value, and whether
    // both are visible. The import itself lets no window events run; the window repaints here.
    // Calls: (10, 0, shown) at the start, (number of data areas, 0, shown) once the catalogue is
    // read, the value one up as each area is read, and (maximum, 0, hidden) at the end.
    using Progress = std::function<void(int maximum, int value, bool visible)>;

    static const QString phase1Message; // a workbook or datafile that cannot be opened, a failed import record
    static const QString phase2Message; // the catalogue, the cells and their labels, a failed cell record

    // strDataLocation: the data library, without a trailing separator.
    WorkbookImport(QString strDataLocation, platform::Dialogs& dialogs, Progress progress = {});

    // Imports the workbook at strFileName (the archive copy) into the datafile of the data form
    // registered as strImportFileName, stamped dtImportTime. A failure is reported to the user (and
    // its cause to standard error) and leaves the datafile unchanged. Returns whether the import landed.
    bool RWData(const QString& strFileName, const QString& strImportFileName, const QDateTime& dtImportTime);

private:
    void importWorkbook(const QString& strFileName, const QString& strImportFileName, const QDateTime& dtImportTime);
    void showProgress(int maximum, int value, bool visible);

    QString m_strDataLocation;
    platform::Dialogs& m_dialogs;
    Progress m_progress;
    int m_maximum = 0;
};

} // namespace encoder
