#pragma once
// One report run: fills the current report's form from the datafiles and saves it under its stamp.
// The run owns its report connection, its datafile connections and its workbook and releases them
// on every path; only one run is in progress at a time (Module1::blnReportRunning).
//
// A scheduled run is CreateScheduledReport. A manual run drives the same object in steps, so that
// its period window can change the entries' periods between open() and fillEntries():
//     ReportRun run(module, clock, messages);   // throws RunFailure when another run is in progress
//     run.open(request);                        // the entries and the report form
//     ... change run.entries()[k].strDateQuery_Period ...
//     run.fillEntries();
//     const QString saved = run.save();         // the saved workbook's path
#include "platform/db/Database.h"
#include "platform/os/Clock.h"
#include "platform/ui/Dialogs.h"
#include "platform/workbook/Workbook.h"
#include "reporter/core/DataEntry.h"
#include "reporter/core/Module1.h"

#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace reporter {

// A fault that stops the whole run: nothing is saved. The message says what and why.
class RunFailure : public std::runtime_error {
public:
    explicit RunFailure(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// Which report a run makes: its form, the folder that its saves go to, its file name and its [Form]
// ID. Each run holds its own, so that a manual and a scheduled run never change each other's.
struct ReportRequest {
    QString strReportFormPath;
    QString strReportFolder;
    QString strReportFile;
    std::int64_t intReportID = 0;
};

// The request for the registered report `file` with `id` in the data library at `dataLocation`.
// Throws when no library is known or the name would lead out of the library's folders.
ReportRequest reportRequest(const QString& dataLocation, const QString& file, std::int64_t id);

// What a run came to: the saved workbook's full path, or the cause of its failure.
struct RunResult {
    bool saved = false;
    QString savedReport;
    QString failure;
};

// The stamp prefix for the present moment: "(yyyy-mm-dd_hh-mm-ss)", as the import stamps its copies.
QString MakeTimeStamp(const platform::Clock& clock);

class ReportRun {
public:
    // Takes the run slot of `module`; throws RunFailure when another run is in progress.
    ReportRun(Module1& module, const platform::Clock& clock, platform::Dialogs& messages);
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;
    ~ReportRun();

    // Makes `request`'s output folder, reads the report's data entries and opens its report form.
    // Throws RunFailure when no report is named, report.mdb cannot be read, the report ID has no
    // [Form] row, or the report form cannot be opened as a workbook.
    void open(ReportRequest request);
    // The report that this run makes (empty until open()).
    const ReportRequest& request() const { return m_request; }

    // The report's data entries in [DataNo] order; a manual run may change their periods.
    std::vector<DataEntry>& entries() { return m_entries; }

    // Fills every entry in order. A fault of one entry skips it with a message naming it.
    void fillEntries();
    // Fills one entry (FillDataArea): its datafile is opened read-only for the fill.
    void FillDataArea(const DataEntry& entry);

    // Saves the workbook as Reports/<report file>/<stamp><report file>, on a name no other report
    // holds (the stamp moves on by a second while the name is taken), and
    // returns its path. The workbook is written under a hidden temporary and named only when whole;
    // what killed saves left in the folder (temporaries no living save holds locked, and the unlocked
    // leftovers of earlier versions once an hour old) is removed first. Throws RunFailure when the
    // save fails; nothing is left behind then.
    QString save();

private:
    Module1& m_module;
    const platform::Clock& m_clock;
    platform::Dialogs& m_messages;
    ReportRequest m_request;
    std::optional<platform::Database> m_report;
    std::unique_ptr<platform::Workbook> m_workbook;
    std::vector<DataEntry> m_entries;
};

// The closing message of a manual run: "Report : <saved file name> is created and saved in <folder>".
QString reportSavedMessage(const QString& savedReport, const QString& reportFolder);

// The unattended run of `request` that the scheduler calls: no window and no modal box (its messages
// go to `messages`).
RunResult CreateScheduledReport(Module1& module, const ReportRequest& request, const platform::Clock& clock,
                                platform::Dialogs& messages);

} // namespace reporter
