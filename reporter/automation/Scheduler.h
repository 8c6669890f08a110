#pragma once
// The scheduler: at every tick of the main window's Timer1 it runs the jobs that fell due (the
// scheduled reports in list order, each followed by its mail, then the compaction, then the backup)
// through ScheduledJobs. It holds the rules only; the window's timers drive it.
//
// A job falls due once per occurrence: its time of day on one date of the local clock. Each tick
// examines, in order, every minute of the local clock from the one after the last examined to the
// present one, so minutes that passed while jobs ran, while a manual run held scheduled runs back
// or while the window's thread was busy are examined late, and each of their jobs runs once. A
// minute is examined once: the last one whose jobs ran is kept in the settings folder, and while
// its jobs run, which of them were made, so a start within it (or before it, by a clock set back a
// little) makes only those not made and goes on after it; any other start begins at the present
// minute, catching nothing up. Jobs are known by what they are, not by their place in the list nor
// by their mail, so a list changed while a minute's jobs run, or between an end and a restart,
// repeats and skips none; a mail changed for a report made applies from its next occurrence.
//
// Clock changes follow cron's rule. The monotonic clock tells how long the program ran between
// two ticks, the boot clock how long the machine was suspended on top of that; what the local
// clock moved beyond both was set by hand or by a time service. A step under three hours is a
// correction: set back, the minutes examined before are skipped and the others examined as they
// come; set forward, the minutes passed over are examined late, once. A larger step is the
// correction of a wrong clock: examining starts afresh at the new time, and after a step back the
// minutes examined under the wrong clock are forgotten, so the real ones run when they come. The
// minutes slept through are not caught up, as jobs due while the program was not running are not.
// What the settings folder keeps follows each forgetting, so that a restart forgets the same.
#include "platform/os/Clock.h"
#include "reporter/automation/ExaminedMinute.h"
#include "reporter/core/Module1.h"
#include "reporter/core/ReportRun.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace reporter {

// What the scheduler starts, provided by the engine, the mail, the compaction and the backup. A job
// that is not set is reported as not available when it falls due. Each job reports a failure by
// throwing; the scheduler reports it through `notify` and goes on with the next job.
struct ScheduledJobs {
    // True while scheduled runs are held back (a report run of the user's, or a compaction or backup
    // on its worker, is in progress): no minute is examined meanwhile, so the jobs that fall due wait
    // and then run in time order.
    std::function<bool()> manualRunInProgress;
    // The file name that the report catalogue registers under a report ID; nothing when the ID has no
    // [Form] row. A due report runs only when it names the file of its schedule.
    std::function<std::optional<QString>(std::int64_t id)> registeredFileName;
    // Runs the report that the request names; the path of the saved workbook, or nothing when the
    // run saved none.
    std::function<std::optional<QString>(const ReportRequest& request)> CreateScheduledReport;
    // Mails `savedReport` as the email option file `mailFile` asks.
    std::function<void(const QString& mailFile, const QString& savedReport)> MailReport;
    std::function<void()> MCompactNow_Click;
    std::function<void()> RunScheduledBackup;
    // Tells the user of an unattended job's failure without waiting for an answer.
    std::function<void(const QString& message)> notify;
};

class Scheduler {
public:
    // Starts as reset() does. What a restart needs is kept in the folder that `settingsFolder` names
    // at each read and write; no folder keeps nothing. A kept file that is not a file is renamed
    // aside, and said through `notify` once the scheduler is reset or ticks with `notify` set.
    Scheduler(Module1& module, const platform::Clock& clock, ScheduledJobs& jobs, platform::FolderName settingsFolder);

    // Form1.Timer1_Timer: one tick. True when a job's time was met, so that the window pauses
    // (Timer2 on) before the next tick; the tick's jobs have all run (or failed) by then.
    bool tick();
    // The program's start: the present minute is the first one examined, nothing before it is,
    // unless the kept minute is the present one or a little later: then its jobs not made yet, and
    // the minutes after it.
    void reset();
    // The program ends: `end` is called at once, unless a scheduled compaction or backup is running
    // or has just finished: then once the scheduler has kept it as made, so that a start within its
    // minute does not make it again. No job runs after it.
    void whenJobDone(std::function<void()> end);

private:
    // Minutes of the local clock, counted from the start of the Julian day 0, so that a minute
    // that the clock shows twice (a clock set back) is one number.
    using Minute = qint64;

    bool held() const;
    // Examines the minutes `first` to `last` that were not examined before, in order; stops early
    // when the runs are held back. True when a job's time was met.
    bool examine(Minute first, Minute last);
    // The jobs' times of day, in minutes, sorted, read afresh: the list may change while jobs run.
    void collectJobTimes();
    // The first minute from `from` on whose time of day is some job's time; nothing when no job has one.
    std::optional<Minute> nextTimeOfAJob(Minute from) const;
    // The jobs in the order they run: the reports in list order, then the compaction, then the backup.
    std::size_t jobCount() const;
    // Whether the job at `position` falls due at `time` on `date`.
    bool jobDue(std::size_t position, const QString& time, const QDate& date) const;
    // The madeJob line of the job at `position`, whatever its place: a report by its ID and its file,
    // with its mail as it is now.
    QString jobName(std::size_t position) const;
    // The first job due at `time` on `date` that `made` does not name; rows of one job are made as
    // often as `made` names the job, whatever their mail. Nothing when every job due was made.
    std::optional<std::size_t> nextJobNotMade(const QString& time, const QDate& date, const QStringList& made) const;
    // Runs the jobs of `progress.minute` that it does not name as made, setting `ran` when any ran,
    // and keeps the progress after each. False when runs were held back or the program ends before
    // one of them.
    bool runJobsOf(KeptMinute& progress, bool& ran);
    void markExamined(Minute first, Minute last);
    // A wrong clock was corrected back: the minutes from `first` on count as not examined.
    void forgetFrom(Minute first);
    // Keeps that the jobs of `minute` named in `made` were made (all of them when nothing), unless a
    // later minute is kept.
    void keepProgress(Minute minute, const std::optional<QStringList>& made);
    void keep(const std::optional<KeptMinute>& kept);
    // Says what reading the kept file found, once.
    void tellPending();
    void runReport(const ScheduleEntry& entry);
    void runMaintenance(const char* what, const std::function<void()>& job);
    void fail(const QString& message);

    Module1& m_module;
    const platform::Clock& m_clock;
    ScheduledJobs& m_jobs;
    Minute m_next = 0;                   // the minute after the last one examined
    QDateTime m_lastTick;                // the clock at the last tick that examined minutes
    qint64 m_lastTickMonotonicMs = 0;    // and the monotonic clock then
    qint64 m_lastTickBootMs = 0;         // and the boot clock
    std::map<Minute, Minute> m_examined; // runs of examined minutes, first to last, apart from each other
    std::vector<int> m_jobTimes;
    std::optional<KeptMinute> m_part; // a minute whose jobs were held back part way, and those made
    ExaminedMinuteFile m_file;        // what a restart finds
    bool m_inMaintenance = false;     // a scheduled compaction or backup runs
    std::function<void()> m_afterJob; // the program's end, once the running job is kept as made
    bool m_ended = false;
};

} // namespace reporter
