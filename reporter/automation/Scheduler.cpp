#include "reporter/automation/Scheduler.h"

#include "library/LibraryPaths.h"

#include <array>
#include <iostream>

namespace reporter {

namespace {

const QString timeFormat = QStringLiteral("hh:mm");

QString minuteOf(const QDateTime& at)
{
    return at.toString(timeFormat);
}

QDateTime startOfMinute(const QDateTime& at)
{
    return QDateTime(at.date(), QTime(at.time().hour(), at.time().minute()));
}

} // namespace

Scheduler::Scheduler(Module1& module, const platform::Clock& clock, ScheduledJobs& jobs)
    : m_module(module), m_clock(clock), m_jobs(jobs)
{
}

void Scheduler::reset()
{
    m_blnJobRan = false;
    m_dtCatchUpFrom = {};
    m_lastTick = {};
    m_waiting.clear();
}

bool Scheduler::isTime(const QString& time)
{
    if (time.size() != 5 || time[2] != u':')
        return false;
    for (const int at : {0, 1, 3, 4}) {
        if (time[at] < u'0' || time[at] > u'9')
            return false;
    }
    return time.left(2).toInt() <= 23 && time.mid(3, 2).toInt() <= 59;
}

bool Scheduler::dayRuleHolds(const QString& freq, const QString& day, const QDate& date)
{
    static const std::array<const char*, 7> weekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    if (freq == QLatin1String("Everyday"))
        return true;
    if (freq == QLatin1String("Every week"))
        return day == QLatin1String(weekdays[static_cast<std::size_t>(date.dayOfWeek() - 1)]);
    if (freq == QLatin1String("Every month")) {
        bool isNumber = false;
        const int dayOfMonth = day.toInt(&isNumber);
        return isNumber && dayOfMonth == date.day();
    }
    return false;
}

// `from` is the catch-up window's first minute; without it only `now` itself is met.
bool Scheduler::met(const QString& time, const QString& now, const std::optional<QString>& from) const
{
    if (!isTime(time))
        return false;
    if (!from)
        return time == now;
    if (now < *from) // the window crosses midnight
        return *from <= time || time <= now;
    return *from <= time && time <= now;
}

bool Scheduler::tick()
{
    const QDateTime tickTime = m_clock.now();
    const QString now = minuteOf(tickTime);
    const bool catchUp = m_blnJobRan;
    const bool setBack = m_lastTick.isValid() && tickTime < m_lastTick;
    m_lastTick = tickTime;

    // Which minutes this tick examines: its own (a regular pass, or a clock set back, which would
    // otherwise look like a window across midnight and run nearly every job of the day), the
    // catch-up window, or none when the paused tick's minute has not yet passed.
    bool examines = true;
    std::optional<QString> from;
    if (catchUp && !setBack) {
        if (tickTime < m_dtCatchUpFrom)
            examines = false;
        else
            from = minuteOf(m_dtCatchUpFrom);
    } else if (!catchUp && !setBack && m_dtCatchUpFrom.isValid() && tickTime < m_dtCatchUpFrom) {
        examines = false; // the paused tick's own minute was examined already
    }

    bool anyMet = false;
    if (!m_waiting.empty() && !(m_jobs.manualRunInProgress && m_jobs.manualRunInProgress())) {
        anyMet = true;
        runWaitingReports();
    }

    if (examines) {
        const int count = m_module.intSchCount();
        for (int k = 0; k < count && k < m_module.intSchCount(); ++k) {
            const ScheduleEntry entry = m_module.schedules[static_cast<std::size_t>(k)];
            if (!entry.blnValid || !met(entry.strTime, now, from))
                continue;
            anyMet = true;
            if (!dayRuleHolds(entry.strFreq, entry.strDay,
                              entry.strFreq == QLatin1String("Every month") ? tickTime.date() : m_clock.now().date()))
                continue;
            if (m_jobs.manualRunInProgress && m_jobs.manualRunInProgress())
                m_waiting.push_back(entry);
            else
                runReport(entry);
        }
        if (met(m_module.strCpctTime, now, from)) {
            anyMet = true;
            const QString day =
                m_module.strCpctFreq == QLatin1String("Every month") ? m_module.strCpctDate : m_module.strCpctDay;
            if (dayRuleHolds(m_module.strCpctFreq, day, m_clock.now().date()))
                runMaintenance("compaction", m_jobs.MCompactNow_Click);
        }
        if (met(m_module.strBackupTime, now, from)) {
            anyMet = true;
            const QString day =
                m_module.strBackupFreq == QLatin1String("Every month") ? m_module.strBackupDate : m_module.strBackupDay;
            if (dayRuleHolds(m_module.strBackupFreq, day, m_clock.now().date()))
                runMaintenance("backup", m_jobs.RunScheduledBackup);
        }
    }

    m_blnJobRan = catchUp ? false : anyMet;
    if (anyMet)
        m_dtCatchUpFrom = startOfMinute(tickTime).addSecs(60);
    return anyMet;
}

void Scheduler::runWaitingReports()
{
    while (!m_waiting.empty()) {
        const ScheduleEntry entry = m_waiting.front();
        m_waiting.pop_front();
        runReport(entry);
    }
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
    std::cerr << "Tabularix_Reporter: " << sentence.toStdString() << '\n';
    if (m_jobs.notify)
        m_jobs.notify(sentence);
}

} // namespace reporter
