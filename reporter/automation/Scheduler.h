#pragma once
// The scheduler: at every tick of the main window's Timer1 it finds which jobs are due (the
// scheduled reports in list order, each followed by its mail, then the compaction, then the backup)
// and runs them through ScheduledJobs. It holds the rules only; the window's timers drive it.
//
// A tick whose minute meets a job's time is followed by a pause (Timer1 off, Timer2 on), and the next
// tick is a catch-up pass over the minutes from the paused tick's minute plus one to its own, so
// jobs whose minute passed while a job ran still run; catching up goes one level deep.
#include "platform/os/Clock.h"
#include "reporter/core/Module1.h"

#include <QDateTime>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace reporter {

// What the scheduler starts, provided by the engine, the mail, the compaction and the backup. A job
// that is not set is reported as not available when it falls due. Each job reports a failure by
// throwing; the scheduler reports it through `notify` and goes on with the next job.
struct ScheduledJobs {
    // True while a report run started by the user is in progress: due reports wait for its end.
    std::function<bool()> manualRunInProgress;
    // The file name that the report catalogue registers under a report ID; nothing when the ID has no
    // [Form] row. A due report runs only when it names the file of its schedule.
    std::function<std::optional<QString>(std::int64_t id)> registeredFileName;
    // Runs the current report of Module1; the path of the saved workbook, or nothing when the run
    // saved none.
    std::function<std::optional<QString>()> CreateScheduledReport;
    // Mails `savedReport` as the email option file `mailFile` asks.
    std::function<void(const QString& mailFile, const QString& savedReport)> MailReport;
    std::function<void()> MCompactNow_Click;
    std::function<void()> RunScheduledBackup;
    // Tells the user of an unattended job's failure without waiting for an answer.
    std::function<void(const QString& message)> notify;
};

class Scheduler {
public:
    Scheduler(Module1& module, const platform::Clock& clock, ScheduledJobs& jobs);

    // Form1.Timer1_Timer: one tick. True when a job's time was met, so that the window pauses
    // (Timer2 on) before the next tick; the tick's jobs have all run (or failed) by then.
    bool tick();
    // The start-up's first step: the next tick is a regular pass.
    void reset();

    bool blnJobRan() const { return m_blnJobRan; }
    const QDateTime& dtCatchUpFrom() const { return m_dtCatchUpFrom; }
    // Reports due while a manual run was in progress, in list order, waiting for its end.
    std::size_t waitingReports() const { return m_waiting.size(); }

    // "hh:mm" with an hour 00 to 23 and a minute 00 to 59; any other text is never met.
    static bool isTime(const QString& time);
    // The day rule: "Everyday" always; "Every week" when `day` is `date`'s weekday ("Sun".."Sat",
    // case by case); "Every month" when `day` is a whole number equal to `date`'s day of the month.
    static bool dayRuleHolds(const QString& freq, const QString& day, const QDate& date);

private:
    bool met(const QString& time, const QString& now, const std::optional<QString>& from) const;
    void runReport(const ScheduleEntry& entry);
    void runWaitingReports();
    void runMaintenance(const char* what, const std::function<void()>& job);
    void fail(const QString& message);

    Module1& m_module;
    const platform::Clock& m_clock;
    ScheduledJobs& m_jobs;
    bool m_blnJobRan = false;
    QDateTime m_dtCatchUpFrom;
    QDateTime m_lastTick;
    std::deque<ScheduleEntry> m_waiting;
};

} // namespace reporter
