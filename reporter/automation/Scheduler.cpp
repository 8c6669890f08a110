#include "reporter/automation/Scheduler.h"

#include "platform/os/Diagnostic.h"
#include "reporter/core/ProgramName.h"
#include "reporter/core/ScheduleRules.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <iterator>

namespace reporter {

namespace {

constexpr qint64 minutesPerDay = 24 * 60;
// A step of the clock this large is the correction of a wrong clock, not of a slow or fast one.
constexpr qint64 wrongClockMs = 3 * 60 * 60 * 1000;
constexpr qint64 wrongClockMinutes = wrongClockMs / 60'000;

const QString keptMinuteFileName = QStringLiteral("ExaminedMinute.txt");
// The minute as the local clock shows it: a wall-clock reading, so a minute that the clock shows
// twice is kept as one, as it is examined.
const QString keptDateFormat = QStringLiteral("yyyy/MM/dd");
const QString keptTimeFormat = QStringLiteral("HH:mm");

qint64 localMinute(const QDateTime& at)
{
    const QDateTime local = at.toLocalTime();
    return local.date().toJulianDay() * minutesPerDay + local.time().hour() * 60 + local.time().minute();
}

} // namespace

Scheduler::Scheduler(Module1& module, const platform::Clock& clock, ScheduledJobs& jobs, QString settingsFolder)
    : m_module(module), m_clock(clock), m_jobs(jobs),
      m_keptMinuteFile(settingsFolder.isEmpty() ? QString() : settingsFolder + u'/' + keptMinuteFileName)
{
    // Read once: from here on this scheduler is the one that writes it.
    m_keptMinute = readKeptMinute();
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
    m_partMinute.reset();
    // A restart within the minute of a run, or after a clock set back a little, repeats nothing; a
    // kept minute far ahead is a wrong clock's, corrected while the program was not running.
    if (m_keptMinute && *m_keptMinute >= present && *m_keptMinute - present < wrongClockMinutes) {
        markExamined(present, *m_keptMinute);
        m_next = *m_keptMinute + 1;
    }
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
        if (ran)
            keepMinute(*due);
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
    if (m_partMinute >= first)
        m_partMinute.reset();
    if (m_keptMinute >= first)
        m_keptMinute.reset();
}

std::optional<Scheduler::Minute> Scheduler::readKeptMinute() const
{
    if (m_keptMinuteFile.isEmpty())
        return std::nullopt;
    QFile file(m_keptMinuteFile);
    // A missing or unreadable file keeps nothing: the start then begins at the present minute, as a first start does.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QStringList kept = QString::fromUtf8(file.read(64)).trimmed().split(u' ');
    const QDate date = QDate::fromString(kept.value(0), keptDateFormat);
    const QTime time = QTime::fromString(kept.value(1), keptTimeFormat);
    if (kept.size() != 2 || !date.isValid() || !time.isValid())
        return std::nullopt;
    return date.toJulianDay() * minutesPerDay + time.hour() * 60 + time.minute();
}

void Scheduler::keepMinute(Minute minute)
{
    // The latest minute stays kept: a clock set back a little runs earlier minutes afterwards.
    if (m_keptMinuteFile.isEmpty() || (m_keptMinute && *m_keptMinute >= minute))
        return;
    const QDate date = QDate::fromJulianDay(minute / minutesPerDay);
    const QTime time(static_cast<int>(minute % minutesPerDay / 60), static_cast<int>(minute % 60));
    const QByteArray line = (date.toString(keptDateFormat) + u' ' + time.toString(keptTimeFormat)).toUtf8() + '\n';
    QSaveFile file(m_keptMinuteFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size() || !file.commit()) {
        fail("The scheduler cannot keep its last run in " + m_keptMinuteFile + ": " + file.errorString() +
             ". A start within this minute would run its jobs again");
        return;
    }
    m_keptMinute = minute;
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

bool Scheduler::runJobsOf(Minute minute, std::size_t& next, bool& ran)
{
    const QDate date = QDate::fromJulianDay(minute / minutesPerDay);
    const QString time = QTime(0, 0).addSecs(static_cast<int>(minute % minutesPerDay) * 60).toString("hh:mm");
    // The list may change while a job runs: each position is read when it is reached.
    for (; next < m_module.schedules.entries.size() + 2; ++next) {
        if (!jobDue(next, time, date))
            continue;
        // A manual run started inside an earlier job's waits holds the rest back.
        if (held())
            return false;
        ran = true;
        const std::size_t reports = m_module.schedules.entries.size();
        if (next < reports)
            runReport(ScheduleEntry(m_module.schedules.entries[next]));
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
