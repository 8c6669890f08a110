#include "platform/workbook/Workbook.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using platform::WorkbookError;
namespace excel_date = platform::excel_date;

namespace {

struct DateCase {
    const char* name;
    int year, month, day;
    bool date1904;
    double serial;
};

void PrintTo(const DateCase& c, std::ostream* out)
{
    *out << c.name;
}

const DateCase dateCases[] = {
    {"the first day of the 1900 system", 1900, 1, 1, false, 1},
    {"the last day before the day that never was", 1900, 2, 28, false, 59},
    {"the day that never was keeps its serial", 1900, 2, 29, false, 60},
    {"from March 1900 on serials count from 1899-12-30", 1900, 3, 1, false, 61},
    {"a recent date", 2024, 3, 5, false, 45356},
    {"the last day the program knows", 9999, 12, 31, false, 2958465},
    {"the first day of the 1904 system is serial 0", 1904, 1, 1, true, 0},
    {"the 1904 system has no day that never was", 1904, 3, 1, true, 60},
    {"a recent date in the 1904 system", 2024, 3, 5, true, 43894},
};

class SerialOfDate : public testing::TestWithParam<DateCase> {};

TEST_P(SerialOfDate, IsExcelsSerial)
{
    const DateCase& c = GetParam();
    EXPECT_EQ(excel_date::toSerial(c.year, c.month, c.day, c.date1904), c.serial);
}

TEST_P(SerialOfDate, GivesTheDateBack)
{
    const DateCase& c = GetParam();
    const auto date = excel_date::fromSerial(c.serial, c.date1904);
    EXPECT_EQ(std::tie(date.year, date.month, date.day), std::tie(c.year, c.month, c.day));
    EXPECT_EQ(std::tie(date.hour, date.minute, date.second), std::make_tuple(0, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Table, SerialOfDate, testing::ValuesIn(dateCases), caseName<DateCase>);

struct TimeCase {
    const char* name;
    double serial;
    bool date1904;
    excel_date::CivilDateTime expected;
};

void PrintTo(const TimeCase& c, std::ostream* out)
{
    *out << c.name;
}

const TimeCase timeCases[] = {
    {"a time alone lies on day 0, 1899-12-30", 0.5732638888888889, false, {1899, 12, 30, 13, 45, 30}},
    {"a date and time as a producer stores it (15 digits)", 45356.2549537037, false, {2024, 3, 5, 6, 7, 8}},
    {"a time just short of midnight rounds into the next day", 45356.999999999, false, {2024, 3, 6, 0, 0, 0}},
    {"half a second rounds up", 0.5 + 0.5 / 86400, false, {1899, 12, 30, 12, 0, 1}},
    {"noon on a 1904 date", 43894.5, true, {2024, 3, 5, 12, 0, 0}},
    {"a time on the day that never was", 60.25, false, {1900, 2, 29, 6, 0, 0}},
};

class DateTimeOfSerial : public testing::TestWithParam<TimeCase> {};

TEST_P(DateTimeOfSerial, IsRoundedToTheSecond)
{
    const TimeCase& c = GetParam();
    const auto got = excel_date::fromSerial(c.serial, c.date1904);
    const auto& want = c.expected;
    EXPECT_EQ(std::tie(got.year, got.month, got.day, got.hour, got.minute, got.second),
              std::tie(want.year, want.month, want.day, want.hour, want.minute, want.second))
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, DateTimeOfSerial, testing::ValuesIn(timeCases), caseName<TimeCase>);

TEST(ExcelDate, EveryDayFrom1900To2100ComesBackFromItsSerial)
{
    double previous = 0;
    for (int year = 1900; year <= 2100; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                double serial = 0;
                try {
                    serial = excel_date::toSerial(year, month, day);
                } catch (const WorkbookError&) {
                    continue; // no such day
                }
                ASSERT_EQ(serial, previous + 1) << year << "-" << month << "-" << day;
                previous = serial;
                const auto date = excel_date::fromSerial(serial);
                ASSERT_EQ(std::tie(date.year, date.month, date.day), std::tie(year, month, day));
            }
        }
    }
}

TEST(ExcelDate, AnImpossibleDateThrows)
{
    for (const auto& [year, month, day] : {std::tuple{2023, 2, 29},
                                           {2024, 13, 1},
                                           {2024, 0, 1},
                                           {2024, 4, 31},
                                           {2024, 1, 257},
                                           {2024, 257, 1},
                                           {2024, 1, -255}})
        EXPECT_THROW(excel_date::toSerial(year, month, day), WorkbookError) << year << "-" << month << "-" << day;
}

TEST(ExcelDate, ATimeOfDayAddsItsFraction)
{
    EXPECT_EQ(excel_date::toSerial(2024, 3, 5, false, 6 * 3600 + 7 * 60 + 8), 45356 + 22028 / 86400.0);
    EXPECT_EQ(excel_date::toSerial(1900, 2, 29, false, 43200), 60.5);
}

// The automation's Date counts the calendar as it is: it parts from the 1900 system before March 1900
// and reads a negative serial's fraction forward from its day.
TEST(ExcelDate, TheAutomationSerialHasNoDayThatNeverWas)
{
    const struct {
        double serial;
        excel_date::CivilDateTime sheet, automation;
    } cases[] = {
        {0.25, {1899, 12, 30, 6, 0, 0}, {1899, 12, 30, 6, 0, 0}},  {1, {1900, 1, 1, 0, 0, 0}, {1899, 12, 31, 0, 0, 0}},
        {60, {1900, 2, 29, 0, 0, 0}, {1900, 2, 28, 0, 0, 0}},      {61, {1900, 3, 1, 0, 0, 0}, {1900, 3, 1, 0, 0, 0}},
        {45356.5, {2024, 3, 5, 12, 0, 0}, {2024, 3, 5, 12, 0, 0}},
    };
    const auto fields = [](const excel_date::CivilDateTime& d) {
        return std::tie(d.year, d.month, d.day, d.hour, d.minute, d.second);
    };
    for (const auto& c : cases) {
        const auto sheet = excel_date::fromSerial(c.serial);
        const auto automation = excel_date::fromAutomationSerial(c.serial);
        EXPECT_EQ(fields(sheet), fields(c.sheet)) << c.serial;
        EXPECT_EQ(fields(automation), fields(c.automation)) << c.serial;
    }
    const auto beforeDayZero = excel_date::fromAutomationSerial(-1.25);
    EXPECT_EQ(fields(beforeDayZero), std::make_tuple(1899, 12, 29, 6, 0, 0));
}

TEST(ExcelDate, ANumberThatIsNoSerialThrows)
{
    for (const double serial : {std::nan(""), HUGE_VAL, 1e12, -1e12}) {
        EXPECT_THROW(excel_date::fromSerial(serial), WorkbookError) << serial;
        EXPECT_THROW(excel_date::fromAutomationSerial(serial), WorkbookError) << serial;
    }
}

} // namespace
