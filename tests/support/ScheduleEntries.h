#pragma once
// A schedule record as the schedule list file holds it, for tests of the list and its windows.
#include "reporter/core/Module1.h"

#include <QString>

#include <cstdint>
#include <utility>

namespace reporter {

inline ScheduleEntry schedule(QString file, QString freq, QString day, QString time, std::int64_t id, QString mail)
{
    ScheduleEntry entry;
    entry.strFileName = std::move(file);
    entry.strFreq = std::move(freq);
    entry.strDay = std::move(day);
    entry.strTime = std::move(time);
    entry.intID = id;
    entry.strMailFile = std::move(mail);
    return entry;
}

} // namespace reporter
