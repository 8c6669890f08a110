#pragma once
// The report program's process-wide state: made once in main() and handed to the windows, the
// report engine and the scheduler by reference, so that every test starts from a fresh one.
#include <QString>

#include <cstdint>
#include <vector>

namespace reporter {

// One record of the schedule list ScheduledReports.txt.
struct ScheduleEntry {
    QString strFileName; // the report form's file name
    QString strFreq;
    QString strDay;
    QString strTime;
    std::int64_t intID = 0; // the report's [Form] ID in report.mdb
    QString strMailFile;    // the email option file, "" for none
};

// One registered report of report.mdb.
struct RegisteredReport {
    QString strFile;
    std::int64_t intID = 0;
};

struct Module1 {
    QString strDataLocation; // the data library, without a trailing separator; "" when unknown

    // The current report: set by the report chooser or by the scheduler before a run.
    QString strReportFormPath;
    QString strReportFolder;
    QString strReportFile;
    std::int64_t intReportID = 0;

    std::vector<RegisteredReport> reports; // arrReportFile / arrReportID, in list order
    std::vector<ScheduleEntry> schedules;  // arrSch* / intSchCount, in file order

    // [cpct]
    QString strCpctFreq, strCpctTime, strCpctDay, strCpctDate;
    // [backup]
    QString strBackupFreq, strBackupTime, strBackupDay, strBackupDate, strBackupLocation;
    // [smtp]
    QString strSmtpServer, strSmtpDomain, strSmtpFrom;
    // [ras]; the password is held decoded, never shown or logged
    QString strRasEntry, strRasUserName, strRasPassWord;
    bool blnUseRas = false;

    bool blnInTray = false;

    // An archiver call (backup or mail attachment) is running; held through ArcBusyGuard.
    bool blnArcBusy = false;
};

} // namespace reporter
