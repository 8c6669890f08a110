#include "reporter/core/ScheduleRules.h"

#include "reporter/core/MaintenanceSchedule.h"

#include <algorithm>
#include <optional>

namespace reporter {

namespace {

const QString everyday = QStringLiteral("Everyday");
const QString everyWeek = QStringLiteral("Every week");
const QString everyMonth = QStringLiteral("Every month");

std::optional<int> monthDay(const QString& day)
{
    bool isNumber = false;
    const int number = day.toInt(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return number;
}

bool knownFrequency(const QString& freq)
{
    return freq == everyday || freq == everyWeek || freq == everyMonth;
}

// Whether the frequency's day rule can ever hold for `day`.
bool dayFits(const QString& freq, const QString& day)
{
    if (freq == everyWeek)
        return weekdayList().contains(day);
    if (freq == everyMonth) {
        const std::optional<int> number = monthDay(day);
        return number && *number >= 1 && *number <= 31;
    }
    return true;
}

} // namespace

JobFault jobFault(const QString& freq, const QString& day, const QString& time)
{
    if (!knownFrequency(freq))
        return JobFault::Frequency;
    if (!isTime(time))
        return JobFault::Time;
    if (!dayFits(freq, day))
        return JobFault::Day;
    return JobFault::None;
}

namespace {

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

std::optional<int> minuteOfDay(const QString& time)
{
    if (time.size() != 5 || time[2] != u':')
        return std::nullopt;
    int digits[4];
    for (const int at : {0, 1, 3, 4}) {
        if (time[at] < u'0' || time[at] > u'9')
            return std::nullopt;
        digits[at - at / 3] = time[at].unicode() - u'0';
    }
    const int hour = digits[0] * 10 + digits[1];
    const int minute = digits[2] * 10 + digits[3];
    if (hour > 23 || minute > 59)
        return std::nullopt;
    return hour * 60 + minute;
}

bool isTime(const QString& time)
{
    return minuteOfDay(time).has_value();
}

bool dayRuleHolds(const QString& freq, const QString& day, const QDate& date)
{
    if (freq == everyday)
        return true;
    if (freq == everyWeek)
        return day == weekdayList().at(date.dayOfWeek() % 7); // the list starts on Sunday, dayOfWeek 7
    if (freq == everyMonth)
        return monthDay(day) == date.day();
    return false;
}

const std::vector<RegisteredReport>* knownReports(const Module1& module)
{
    return module.strDataLocation.isEmpty() ? nullptr : &module.reports;
}

QString jobRefusal(const QString& freq, const QString& day, const QString& time, const QString& frequencyRefusal)
{
    switch (jobFault(freq, day, time)) {
    case JobFault::Frequency:
        return frequencyRefusal;
    case JobFault::Time:
        return timeRefusal;
    case JobFault::Day:
        return freq == everyWeek
                   ? QStringLiteral("Please choose the day of the week: Sun, Mon, Tue, Wed, Thu, Fri or Sat.")
                   : QStringLiteral("Please choose the date of the month, from 1 to 31.");
    case JobFault::None:
        break;
    }
    return {};
}

QStringList scheduleFaults(const ScheduleEntry& entry, const std::vector<RegisteredReport>* reports)
{
    if (!entry.blnValid)
        return {QStringLiteral("The line is not a schedule record: it needs six fields, the report ID in digits "
                               "and file names without folders.")};
    QStringList faults;
    if (!knownFrequency(entry.strFreq))
        faults << "The frequency " + quoted(entry.strFreq) + " is none of \"Everyday\", \"Every week\" and " +
                      "\"Every month\".";
    else if (!dayFits(entry.strFreq, entry.strDay))
        faults << (entry.strFreq == everyWeek
                       ? "\"Every week\" needs a day of the week from Sun to Sat, not " + quoted(entry.strDay) + "."
                       : "\"Every month\" needs a date of the month from 1 to 31, not " + quoted(entry.strDay) + ".");
    if (!isTime(entry.strTime))
        faults << "The time " + quoted(entry.strTime) + " is not a time of day hh:mm from 00:00 to 23:59.";
    if (reports != nullptr) {
        const auto registered =
            std::find_if(reports->begin(), reports->end(),
                         [&entry](const RegisteredReport& report) { return report.intID == entry.intID; });
        if (registered == reports->end())
            faults << QStringLiteral("The report ID %1 is not registered.").arg(entry.intID);
        else if (registered->strFile != entry.strFileName)
            faults << QStringLiteral("The report ID %1 is registered for %2, not for %3.")
                          .arg(entry.intID)
                          .arg(quoted(registered->strFile), quoted(entry.strFileName));
    }
    return faults;
}

QString scheduledText(const ScheduleEntry& entry)
{
    return entry.strDay.isEmpty() ? entry.strFreq : entry.strFreq + QStringLiteral(" (") + entry.strDay + u')';
}

} // namespace reporter
