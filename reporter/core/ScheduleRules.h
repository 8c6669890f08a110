#pragma once
// When a scheduled job (a report, the compaction, the backup) runs: its time of day "hh:mm", its
// frequency and the day that the frequency asks for. The scheduler, the schedule grids and the
// windows that edit schedules all go by these rules, so a job that a grid shows as valid can run.
#include "reporter/core/Module1.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

#include <vector>

namespace reporter {

// "hh:mm" with an hour 00 to 23 and a minute 00 to 59, two digits each; any other text is never met.
bool isTime(const QString& time);
// The minutes from midnight of such a time; nothing for any other text.
std::optional<int> minuteOfDay(const QString& time);

// "Everyday" always; "Every week" when `day` is `date`'s weekday ("Sun".."Sat", case by case);
// "Every month" when `day` is a whole number equal to `date`'s day of the month; any other
// frequency never.
bool dayRuleHolds(const QString& freq, const QString& day, const QDate& date);

// How a schedule runs: its frequency, with its day where it has one, as in "Every week (Mon)".
QString scheduledText(const ScheduleEntry& entry);

// Why the schedule record can never run, one sentence per reason; empty when it can. `reports` is
// the registered report list, or nullptr while it is not known (no data library yet).
QStringList scheduleFaults(const ScheduleEntry& entry, const std::vector<RegisteredReport>* reports);
// Module1's registered report list, or nullptr while no data library is known.
const std::vector<RegisteredReport>* knownReports(const Module1& module);

// What keeps a job from ever running, in the order of the windows' boxes: the first fault found.
enum class JobFault { None, Frequency, Time, Day };
JobFault jobFault(const QString& freq, const QString& day, const QString& time);

// The refusal that a window shows on OK for a job with these texts, "" when the job can run;
// `frequencyRefusal` is the window's own words for a frequency that is none of the three.
QString jobRefusal(const QString& freq, const QString& day, const QString& time, const QString& frequencyRefusal);
inline const QString timeRefusal = QStringLiteral("Please input the time as hh:mm, from 00:00 to 23:59.");

} // namespace reporter
