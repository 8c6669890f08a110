#pragma once
// The rules shared by the compaction and backup schedule windows: their lists, which day box a
// frequency shows, and which settings keys an OK writes.
#include "reporter/core/ScheduleRules.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace reporter {

// The four texts of a maintenance schedule, as the [cpct] and [backup] keys hold them.
struct ScheduleTexts {
    QString Freq, Time, Day, Date;
};

enum class DayBoxes { None, Weekday, MonthDate };

// "Every week" shows the weekday pair, "Every month" the date pair, any other text neither.
DayBoxes dayBoxesFor(const QString& frequency);

// The keys an OK writes, in order: Freq and Time; for "Every week" Day and an empty Date; for
// "Every month" Date and an empty Day; for any other frequency Day and Date keep their values.
std::vector<std::pair<QString, QString>> scheduleWrites(const ScheduleTexts& texts);

// The refusal of an OK whose texts could never run, "" when they can be stored. An empty frequency
// turns the schedule off and is stored whatever the other boxes hold.
QString scheduleRefusal(const ScheduleTexts& texts);
// What scheduleRefusal refuses.
JobFault scheduleFault(const ScheduleTexts& texts);

QStringList frequencyList(); // "Everyday", "Every week", "Every month"
QStringList hourList();      // "01:00" ... "23:00", "00:00"
QStringList weekdayList();   // "Sun" ... "Sat"
QStringList monthDateList(); // "1" ... "31"

} // namespace reporter
