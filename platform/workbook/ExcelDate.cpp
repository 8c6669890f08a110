// Excel's serial dates in both date systems.
#include "platform/workbook/Workbook.h"

#include <cmath>
#include <string>

namespace platform::excel_date {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Serial 0 of the 1900 system is 1899-12-30 for every serial from 61 on; the 1904 system counts
// from 1904-01-01.
const std::int64_t epoch1900 = daysFromCivil(1899, 12, 30);
const std::int64_t epoch1904 = daysFromCivil(1904, 1, 1);

// The 1900 system counts 1900-02-29, which never was (the first spreadsheet programs took 1900
// for a leap year). Serials 1..59 therefore lie one day later than the proleptic count gives.
constexpr std::int64_t phantomLeapDay = 60;

constexpr std::int64_t secondsPerDay = 86400;

} // namespace

double toSerial(int year, int month, int day, bool date1904)
{
    if (!date1904 && year == 1900 && month == 2 && day == 29)
        return static_cast<double>(phantomLeapDay);
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
        throw WorkbookError("Invalid date " + std::to_string(year) + "-" + std::to_string(month) + "-" +
                            std::to_string(day));
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    if (date1904)
        return static_cast<double>(days - epoch1904);
    std::int64_t serial = days - epoch1900;
    if (serial >= 1 && serial <= phantomLeapDay)
        serial -= 1;
    return static_cast<double>(serial);
}

CivilDateTime fromSerial(double serial, bool date1904)
{
    if (!std::isfinite(serial) || std::fabs(serial) > 1e8)
        throw WorkbookError("The number " + std::to_string(serial) + " is not a date serial");
    const auto totalSeconds = static_cast<std::int64_t>(std::llround(serial * secondsPerDay));
    std::int64_t dayNumber = totalSeconds / secondsPerDay;
    std::int64_t seconds = totalSeconds % secondsPerDay;
    if (seconds < 0) {
        seconds += secondsPerDay;
        dayNumber -= 1;
    }
    CivilDateTime result{};
    result.hour = static_cast<int>(seconds / 3600);
    result.minute = static_cast<int>(seconds / 60 % 60);
    result.second = static_cast<int>(seconds % 60);
    if (date1904) {
        civilFromDays(epoch1904 + dayNumber, result.year, result.month, result.day);
    } else if (dayNumber == phantomLeapDay) {
        result.year = 1900;
        result.month = 2;
        result.day = 29;
    } else {
        // Day 0 (a time without a date) stays 1899-12-30, the epoch of the system's day count.
        const bool beforePhantom = dayNumber >= 1 && dayNumber < phantomLeapDay;
        civilFromDays(epoch1900 + dayNumber + (beforePhantom ? 1 : 0), result.year, result.month, result.day);
    }
    return result;
}

} // namespace platform::excel_date
