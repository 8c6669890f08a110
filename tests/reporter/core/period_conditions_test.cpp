// Period keywords to date ranges, and the parameter period conditions of a data entry.
#include "reporter/core/PeriodConditions.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace reporter {
namespace {

// One row of the table: a keyword read on a given day. An expected value of nullopt means that the
// keyword must give no range at all, which is not the same as an empty range.
struct RangeCase {
    const char* name;
    const char* period;
    QDate today;
    // Moves the end of the "last day" and "last N days" ranges: yesterday for DataName, today for
    // ParameterColumn. The start stays the same, so a parameter range is one day longer.
    PeriodOn on;
    std::optional<DateRange> expected;
};

// The ends of a range are texts and not dates, so the zero padding is part of what is compared,
// and a range whose end lies before its start can be written too.
DateRange range(const char* first, const char* last)
{
    return {QString::fromLatin1(first), QString::fromLatin1(last)};
}

// A week runs from Monday to Sunday and "last week" is the one before the week that holds today:
// Sunday 2005/06/19 still belongs to the week from 06/13, so the answer is 06/06 to 06/12. "last 3
// days" on 06/15 gives 06/12 to 06/14 for a data name. "last 7 days" for a parameter gives 06/08
// to 06/15, since today is added to the seven days before it.
const RangeCase rangeCases[] = {
    {"last week from a Wednesday", "last week", {2005, 6, 15}, PeriodOn::DataName, range("2005/06/06", "2005/06/12")},
    {"last week from a Monday", "last week", {2005, 6, 13}, PeriodOn::DataName, range("2005/06/06", "2005/06/12")},
    {"last week from a Sunday", "last week", {2005, 6, 19}, PeriodOn::DataName, range("2005/06/06", "2005/06/12")},
    {"last week from the next Monday",
     "last week",
     {2005, 6, 20},
     PeriodOn::ParameterColumn,
     range("2005/06/13", "2005/06/19")},
    {"last week across a year end", "last week", {2005, 1, 3}, PeriodOn::DataName, range("2004/12/27", "2005/01/02")},
    {"last month in January", "last month", {2005, 1, 20}, PeriodOn::DataName, range("2004/12/01", "2004/12/31")},
    {"last month on the 31st", "last month", {2005, 3, 31}, PeriodOn::DataName, range("2005/02/01", "2005/02/28")},
    {"last month in a leap year",
     "last month",
     {2016, 3, 1},
     PeriodOn::ParameterColumn,
     range("2016/02/01", "2016/02/29")},
    {"last day on a data name ends yesterday",
     "last day",
     {2005, 3, 1},
     PeriodOn::DataName,
     range("2005/02/28", "2005/02/28")},
    {"last day on a parameter ends today",
     "last day",
     {2005, 3, 1},
     PeriodOn::ParameterColumn,
     range("2005/02/28", "2005/03/01")},
    {"last 3 days", "last 3 days", {2005, 6, 15}, PeriodOn::DataName, range("2005/06/12", "2005/06/14")},
    {"last 7 days on a parameter",
     "last 7 days",
     {2005, 6, 15},
     PeriodOn::ParameterColumn,
     range("2005/06/08", "2005/06/15")},
    {"last 31 days across a year end",
     "last 31 days",
     {2005, 1, 15},
     PeriodOn::DataName,
     range("2004/12/15", "2005/01/14")},
    {"last 31 days on a parameter",
     "last 31 days",
     {2005, 1, 15},
     PeriodOn::ParameterColumn,
     range("2004/12/15", "2005/01/15")},
    {"specific dates are written again in full",
     "specific date=2005/1/5:2005/1/9",
     {2005, 6, 15},
     PeriodOn::DataName,
     range("2005/01/05", "2005/01/09")},
    {"specific dates the wrong way round stay so",
     "specific date=2005/02/01:2005/01/01",
     {2005, 6, 15},
     PeriodOn::ParameterColumn,
     range("2005/02/01", "2005/01/01")},
    {"specific date without a colon", "specific date=2005/01/01", {2005, 6, 15}, PeriodOn::DataName, std::nullopt},
    {"specific date that is no date", "specific date=soon:later", {2005, 6, 15}, PeriodOn::DataName, std::nullopt},
    {"specific date with an impossible day",
     "specific date=2005/02/30:2005/03/01",
     {2005, 6, 15},
     PeriodOn::DataName,
     std::nullopt},
    {"NA", "NA", {2005, 6, 15}, PeriodOn::DataName, std::nullopt},
    {"empty", "", {2005, 6, 15}, PeriodOn::DataName, std::nullopt},
    {"a keyword in other letter case", "Last Week", {2005, 6, 15}, PeriodOn::DataName, std::nullopt},
    {"a keyword with a blank too many", "last  day", {2005, 6, 15}, PeriodOn::ParameterColumn, std::nullopt},
};

TEST(PeriodConditions, KeywordsGiveTheirRanges)
{
    for (const RangeCase& c : rangeCases) {
        const auto got = periodRange(QString::fromLatin1(c.period), c.today, c.on);
        // Compared first, so that a range that is missing or not wanted fails under the name of
        // its row. The check does not stop the test, so the ends are read below just where both
        // sides have one.
        EXPECT_EQ(got.has_value(), c.expected.has_value()) << c.name;
        if (got && c.expected) {
            EXPECT_EQ(got->first, c.expected->first) << c.name;
            EXPECT_EQ(got->last, c.expected->last) << c.name;
        }
    }
}

// A data name and its value lie in two columns, DataName and Data, so that kind of condition needs
// three comparisons. A parameter has a column of its own and needs two.
TEST(PeriodConditions, ConditionsNameTheirColumnsAndBindTheValues)
{
    const QDate today(2005, 3, 1);
    // The quotation marks must come through unchanged, as part of the value compared and not as
    // part of a condition's syntax.
    const QString name = QStringLiteral("Day \"of\" sale");
    // With today at 2005/03/01 both ends are 02/28, because "last day" on a data name is yesterday
    // alone.
    EXPECT_EQ(BuildDateCondition("last day", name, today), (Comparisons{{"DataName", CompareOp::Equal, name},
                                                                        {"Data", CompareOp::GreaterEqual, "2005/02/28"},
                                                                        {"Data", CompareOp::LessEqual, "2005/02/28"}}));
    // The upper end is today here, so the two ends differ.
    EXPECT_EQ(BuildParameterDateCondition("last day", "Parameter_Y2", today),
              (Comparisons{{"Parameter_Y2", CompareOp::GreaterEqual, "2005/02/28"},
                           {"Parameter_Y2", CompareOp::LessEqual, "2005/03/01"}}));
    // No range gives nullopt and not an empty list, so a caller can tell "no limit" from a
    // condition.
    EXPECT_EQ(BuildDateCondition("NA", name, today), std::nullopt);
    EXPECT_EQ(BuildParameterDateCondition("", "Parameter_X1", today), std::nullopt);
}

// One row: a list of conditions before the call and the whole list expected after it. dateData
// holds either parameter tags, such as "-Parameter_X1-", or a plain data name.
struct ParameterCase {
    const char* name;
    const char* dateData;
    const char* period;
    Comparisons stored;
    Comparisons expected;
};

// The function adds to the list it is given. Conditions already there must stay in front and
// unchanged, and whatever gives no range, or names no parameter, must leave the list as it was.
TEST(PeriodConditions, ParameterPeriodConditionsFollowTheStoredOnes)
{
    const Comparisons stored = {{"Parameter_Y1", CompareOp::Equal, "North"}};
    // "last 7 days" on 2005/06/15 for a parameter column: 15 less 7 is the 8th, and the range ends
    // today.
    const Comparison x1From{"Parameter_X1", CompareOp::GreaterEqual, "2005/06/08"};
    const Comparison x1To{"Parameter_X1", CompareOp::LessEqual, "2005/06/15"};
    const Comparison y2From{"Parameter_Y2", CompareOp::GreaterEqual, "2005/06/08"};
    const Comparison y2To{"Parameter_Y2", CompareOp::LessEqual, "2005/06/15"};
    // The row with two tags names Y2 before X1 in its text, yet the X1 pair is expected first: the
    // order follows the columns, not the text. "last year" looks like a period but is no keyword,
    // so it adds nothing and is no error.
    const ParameterCase cases[] = {
        {"a tag and no stored conditions", "-Parameter_X1-Date", "last 7 days", {}, {x1From, x1To}},
        {"a tag after stored conditions", "-Parameter_X1-Date", "last 7 days", stored, {stored[0], x1From, x1To}},
        {"two tags in tag order", "-Parameter_Y2--Parameter_X1-", "last 7 days", {}, {x1From, x1To, y2From, y2To}},
        {"NA adds nothing", "-Parameter_X1-Date", "NA", stored, stored},
        {"an empty period adds nothing", "-Parameter_X1-Date", "", stored, stored},
        {"a period that is no keyword adds nothing", "-Parameter_X1-Date", "last year", stored, stored},
        {"a data name adds nothing here", "Date", "last 7 days", stored, stored},
        {"tags compare case-sensitively", "-parameter_x1-Date", "last 7 days", {}, {}},
    };
    for (const ParameterCase& c : cases) {
        // A copy, because the call changes its list in place and the row is const.
        Comparisons got = c.stored;
        addParameterPeriodConditions(got, c.dateData, c.period, QDate(2005, 6, 15));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Ordering goes by number where both sides are numbers: "10" is greater than "9", though as text
// it would come first, and the blanks around " 95 " do not count. Equality goes by text, so "10"
// does not equal "10.0". In a pattern "%" stands for any run of characters, even an empty one, and
// "_" for exactly one, so "N_r" takes "Nor" but not "Nr".
TEST(Comparison, OrderingComparesNumbersAsNumbersAndTextWithoutCase)
{
    const struct {
        const char* stored;
        CompareOp op;
        const char* value;
        bool expected;
    } cases[] = {
        {"10", CompareOp::Greater, "9", true},
        {"8.5", CompareOp::Greater, "9", false},
        {" 95 ", CompareOp::GreaterEqual, "95", true},
        {"abc", CompareOp::Less, "ABD", true},
        {"2005/06/15", CompareOp::LessEqual, "2005/06/15", true},
        {"10", CompareOp::Equal, "10.0", false}, // "=" compares text
        {"North", CompareOp::Equal, "NORTH", true},
        {"North", CompareOp::NotEqual, "north", false},
        {"Northern", CompareOp::Like, "%RTH%", true},
        {"Nor", CompareOp::Like, "N_r", true},
        {"Nr", CompareOp::Like, "N_r", false},
        {"a%b", CompareOp::Like, "%", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meets(QString::fromLatin1(c.stored), c.op, QString::fromLatin1(c.value)), c.expected)
            << c.stored << " " << static_cast<int>(c.op) << " " << c.value;
}

// A wider test than meets: an ordering passes when it holds as text or as numbers. "95" > "1000"
// holds as text, since "9" comes after "1"; "10" > "9" holds as numbers; "10" > "1000" holds as
// neither. Equality and patterns have one reading and stay as strict as in meets. Summaries depend
// on the difference between a value that was selected and one that qualifies.
TEST(Comparison, OrderingSelectsWhatPassesAsTextOrAsNumbers)
{
    const struct {
        const char* stored;
        CompareOp op;
        const char* value;
        bool expected;
    } cases[] = {
        {"95", CompareOp::Greater, "1000", true}, // as text only: read, but does not qualify
        {"10", CompareOp::Greater, "9", true},    // as numbers only
        {"10", CompareOp::Greater, "1000", false},      {"3", CompareOp::Less, "1", false},
        {"abc", CompareOp::GreaterEqual, "ABD", false}, {"95", CompareOp::Equal, "1000", false},
        {"North", CompareOp::NotEqual, "NORTH", false}, {"North", CompareOp::Like, "%x%", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(selects(QString::fromLatin1(c.stored), c.op, QString::fromLatin1(c.value)), c.expected)
            << c.stored << " " << static_cast<int>(c.op) << " " << c.value;
}

} // namespace
} // namespace reporter
