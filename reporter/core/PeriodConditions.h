#pragma once
// Period conditions: a period keyword of a report data entry ("last 7 days", "last month",
// "specific date=2005/06/01:2005/06/30", ...) turned into the first and last date of the period,
// as "yyyy/mm/dd" texts, the form in which the library stores dates, so that the conditions compare
// texts. Pure functions of the keyword and of today's date.
#include "reporter/core/Comparison.h"

#include <QDate>
#include <QString>

#include <optional>

namespace reporter {

struct DateRange {
    QString first; // "yyyy/mm/dd", inclusive
    QString last;  // "yyyy/mm/dd", inclusive
    friend bool operator==(const DateRange&, const DateRange&) = default;
};

// What a period limits. The four "last N days" keywords end yesterday for a data name's values and
// today for a parameter column.
enum class PeriodOn { DataName, ParameterColumn };

// The range of `strPeriod` on `today`. Keywords compare exactly (case-sensitive); a period that
// contains "specific date" takes its dates from "=first:last", each read as a date. "NA", the empty
// text, any other text, and a "specific date" whose two dates cannot be read give no range.
std::optional<DateRange> periodRange(const QString& strPeriod, const QDate& today, PeriodOn on);

// Whether `strPeriod` gives a range. It does so on every day or on none, so a text typed into a
// period box can be judged where it is typed.
bool givesRange(const QString& strPeriod);

// The condition on the values of the data name `strName` for the period: [DataName] = name and
// [Data] from first to last. Nothing when the period gives no range.
std::optional<Comparisons> BuildDateCondition(const QString& strPeriod, const QString& strName, const QDate& today);

// The condition on the parameter column `strColumn` (Parameter_X1 ... Parameter_Y3) for the period:
// the column from first to last. Nothing when the period gives no range.
std::optional<Comparisons> BuildParameterDateCondition(const QString& strPeriod, const QString& strColumn,
                                                       const QDate& today);

// The parameter period conditions of a data entry: when its date data holds parameter tags and its
// data period is not "NA", the period condition on each tagged column, in tag order, is added to
// `parameterConditions`.
void addParameterPeriodConditions(Comparisons& parameterConditions, const QString& strDateQuery_Data,
                                  const QString& strDateQuery_Period, const QDate& today);

} // namespace reporter
