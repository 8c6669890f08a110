#pragma once
// The one import sequence behind every way in for a workbook (Browse, a drop on the window or on
// Text1, the command line, the hand-off folder): the workbook is checked, matched to its data form
// by file name (registered on the spot when the user wants), archived under ExcelData with the
// import's instant in its name, and that archive copy is imported.
#include "importer/core/Module1.h"
#include "importer/core/Services.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace encoder {

// How one pass through the import sequence ended.
enum class ImportOutcome {
    Landed,     // the import was written
    Failed,     // the import ran and was rolled back; it said why
    Declined,   // the user did not want the workbook's data form registered
    Unfinished, // the registration was left without Finish
    Refused,    // the workbook itself was refused before anything was looked up; a message said why
    Stopped,    // the catalogue lookup or the archive copy failed; nothing was imported; a message said why
};

// One import as it travels through the sequence: what it imports and when, carried with it rather
// than in variables that another way in could overwrite while this one waits.
struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Refused;
    QString strImportFileName; // the data form's file name, as the catalogue spells it
    QDateTime dtImportTime;    // the import's instant, also in the archive copy's name
    QString strArchivePath;    // the archive copy, once made

    // True when Form1.RWData ran (the hand-off then answers with its reply file).
    bool imported() const { return outcome == ImportOutcome::Landed || outcome == ImportOutcome::Failed; }
};

// The one refusal of a file that is not a workbook, by an import and a registration alike.
QString notAWorkbook(const QString& path);

// The last component of a path ("" for an empty path or one that ends with "/").
QString GetFileName(const QString& path);

// Why `path` cannot be imported, as a message that names it; "" when it names a readable .xlsx or
// .xlsm workbook.
QString workbookProblem(const QString& path);

// The number of catalogue rows registered under `strNewFile` (compared without regard to case).
int CheckRegisterForm(const QString& strDataLocation, const QString& strNewFile);

class ImportSequence {
public:
    // Opens the registration windows for the workbook at `path` and waits until they have closed;
    // true when the registration was finished.
    using RegisterWorkbook = std::function<bool(const QString& path)>;
    // Form1.RWData: imports the archive copy into the form's datafile; true when it landed. The copy
    // is read under its hidden name: it takes its stamped name when the import has ended.
    using ImportWorkbook = std::function<bool(const QString& strFileName, const QString& strImportFileName,
                                              const QDateTime& dtImportTime)>;

    static const QString registerQuestion;
    static const QString importRunningMessage;

    ImportSequence(Module1& module, Services& services, RegisterWorkbook registerWorkbook,
                   ImportWorkbook importWorkbook);

    // Runs the sequence for the workbook at `path` (absolute). While another import runs, the user is
    // told so and nothing changes.
    ImportResult run(const QString& path);

    bool running() const { return m_running; }
    // Shows importRunningMessage and returns true while an import runs; a way in calls it before it
    // changes anything of its own.
    bool refuseWhileRunning();

private:
    ImportResult runSequence(const QString& path);
    void report(const QString& message);

    Module1& m_module;
    Services& m_services;
    RegisterWorkbook m_registerWorkbook;
    ImportWorkbook m_importWorkbook;
    bool m_running = false;
};

} // namespace encoder
