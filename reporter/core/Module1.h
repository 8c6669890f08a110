#pragma once
// The report program's process-wide state: made once in main() and handed to the windows, the
// report engine and the scheduler by reference, so that every test starts from a fresh one.
#include <QString>

#include <cstdint>
#include <vector>

namespace reporter {

// One record of the schedule list ScheduledReports.txt (automation/ScheduleList.h).
struct ScheduleEntry {
    QString strFileName;    // the report form's file name
    QString strFreq;        // "Everyday", "Every week" or "Every month"
    QString strDay;         // "Sun".."Sat" for "Every week", "1".."31" for "Every month", else ""
    QString strTime;        // "hh:mm"
    std::int64_t intID = 0; // the report's [Form] ID in report.mdb
    QString strMailFile;    // the email option file, "" for none

    // A record read from the file that is not a schedule (not six fields, an ID that is not a
    // number, a file name that is not a plain name) stays in the list as it was read, so that no
    // rewrite of the file loses it, but it is never run. `strRecord` then holds the line as read.
    bool blnValid = true;
    QString strRecord;
};

// One registered report of report.mdb.
struct RegisteredReport {
    QString strFile;
    std::int64_t intID = 0;
};

// The schedule list ScheduledReports.txt as the program holds it (automation/ScheduleList.h reads
// and writes it), and the schedule that the schedule windows work on.
struct Schedules {
    // The schedule list holds at most this many records; its writers refuse to add more.
    static constexpr int maxSchedules = 500;

    std::vector<ScheduleEntry> entries; // arrSch*, in file order; intSchCount is its size
    int intSchSelected = 0;             // the schedule (1-based) that the schedule windows work on

    int intSchCount() const { return static_cast<int>(entries.size()); }
    // The schedule grids always show nine empty rows below the last schedule.
    int intSchGridRows() const { return intSchCount() + 10; }
};

// The values of the settings file TYRP.ini (SettingsValues.h reads and writes them): what the
// compaction, backup, mail server and dial-up windows edit and the scheduled jobs read.
struct Settings {
    // [cpct]
    QString strCpctFreq, strCpctTime, strCpctDay, strCpctDate;
    // [backup]
    QString strBackupFreq, strBackupTime, strBackupDay, strBackupDate, strBackupLocation;
    // [smtp]
    QString strSmtpServer, strSmtpDomain, strSmtpFrom;
    // The [smtp] values above are held after the settings file could not take them: they stay in use
    // and on view until the program ends or a write of them succeeds, and no reading of the file
    // replaces them meanwhile.
    bool blnSmtpHeld = false;
    // [ras]; the password is held decoded, never shown or logged
    QString strRasEntry, strRasUserName, strRasPassWord;
    bool blnUseRas = false;
};

struct Module1 {
    QString strDataLocation; // the data library, without a trailing separator; "" when unknown

    // A report run is in progress: a second one is refused until it ends (see ReportRun).
    bool blnReportRunning = false;

    std::vector<RegisteredReport> reports; // arrReportFile / arrReportID, in list order
    Schedules schedules;                   // ScheduledReports.txt

    Settings settings; // TYRP.ini

    bool blnInTray = false; // the main window is hidden behind its notification-area icon

    // An archiver call (backup or mail attachment) is running; held through ArcBusyGuard.
    bool blnArcBusy = false;
};

} // namespace reporter
