#include "reporter/automation/Scheduler.h"

#include "platform/os/Diagnostic.h"
#include "reporter/core/ProgramName.h"
#include "reporter/core/ScheduleRules.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace reporter {

namespace {

constexpr qint64 minutesPerDay = 24 * 60;
// A step of the clock this large is the correction of a wrong clock, not of a slow or fast one.
constexpr qint64 wrongClockMs = 3 * 60 * 60 * 1000;
constexpr qint64 wrongClockMinutes = wrongClockMs / 60'000;

qint64 localMinute(const QDateTime& at)
{
    const QDateTime local = at.toLocalTime();
    return local.date().toJulianDay() * minutesPerDay + local.time().hour() * 60 + local.time().minute();
}

} // namespace

Scheduler::Scheduler(Module1& module, const platform::Clock& clock, ScheduledJobs& jobs,
                     platform::FolderName settingsFolder)
    : m_module(module), m_clock(clock), m_jobs(jobs), m_file(std::move(settingsFolder))
{
    reset();
}

void Scheduler::reset()
{
    m_lastTick = m_clock.now();
    m_lastTickMonotonicMs = m_clock.monotonicMs();
    m_lastTickBootMs = m_clock.bootMs();
    const Minute present = localMinute(m_lastTick);
    m_next = present;
    m_examined.clear();
    m_part.reset();
    const std::optional<KeptMinute>& kept = m_file.kept();
    if (kept && kept->minute - present >= wrongClockMinutes) {
        // A wrong clock's, corrected while the program was not running: the start begins afresh,
        // and so does what is kept, so that a restart does too.
        keep(std::nullopt);
    } else if (kept && kept->minute >= present) {
        // A restart within the minute of a run, or after a clock set back a little, repeats nothing:
        // a minute whose jobs were cut short goes on with those not made.
        if (kept->made) {
            if (kept->minute > present)
                markExamined(present, kept->minute - 1);
            m_next = kept->minute;
            m_part = kept;
        } else {
            markExamined(present, kept->minute);
            m_next = kept->minute + 1;
        }
    }
    // The window sets `notify` after it makes the scheduler, and then resets it as the program starts.
    if (m_jobs.notify)
        tellPending();
}

void Scheduler::whenJobDone(std::function<void()> end)
{
    if (m_inMaintenance)
        m_afterJob = std::move(end);
    else
        end();
}

bool Scheduler::held() const
{
    return m_ended || (m_jobs.manualRunInProgress && m_jobs.manualRunInProgress());
}

bool Scheduler::tick()
{
    if (m_ended)
        return false;
    tellPending();
    // Held runs leave the minutes and the last tick as they are: they are examined when the hold ends.
    if (held())
        return false;
    const QDateTime now = m_clock.now();
    const qint64 monotonicMs = m_clock.monotonicMs();
    const qint64 bootMs = m_clock.bootMs();
    const qint64 ranMs = monotonicMs - m_lastTickMonotonicMs;
    const qint64 sleptMs = std::max<qint64>(0, bootMs - m_lastTickBootMs - ranMs);
    // Where the clock would stand had no one set it: running, then suspended. Between two ticks
    // their order hardly matters; after a busy spell the run comes first, as it held the ticks.
    const QDateTime ranTo = m_lastTick.addMSecs(ranMs);
    const QDateTime wokeAt = ranTo.addMSecs(sleptMs);
    const qint64 stepMs = wokeAt.msecsTo(now);
    m_lastTick = now;
    m_lastTickMonotonicMs = monotonicMs;
    m_lastTickBootMs = bootMs;
    collectJobTimes();

    // The minutes that passed while the program ran.
    const Minute ranToMinute = localMinute(ranTo);
    const bool met = examine(m_next, ranToMinute);
    if (m_next <= ranToMinute) { // held back
        // The next tick finds the sleep and the step again and examines the rest of what passed before them.
        m_lastTick = ranTo;
        m_lastTickBootMs = bootMs - sleptMs;
        return met;
    }
    // The minutes slept through are not caught up; those that the clock was set past are, unless
    // the step corrects a wrong clock.
    const Minute present = localMinute(now);
    Minute first = localMinute(wokeAt);
    if (stepMs <= -wrongClockMs)
        forgetFrom(present);
    if (stepMs < 0 || stepMs >= wrongClockMs)
        first = present;
    // A clock that went back examines from its new minute; examine() skips what was examined before.
    return examine(std::min(first, present), present) || met;
}

void Scheduler::collectJobTimes()
{
    m_jobTimes.clear();
    for (const ScheduleEntry& entry : m_module.schedules.entries) {
        if (const std::optional<int> minute = minuteOfDay(entry.strTime); entry.blnValid && minute)
            m_jobTimes.push_back(*minute);
    }
    for (const QString* time : {&m_module.settings.strCpctTime, &m_module.settings.strBackupTime}) {
        if (const std::optional<int> minute = minuteOfDay(*time))
            m_jobTimes.push_back(*minute);
    }
    std::sort(m_jobTimes.begin(), m_jobTimes.end());
    m_jobTimes.erase(std::unique(m_jobTimes.begin(), m_jobTimes.end()), m_jobTimes.end());
}

std::optional<Scheduler::Minute> Scheduler::nextTimeOfAJob(Minute from) const
{
    if (m_jobTimes.empty())
        return std::nullopt;
    const Minute day = from / minutesPerDay;
    const auto later = std::lower_bound(m_jobTimes.begin(), m_jobTimes.end(), static_cast<int>(from % minutesPerDay));
    if (later != m_jobTimes.end())
        return day * minutesPerDay + *later;
    return (day + 1) * minutesPerDay + m_jobTimes.front();
}

bool Scheduler::examine(Minute first, Minute last)
{
    bool met = false;
    Minute minute = first;
    while (minute <= last) {
        // Skip a run of minutes examined before; stop the stretch at the next such run.
        const auto after = m_examined.upper_bound(minute);
        if (after != m_examined.begin() && std::prev(after)->second >= minute) {
            minute = std::prev(after)->second + 1;
            continue;
        }
        const Minute stretchEnd = after == m_examined.end() ? last : std::min(last, after->first - 1);
        const std::optional<Minute> due = nextTimeOfAJob(minute);
        if (!due || *due > stretchEnd) {
            markExamined(minute, stretchEnd);
            minute = stretchEnd + 1;
            continue;
        }
        if (held())
            break;
        met = true;
        // A minute whose jobs were held back part way goes on with those not made.
        KeptMinute progress = m_part && m_part->minute == *due ? *m_part : KeptMinute{*due, QStringList(), 0};
        bool ran = false;
        const bool finished = runJobsOf(progress, ran);
        if (ran)
            collectJobTimes(); // the list may have changed while they ran
        if (!finished) {
            if (minute < *due)
                markExamined(minute, *due - 1);
            m_part = std::move(progress);
            minute = *due;
            break;
        }
        m_part.reset();
        markExamined(minute, *due);
        minute = *due + 1;
    }
    m_next = minute; // past `last`, or the minute whose jobs are held back
    return met;
}

void Scheduler::markExamined(Minute first, Minute last)
{
    auto next = m_examined.upper_bound(first);
    if (next != m_examined.begin() && std::prev(next)->second >= first - 1) {
        const auto before = std::prev(next);
        first = before->first;
        last = std::max(last, before->second);
        m_examined.erase(before);
    }
    while (next != m_examined.end() && next->first <= last + 1) {
        last = std::max(last, next->second);
        next = m_examined.erase(next);
    }
    m_examined.emplace(first, last);
}

void Scheduler::forgetFrom(Minute first)
{
    auto from = m_examined.lower_bound(first);
    if (from != m_examined.begin() && std::prev(from)->second >= first)
        std::prev(from)->second = first - 1;
    m_examined.erase(from, m_examined.end());
    if (m_part && m_part->minute >= first)
        m_part.reset();
    // A restart forgets the same: it keeps the last minute still examined, if any.
    if (m_file.kept() && m_file.kept()->minute >= first)
        keep(m_examined.empty() ? std::nullopt
                                : std::optional(KeptMinute{std::prev(m_examined.end())->second, std::nullopt, 0}));
}

void Scheduler::keepProgress(Minute minute, const std::optional<QStringList>& made)
{
    // The latest minute stays kept: a clock set back a little runs earlier minutes afterwards.
    if (m_file.kept() && m_file.kept()->minute > minute)
        return;
    keep(KeptMinute{minute, made, 0});
}

void Scheduler::keep(const std::optional<KeptMinute>& kept)
{
    if (const QString failure = m_file.keep(kept); !failure.isEmpty())
        fail(failure);
}

void Scheduler::tellPending()
{
    if (const QString notice = m_file.takeNotice(); !notice.isEmpty())
        fail(notice);
}

std::size_t Scheduler::jobCount() const
{
    return m_module.schedules.entries.size() + 2;
}

bool Scheduler::jobDue(std::size_t position, const QString& time, const QDate& date) const
{
    const std::size_t reports = m_module.schedules.entries.size();
    if (position < reports) {
        const ScheduleEntry& entry = m_module.schedules.entries[position];
        return entry.blnValid && entry.strTime == time && dayRuleHolds(entry.strFreq, entry.strDay, date);
    }
    // The compaction and the backup take their monthly day from Date, their weekday from Day.
    const bool compaction = position == reports;
    const QString& freq = compaction ? m_module.settings.strCpctFreq : m_module.settings.strBackupFreq;
    const QString& day = freq == QLatin1String("Every month")
                             ? (compaction ? m_module.settings.strCpctDate : m_module.settings.strBackupDate)
                             : (compaction ? m_module.settings.strCpctDay : m_module.settings.strBackupDay);
    return (compaction ? m_module.settings.strCpctTime : m_module.settings.strBackupTime) == time &&
           dayRuleHolds(freq, day, date);
}

QString Scheduler::jobName(std::size_t position) const
{
    const std::size_t reports = m_module.schedules.entries.size();
    if (position == reports)
        return madeJob::compaction;
    if (position == reports + 1)
        return madeJob::backup;
    // A schedule's day rule may change and leave the occurrence what it was; its report makes it the
    // job it is.
    const ScheduleEntry& entry = m_module.schedules.entries[position];
    return madeJob::report(entry.intID, entry.strFileName, entry.strMailFile);
}

std::optional<std::size_t> Scheduler::nextJobNotMade(const QString& time, const QDate& date,
                                                     const QStringList& made) const
{
    std::vector<std::size_t> due;
    for (std::size_t position = 0; position < jobCount(); ++position) {
        if (jobDue(position, time, date))
            due.push_back(position);
    }
    // A line made first names a row that it names whole, mail and all, so that rows of one report
    // that differ only in their mail stay told apart whatever their order; the lines left then name
    // rows of their job whose mail changed since, in list order.
    std::map<QString, qsizetype> linesLeft;
    for (const QString& line : made)
        ++linesLeft[line];
    std::vector<bool> named(due.size());
    for (std::size_t k = 0; k < due.size(); ++k) {
        const auto left = linesLeft.find(jobName(due[k]));
        if (left != linesLeft.end() && left->second > 0) {
            --left->second;
            named[k] = true;
        }
    }
    std::map<QString, qsizetype> jobsLeft;
    for (const auto& [line, count] : linesLeft)
        jobsLeft[madeJob::job(line)] += count;
    for (std::size_t k = 0; k < due.size(); ++k) {
        if (named[k])
            continue;
        const auto left = jobsLeft.find(madeJob::job(jobName(due[k])));
        if (left == jobsLeft.end() || left->second == 0)
            return due[k];
        --left->second;
    }
    return std::nullopt;
}

bool Scheduler::runJobsOf(KeptMinute& progress, bool& ran)
{
    const QDate date = QDate::fromJulianDay(progress.minute / minutesPerDay);
    const QString time = QTime(0, 0).addSecs(static_cast<int>(progress.minute % minutesPerDay) * 60).toString("hh:mm");
    QStringList& made = *progress.made;
    // A file of the earlier layout named the jobs made by their place in the list as it is now.
    for (std::size_t position = 0; position < std::min(progress.madeBefore, jobCount()); ++position) {
        if (jobDue(position, time, date))
            made << jobName(position);
    }
    progress.madeBefore = 0;
    // The list is read afresh for each job: it may change while one runs.
    for (std::optional<std::size_t> next = nextJobNotMade(time, date, made); next;) {
        // A manual run started inside an earlier job's waits holds the rest back.
        if (held())
            return false;
        ran = true;
        const QString name = jobName(*next);
        const std::size_t reports = m_module.schedules.entries.size();
        if (*next < reports) {
            runReport(ScheduleEntry(m_module.schedules.entries[*next]));
        } else {
            m_inMaintenance = true;
            if (*next == reports)
                runMaintenance("compaction", m_jobs.MCompactNow_Click);
            else
                runMaintenance("backup", m_jobs.RunScheduledBackup);
            m_inMaintenance = false;
        }
        made << name;
        // Kept after each job, so that a program ended inside the next one makes it and those after
        // it when it starts again within the minute, and none made before.
        next = nextJobNotMade(time, date, made);
        keepProgress(progress.minute, next ? std::optional(made) : std::nullopt);
        if (m_afterJob) {
            m_ended = true;
            std::exchange(m_afterJob, {})();
            return false;
        }
    }
    // A restart found the jobs it had not made gone from the list: the minute is over for it too.
    if (const std::optional<KeptMinute>& kept = m_file.kept(); kept && kept->minute == progress.minute && kept->made)
        keep(KeptMinute{progress.minute, std::nullopt, 0});
    return true;
}

void Scheduler::runReport(const ScheduleEntry& entry)
{
    const QString name = QLatin1Char('"') + entry.strFileName + QLatin1Char('"');
    std::optional<QString> saved;
    try {
        if (!m_jobs.CreateScheduledReport || !m_jobs.registeredFileName)
            throw std::runtime_error("report runs are not available");
        // The ID selects the definition rows, the name the template: a schedule whose two no longer
        // meet would fill one report's template with nothing, or with another report's definition.
        const std::optional<QString> registered = m_jobs.registeredFileName(entry.intID);
        if (!registered)
            throw std::runtime_error(
                QStringLiteral("its report ID %1 is not registered").arg(entry.intID).toStdString());
        if (*registered != entry.strFileName)
            throw std::runtime_error(QStringLiteral("its report ID %1 is registered for \"%2\"")
                                         .arg(entry.intID)
                                         .arg(*registered)
                                         .toStdString());
        saved = m_jobs.CreateScheduledReport(reportRequest(m_module.strDataLocation, entry.strFileName, entry.intID));
    } catch (const std::exception& error) {
        fail("The scheduled report " + name + " was not made: " + QString::fromStdString(error.what()));
        return;
    } catch (...) {
        fail("The scheduled report " + name + " was not made.");
        return;
    }
    if (entry.strMailFile.isEmpty())
        return;
    if (!saved) {
        fail("The scheduled report " + name + " saved no workbook, so nothing was mailed.");
        return;
    }
    try {
        if (!m_jobs.MailReport)
            throw std::runtime_error("mail delivery is not available");
        m_jobs.MailReport(entry.strMailFile, *saved);
    } catch (const std::exception& error) {
        fail("The scheduled report " + name + " was not mailed: " + QString::fromStdString(error.what()));
    } catch (...) {
        fail("The scheduled report " + name + " was not mailed.");
    }
}

void Scheduler::runMaintenance(const char* what, const std::function<void()>& job)
{
    try {
        if (!job)
            throw std::runtime_error(std::string(what) + " is not available");
        job();
    } catch (const std::exception& error) {
        fail(QStringLiteral("The scheduled %1 did not run: %2")
                 .arg(QLatin1String(what), QString::fromStdString(error.what())));
    } catch (...) {
        fail(QStringLiteral("The scheduled %1 did not run.").arg(QLatin1String(what)));
    }
}

void Scheduler::fail(const QString& message)
{
    // The cause at the end of a message is often a bare clause from a lower layer.
    const QString sentence =
        message.endsWith(u'.') || message.endsWith(u'!') || message.endsWith(u'?') ? message : message + u'.';
    // The unattended messages write the message to standard error themselves.
    if (m_jobs.notify)
        m_jobs.notify(sentence);
    else
        platform::writeDiagnostic(programName, sentence);
}

} // namespace reporter
