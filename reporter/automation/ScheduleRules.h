#pragma once
// When a scheduled job (a report, the compaction, the backup) runs: its time of day "hh:mm", its
// frequency and the day that the frequency asks for. The scheduler, the schedule grids and the
// windows that edit schedules all go by these rules, so a job that a grid shows as valid can run.
#include "reporter/core/Module1.h"

#include <QDate>
#include <QString>

namespace reporter {

// "hh:mm" with an hour 00 to 23 and a minute 00 to 59, two digits each; any other text is never met.
bool isTime(const QString& time);

// "Everyday" always; "Every week" when `day` is `date`'s weekday ("Sun".."Sat", case by case);
// "Every month" when `day` is a whole number equal to `date`'s day of the month; any other
// frequency never.
bool dayRuleHolds(const QString& freq, const QString& day, const QDate& date);

} // namespace reporter
