#include "reporter/core/MaintenanceSchedule.h"

namespace reporter {

DayBoxes dayBoxesFor(const QString& frequency)
{
    if (frequency == u"Every week")
        return DayBoxes::Weekday;
    if (frequency == u"Every month")
        return DayBoxes::MonthDate;
    return DayBoxes::None;
}

std::vector<std::pair<QString, QString>> scheduleWrites(const ScheduleTexts& texts)
{
    std::vector<std::pair<QString, QString>> writes = {{"Freq", texts.Freq}, {"Time", texts.Time}};
    switch (dayBoxesFor(texts.Freq)) {
    case DayBoxes::Weekday:
        writes.insert(writes.end(), {{"Day", texts.Day}, {"Date", {}}});
        break;
    case DayBoxes::MonthDate:
        writes.insert(writes.end(), {{"Date", texts.Date}, {"Day", {}}});
        break;
    case DayBoxes::None:
        break;
    }
    return writes;
}

namespace {
// The day that the frequency's rule reads: the weekday or the date.
const QString& dayOf(const ScheduleTexts& texts)
{
    return dayBoxesFor(texts.Freq) == DayBoxes::Weekday ? texts.Day : texts.Date;
}
} // namespace

QString scheduleRefusal(const ScheduleTexts& texts)
{
    if (texts.Freq.isEmpty())
        return {};
    return jobRefusal(texts.Freq, dayOf(texts), texts.Time,
                      QStringLiteral("Please choose the frequency: Everyday, Every week or Every month."));
}

JobFault scheduleFault(const ScheduleTexts& texts)
{
    return texts.Freq.isEmpty() ? JobFault::None : jobFault(texts.Freq, dayOf(texts), texts.Time);
}

QStringList frequencyList()
{
    return {"Everyday", "Every week", "Every month"};
}

QStringList hourList()
{
    QStringList hours;
    for (int hour = 1; hour <= 24; ++hour)
        hours << QStringLiteral("%1:00").arg(hour % 24, 2, 10, QLatin1Char('0'));
    return hours;
}

QStringList weekdayList()
{
    return {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
}

QStringList monthDateList()
{
    QStringList dates;
    for (int day = 1; day <= 31; ++day)
        dates << QString::number(day);
    return dates;
}

} // namespace reporter
