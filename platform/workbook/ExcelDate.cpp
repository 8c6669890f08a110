// Serial dates: the spreadsheet's 1900 and 1904 systems and the automation's Date, on <chrono>'s
// proleptic Gregorian calendar.
#include "platform/workbook/Workbook.h"

#include <chrono>
#include <cmath>
#include <string>

namespace platform::excel_date {

namespace {

using std::chrono::days;
using std::chrono::seconds;
using std::chrono::sys_days;
using namespace std::chrono_literals;

// Serial 0 of the 1900 system, and of the automation's Date, is 1899-12-30; the 1904 system counts
// from 1904-01-01.
constexpr sys_days epoch1900{std::chrono::year{1899} / 12 / 30};
constexpr sys_days epoch1904{std::chrono::year{1904} / 1 / 1};

// The 1900 system counts 1900-02-29, which never was (the first spreadsheet programs took 1900
// for a leap year). Serials 1..59 therefore lie one day later than the proleptic count gives.
constexpr days phantomLeapDay{60};

// Serials that the calendar types hold, some 27,000 years either side of 1900.
constexpr double largestSerial = 1e7;

constexpr double secondsPerDay = 86400;

struct DayAndTime {
    days day;
    seconds time;
};

// A serial's whole part is its day and its fraction a time forward from that day, on either side of
// day 0 (-1.25 is day -1 at 06:00), rounded to the second; a time that rounds up to midnight starts
// the next day.
DayAndTime split(double serial)
{
    if (!std::isfinite(serial) || std::fabs(serial) > largestSerial)
        throw WorkbookError("The number " + std::to_string(serial) + " is not a date serial");
    const double whole = std::trunc(serial);
    DayAndTime result{days{static_cast<days::rep>(whole)},
                      seconds{std::llround(std::fabs(serial - whole) * secondsPerDay)}};
    if (result.time >= days{1}) {
        result.time -= days{1};
        result.day += days{1};
    }
    return result;
}

CivilDateTime civil(std::chrono::year_month_day date, seconds time)
{
    const std::chrono::hh_mm_ss clock{time};
    return {static_cast<int>(date.year()),
            static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())),
            static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()),
            static_cast<int>(clock.seconds().count())};
}

} // namespace

double toSerial(int year, int month, int day, bool date1904, double secondOfDay)
{
    const double time = secondOfDay / secondsPerDay;
    if (!date1904 && year == 1900 && month == 2 && day == 29)
        return static_cast<double>(phantomLeapDay.count()) + time;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                           std::chrono::day{static_cast<unsigned>(day)}};
    // The day is checked before it is narrowed: 257 would otherwise pass as the 1st.
    if (month < 1 || month > 12 || day < 1 || day > 31 || !date.ok())
        throw WorkbookError("Invalid date " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                            std::to_string(day));
    days serial = sys_days{date} - (date1904 ? epoch1904 : epoch1900);
    if (!date1904 && serial >= days{1} && serial <= phantomLeapDay)
        serial -= days{1};
    return static_cast<double>(serial.count()) + time;
}

CivilDateTime fromSerial(double serial, bool date1904)
{
    const auto [day, time] = split(serial);
    if (date1904)
        return civil(epoch1904 + day, time);
    if (day == phantomLeapDay)
        return civil(std::chrono::year{1900} / 2 / 29, time); // held as it is, though no calendar has it
    // Day 0 (a time without a date) stays 1899-12-30, the epoch of the system's day count.
    const bool beforePhantom = day >= days{1} && day < phantomLeapDay;
    return civil(epoch1900 + day + days{beforePhantom ? 1 : 0}, time);
}

CivilDateTime fromAutomationSerial(double serial)
{
    const auto [day, time] = split(serial);
    return civil(epoch1900 + day, time);
}

} // namespace platform::excel_date
