#include "reporter/automation/ScheduleRules.h"

#include "reporter/automation/MaintenanceSchedule.h"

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

} // namespace

bool isTime(const QString& time)
{
    if (time.size() != 5 || time[2] != u':')
        return false;
    for (const int at : {0, 1, 3, 4}) {
        if (time[at] < u'0' || time[at] > u'9')
            return false;
    }
    return time.left(2).toInt() <= 23 && time.mid(3, 2).toInt() <= 59;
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

} // namespace reporter
