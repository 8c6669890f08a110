#include "reporter/automation/Scheduler.h"

#include "library/LibraryPaths.h"
#include "platform/os/Diagnostic.h"
#include "platform/os/FileCopy.h"
#include "reporter/core/ProgramName.h"
#include "reporter/core/ScheduleRules.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>

#include <unistd.h>

namespace reporter {

namespace {

constexpr qint64 minutesPerDay = 24 * 60;
// A step of the clock this large is the correction of a wrong clock, not of a slow or fast one.
constexpr qint64 wrongClockMs = 3 * 60 * 60 * 1000;
constexpr qint64 wrongClockMinutes = wrongClockMs / 60'000;

// One line: the minute, "yyyy/MM/dd HH:mm", and while its jobs run, the position of the first not
// made after a space. The minute as the local clock shows it: a wall-clock reading, so a minute that
// the clock shows twice is kept as one, as it is examined.
const QString keptFileName = QStringLiteral("ExaminedMinute.txt");
const QString keptDateFormat = QStringLiteral("yyyy/MM/dd");
const QString keptTimeFormat = QStringLiteral("HH:mm");
// Where a kept file that is not a file goes, beside it.
const QString setAsideSuffix = QStringLiteral(".not-a-file");

qint64 localMinute(const QDateTime& at)
{
    const QDateTime local = at.toLocalTime();
    return local.date().toJulianDay() * minutesPerDay + local.time().hour() * 60 + local.time().minute();
}

} // namespace

Scheduler::Scheduler(Module1& module, const platform::Clock& clock, ScheduledJobs& jobs, QString settingsFolder)
    : m_module(module), m_clock(clock), m_jobs(jobs),
      m_keptFile(settingsFolder.isEmpty() ? QString() : settingsFolder + u'/' + keptFileName)
{
    // Read once: from here on this scheduler is the one that writes it.
    m_kept = readKept();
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
    if (m_kept && m_kept->minute - present >= wrongClockMinutes) {
        // A wrong clock's, corrected while the program was not running: the start begins afresh,
        // and so does what is kept, so that a restart does too.
        keep(std::nullopt);
    } else if (m_kept && m_kept->minute >= present) {
        // A restart within the minute of a run, or after a clock set back a little, repeats nothing:
        // a minute whose jobs were cut short goes on with the first not made.
        if (m_kept->next) {
            if (m_kept->minute > present)
                markExamined(present, m_kept->minute - 1);
            m_next = m_kept->minute;
            m_partMinute = m_kept->minute;
            m_partNext = *m_kept->next;
        } else {
            markExamined(present, m_kept->minute);
            m_next = m_kept->minute + 1;
        }
    }
    // The window sets `notify` after it makes the scheduler, and then resets it as the program starts.
    if (m_jobs.notify)
        tellPending();
}

bool Scheduler::held() const
{
    return m_jobs.manualRunInProgress && m_jobs.manualRunInProgress();
}

bool Scheduler::tick()
{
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

void Scheduler::forgetFrom(Minute first)
{
    auto from = m_examined.lower_bound(first);
    if (from != m_examined.begin() && std::prev(from)->second >= first)
        std::prev(from)->second = first - 1;
    m_examined.erase(from, m_examined.end());
    if (m_partMinute >= first)
        m_partMinute.reset();
    // A restart forgets the same: it keeps the last minute still examined, if any.
    if (m_kept && m_kept->minute >= first)
        keep(m_examined.empty() ? std::nullopt : std::optional<Kept>(Kept{std::prev(m_examined.end())->second, {}}));
}

std::optional<Scheduler::Kept> Scheduler::readKept()
{
    if (m_keptFile.isEmpty())
        return std::nullopt;
    const std::filesystem::path path = library::toPath(m_keptFile);
    std::error_code ignored;
    // A first start finds nothing and keeps nothing yet.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ignored)))
        return std::nullopt;
    int descriptor = -1;
    try {
        // A named pipe would hold open() until another program writes to it, and the start with it.
        descriptor = platform::openRegularFile(path);
    } catch (const platform::FileError& error) {
        const std::filesystem::file_status status = std::filesystem::status(path, ignored);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
            setKeptFileAside();
        else
            m_pending = QStringLiteral("The scheduler cannot read %1: %2. It begins at the present minute")
                            .arg(m_keptFile, QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    char bytes[64];
    const ssize_t got = ::read(descriptor, bytes, sizeof bytes);
    ::close(descriptor);
    // Anything else than a minute keeps nothing: the start then begins at the present minute, as a
    // first start does.
    const QStringList kept = QString::fromUtf8(bytes, std::max<ssize_t>(got, 0)).trimmed().split(u' ');
    const QDate date = QDate::fromString(kept.value(0), keptDateFormat);
    const QTime time = QTime::fromString(kept.value(1), keptTimeFormat);
    if (kept.size() < 2 || kept.size() > 3 || !date.isValid() || !time.isValid())
        return std::nullopt;
    Kept read{date.toJulianDay() * minutesPerDay + time.hour() * 60 + time.minute(), {}};
    if (kept.size() == 3) {
        bool isNumber = false;
        read.next = kept[2].toULongLong(&isNumber);
        if (!isNumber)
            return std::nullopt;
    }
    return read;
}

void Scheduler::setKeptFileAside()
{
    const QString aside = m_keptFile + setAsideSuffix;
    QString failure;
    try {
        if (platform::renameWithoutReplacing(library::toPath(m_keptFile), library::toPath(aside))) {
            m_pending = QStringLiteral("%1 is not a file: the scheduler renamed it %2 and begins at the present minute")
                            .arg(m_keptFile, aside);
            return;
        }
        failure = aside + QStringLiteral(" is there already");
    } catch (const platform::FileError& error) {
        failure = QString::fromUtf8(error.what());
    }
    // Left as it is, and not written over.
    m_pending = QStringLiteral("%1 is not a file, and the scheduler cannot set it aside: %2. It keeps nothing while "
                               "this program runs, so a start within a minute whose jobs ran would run them again")
                    .arg(m_keptFile, failure);
    m_keptFile.clear();
}

void Scheduler::keepProgress(Minute minute, std::optional<std::size_t> next)
{
    // The latest minute stays kept: a clock set back a little runs earlier minutes afterwards.
    if (m_kept && m_kept->minute > minute)
        return;
    keep(Kept{minute, next});
}

void Scheduler::keep(const std::optional<Kept>& kept)
{
    // What a restart is to find, whether or not the file takes it: a later write may.
    m_kept = kept;
    if (m_keptFile.isEmpty())
        return;
    QString error;
    if (kept) {
        const QDate date = QDate::fromJulianDay(kept->minute / minutesPerDay);
        const QTime time(static_cast<int>(kept->minute % minutesPerDay / 60), static_cast<int>(kept->minute % 60));
        QString text = date.toString(keptDateFormat) + u' ' + time.toString(keptTimeFormat);
        if (kept->next)
            text += u' ' + QString::number(*kept->next);
        const QByteArray line = text.toUtf8() + '\n';
        QSaveFile file(m_keptFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(line) != line.size() || !file.commit())
            error = file.errorString();
    } else if (::unlink(QFile::encodeName(m_keptFile).constData()) != 0 && errno != ENOENT) {
        error = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (error.isEmpty()) {
        m_keepFailed = false;
        return;
    }
    // Said once until a write succeeds: every job keeps its progress.
    if (!m_keepFailed)
        fail("The scheduler cannot keep what a restart needs in " + m_keptFile + ": " + error +
             ". A start within a minute whose jobs ran would run them again");
    m_keepFailed = true;
}

void Scheduler::tellPending()
{
    if (m_pending.isEmpty())
        return;
    fail(m_pending);
    m_pending.clear();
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

std::size_t Scheduler::firstDueJob(std::size_t from, const QString& time, const QDate& date) const
{
    // The list may change while a job runs: each position is read when it is reached.
    while (from < m_module.schedules.entries.size() + 2 && !jobDue(from, time, date))
        ++from;
    return from;
}

bool Scheduler::runJobsOf(Minute minute, std::size_t& next, bool& ran)
{
    const QDate date = QDate::fromJulianDay(minute / minutesPerDay);
    const QString time = QTime(0, 0).addSecs(static_cast<int>(minute % minutesPerDay) * 60).toString("hh:mm");
    for (next = firstDueJob(next, time, date); next < m_module.schedules.entries.size() + 2;) {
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
        // Kept after each job, so that a program ended inside the next one makes it and those after
        // it when it starts again within the minute, and none before it.
        const std::size_t done = next + 1;
        next = firstDueJob(done, time, date);
        keepProgress(minute, next < m_module.schedules.entries.size() + 2 ? std::optional(done) : std::nullopt);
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
