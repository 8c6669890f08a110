#include "reporter/automation/Scheduler.h"

#include "library/LibraryPaths.h"
#include "reporter/automation/Notices.h"
#include "reporter/automation/ScheduleRules.h"

#include <algorithm>
#include <iterator>

namespace reporter {

namespace {

constexpr qint64 minutesPerDay = 24 * 60;
// How far the clock may run ahead of the monotonic clock between two ticks (a time server's small
// corrections) before it counts as set forward.
constexpr qint64 forwardJumpMs = 60 * 1000;

qint64 localMinute(const QDateTime& at)
{
    const QDateTime local = at.toLocalTime();
    return local.date().toJulianDay() * minutesPerDay + local.time().hour() * 60 + local.time().minute();
}

} // namespace

Scheduler::Scheduler(Module1& module, const platform::Clock& clock, ScheduledJobs& jobs)
    : m_module(module), m_clock(clock), m_jobs(jobs)
{
    reset();
}

void Scheduler::reset()
{
    m_lastTick = m_clock.now();
    m_lastTickMonotonicMs = m_clock.monotonicMs();
    m_next = localMinute(m_lastTick);
    m_examined.clear();
    m_partMinute.reset();
}

bool Scheduler::held() const
{
    return m_jobs.manualRunInProgress && m_jobs.manualRunInProgress();
}

bool Scheduler::tick()
{
    // Held runs leave the minutes and the last tick as they are: they are examined when the hold ends.
    if (held())
        return false;
    const QDateTime now = m_clock.now();
    const qint64 monotonicMs = m_clock.monotonicMs();
    const qint64 passedMs = monotonicMs - m_lastTickMonotonicMs;
    const QDateTime passedTo = m_lastTick.addMSecs(passedMs);
    m_lastTick = now;
    m_lastTickMonotonicMs = monotonicMs;
    collectJobTimes();

    bool met = false;
    Minute first = m_next;
    const Minute last = localMinute(now);
    if (passedTo.msecsTo(now) > forwardJumpMs) {
        // Set forward or woken up: the minutes that really passed are examined, those jumped over not.
        const Minute passedMinute = localMinute(passedTo);
        met = examine(first, passedMinute);
        if (m_next <= passedMinute) { // held back
            // The next tick finds the jump again and examines the rest of what passed before it.
            m_lastTick = passedTo;
            return met;
        }
        first = last;
    }
    // A clock that went back examines from its new minute; examine() skips what was examined before.
    return examine(std::min(first, last), last) || met;
}

void Scheduler::collectJobTimes()
{
    m_jobTimes.clear();
    for (const ScheduleEntry& entry : m_module.schedules) {
        if (const std::optional<int> minute = minuteOfDay(entry.strTime); entry.blnValid && minute)
            m_jobTimes.push_back(*minute);
    }
    for (const QString* time : {&m_module.strCpctTime, &m_module.strBackupTime}) {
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
        // A minute whose jobs were held back part way goes on with its first job not run.
        std::size_t next = m_partMinute == due ? m_partNext : 0;
        bool ran = false;
        const bool finished = runJobsOf(*due, next, ran);
        if (ran)
            collectJobTimes(); // the list may have changed while they ran
        if (!finished) {
            if (minute < *due)
                markExamined(minute, *due - 1);
            m_partMinute = due;
            m_partNext = next;
            minute = *due;
            break;
        }
        m_partMinute.reset();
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

bool Scheduler::jobDue(std::size_t position, const QString& time, const QDate& date) const
{
    const std::size_t reports = m_module.schedules.size();
    if (position < reports) {
        const ScheduleEntry& entry = m_module.schedules[position];
        return entry.blnValid && entry.strTime == time && dayRuleHolds(entry.strFreq, entry.strDay, date);
    }
    // The compaction and the backup take their monthly day from Date, their weekday from Day.
    const bool compaction = position == reports;
    const QString& freq = compaction ? m_module.strCpctFreq : m_module.strBackupFreq;
    const QString& day = freq == QLatin1String("Every month")
                             ? (compaction ? m_module.strCpctDate : m_module.strBackupDate)
                             : (compaction ? m_module.strCpctDay : m_module.strBackupDay);
    return (compaction ? m_module.strCpctTime : m_module.strBackupTime) == time && dayRuleHolds(freq, day, date);
}

bool Scheduler::runJobsOf(Minute minute, std::size_t& next, bool& ran)
{
    const QDate date = QDate::fromJulianDay(minute / minutesPerDay);
    const QString time = QTime(0, 0).addSecs(static_cast<int>(minute % minutesPerDay) * 60).toString("hh:mm");
    // The list may change while a job runs: each position is read when it is reached.
    for (; next < m_module.schedules.size() + 2; ++next) {
        if (!jobDue(next, time, date))
            continue;
        // A manual run started inside an earlier job's waits holds the rest back.
        if (held())
            return false;
        ran = true;
        const std::size_t reports = m_module.schedules.size();
        if (next < reports)
            runReport(ScheduleEntry(m_module.schedules[next]));
        else if (next == reports)
            runMaintenance("compaction", m_jobs.MCompactNow_Click);
        else
            runMaintenance("backup", m_jobs.RunScheduledBackup);
    }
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
        const library::LibraryPaths paths(m_module.strDataLocation);
        m_module.strReportFormPath = paths.reportForm(entry.strFileName);
        m_module.strReportFolder = paths.reportFolder(entry.strFileName);
        m_module.strReportFile = entry.strFileName;
        m_module.intReportID = entry.intID;
        saved = m_jobs.CreateScheduledReport();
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
    // The notices write the message to standard error themselves.
    if (m_jobs.notify)
        m_jobs.notify(sentence);
    else
        writeToStandardError(sentence);
}

} // namespace reporter
