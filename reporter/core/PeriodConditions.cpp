#include "reporter/core/PeriodConditions.h"

#include "library/ValueText.h"
#include "reporter/core/ConditionString.h"

namespace reporter {

namespace {

QString dateText(const QDate& date)
{
    return library::dateText(library::DateTimeValue{date.year(), date.month(), date.day()});
}

// A date of a "specific date" period, as a conversion to a date reads it; a time of day is dropped.
std::optional<QDate> readDate(QStringView text)
{
    const auto value = library::parseDateTime(text.trimmed());
    if (!value)
        return std::nullopt;
    const QDate date(value->year, value->month, value->day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

int lastDaysCount(const QString& strPeriod)
{
    if (strPeriod == QLatin1String("last day"))
        return 1;
    if (strPeriod == QLatin1String("last 3 days"))
        return 3;
    if (strPeriod == QLatin1String("last 7 days"))
        return 7;
    if (strPeriod == QLatin1String("last 31 days"))
        return 31;
    return 0;
}

} // namespace

std::optional<DateRange> periodRange(const QString& strPeriod, const QDate& today, PeriodOn on)
{
    if (strPeriod.contains(QLatin1String("specific date"))) {
        const qsizetype equals = strPeriod.indexOf(QLatin1Char('='));
        const qsizetype colon = equals < 0 ? -1 : strPeriod.indexOf(QLatin1Char(':'), equals);
        if (colon < 0)
            return std::nullopt;
        const auto first = readDate(QStringView(strPeriod).mid(equals + 1, colon - equals - 1));
        const auto last = readDate(QStringView(strPeriod).mid(colon + 1));
        if (!first || !last)
            return std::nullopt;
        return DateRange{dateText(*first), dateText(*last)};
    }
    if (const int days = lastDaysCount(strPeriod)) {
        const QDate last = on == PeriodOn::DataName ? today.addDays(-1) : today;
        return DateRange{dateText(today.addDays(-days)), dateText(last)};
    }
    if (strPeriod == QLatin1String("last week")) {
        // The Monday-to-Sunday week that ends on the Sunday before the current week.
        const QDate monday = today.addDays(-(today.dayOfWeek() - 1) - 7);
        return DateRange{dateText(monday), dateText(monday.addDays(6))};
    }
    if (strPeriod == QLatin1String("last month")) {
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        return DateRange{dateText(first), dateText(first.addDays(first.daysInMonth() - 1))};
    }
    return std::nullopt;
}

bool givesRange(const QString& strPeriod)
{
    return periodRange(strPeriod, QDate::currentDate(), PeriodOn::DataName).has_value();
}

std::optional<Comparisons> BuildDateCondition(const QString& strPeriod, const QString& strName, const QDate& today)
{
    const auto range = periodRange(strPeriod, today, PeriodOn::DataName);
    if (!range)
        return std::nullopt;
    return Comparisons{{QStringLiteral("DataName"), CompareOp::Equal, strName},
                       {QStringLiteral("Data"), CompareOp::GreaterEqual, range->first},
                       {QStringLiteral("Data"), CompareOp::LessEqual, range->last}};
}

std::optional<Comparisons> BuildParameterDateCondition(const QString& strPeriod, const QString& strColumn,
                                                       const QDate& today)
{
    const auto range = periodRange(strPeriod, today, PeriodOn::ParameterColumn);
    if (!range)
        return std::nullopt;
    return Comparisons{{strColumn, CompareOp::GreaterEqual, range->first},
                       {strColumn, CompareOp::LessEqual, range->last}};
}

void addParameterPeriodConditions(Comparisons& parameterConditions, const QString& strDateQuery_Data,
                                  const QString& strDateQuery_Period, const QDate& today)
{
    if (!strDateQuery_Data.contains(QLatin1String("-Parameter")) || strDateQuery_Period == QLatin1String("NA"))
        return;
    for (const QString& tag : parameterTags()) {
        if (!strDateQuery_Data.contains(tag))
            continue;
        if (auto condition = BuildParameterDateCondition(strDateQuery_Period, tag.mid(1, tag.size() - 2), today))
            parameterConditions.insert(parameterConditions.end(), condition->begin(), condition->end());
    }
}

} // namespace reporter
