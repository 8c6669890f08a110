#include "platform/workbook/TypedNumber.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <cmath>
#include <string>

namespace platform {

namespace {
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

std::optional<double> typedNumber(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(blanks) - first + 1);

    std::size_t i = 0;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i]))
            ++digits;
        else if (text[i] == '.' && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        const std::size_t exponentDigits = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == exponentDigits)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;

    // from_chars takes neither a leading "+" nor a bare "." before the digits in every form: give
    // it the unsigned part.
    std::string number(text.substr(mantissa));
    if (number.front() == '.')
        number.insert(number.begin(), '0');
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return std::nullopt;
    if (value == 0)
        return 0.0; // "-0" is typed as 0
    return negative ? -value : value;
}

bool parseShortDecimal(std::string_view text, double& value)
{
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    std::size_t i = 0;
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        ++i;
    std::uint64_t digits = 0;
    int significant = 0;
    int decimals = 0;
    bool point = false;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (significant > 0 || c != '0')
                ++significant;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            decimals += point;
            anyDigit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (!anyDigit || significant > 15 || decimals >= static_cast<int>(std::size(powersOfTen)))
        return false;
    value = static_cast<double>(digits) / powersOfTen[decimals];
    if (negative)
        value = -value;
    return true;
}

namespace {

// Two digits at `at`, or -1.
int twoDigits(std::string_view text, std::size_t at)
{
    if (at + 2 > text.size() || !isDigit(text[at]) || !isDigit(text[at + 1]))
        return -1;
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

// "H:mm", "HH:mm", "H:mm:ss" or "HH:mm:ss" into the date's time; false for anything else.
bool readTime(std::string_view text, TypedDate& date)
{
    const std::size_t hourDigits = text.find(':');
    if (hourDigits != 1 && hourDigits != 2)
        return false;
    if (!isDigit(text[0]) || (hourDigits == 2 && !isDigit(text[1])))
        return false;
    date.hour = hourDigits == 1 ? text[0] - '0' : (text[0] - '0') * 10 + (text[1] - '0');
    date.minute = twoDigits(text, hourDigits + 1);
    const std::size_t end = hourDigits + 3;
    if (date.minute < 0)
        return false;
    if (text.size() == end) {
        date.second = 0;
    } else {
        date.second = twoDigits(text, end + 1);
        if (text.size() != end + 3 || text[end] != ':' || date.second < 0)
            return false;
    }
    return date.hour <= 23 && date.minute <= 59 && date.second <= 59;
}

} // namespace

std::optional<TypedDate> typedDate(std::string_view text)
{
    TypedDate date{1899, 12, 30, 0, 0, 0, TypedDate::Shape::Time};
    if (text.size() <= 8)
        return readTime(text, date) ? std::optional(date) : std::nullopt;

    // "yyyy/mm/dd" or "yyyy/mm/dd HH:mm:ss": digits at every place but these.
    constexpr std::string_view dateShape = "dddd/dd/dd";
    constexpr std::string_view dateTimeShape = "dddd/dd/dd dd:dd:dd";
    if (text.size() != dateShape.size() && text.size() != dateTimeShape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (dateTimeShape[i] == 'd' ? !isDigit(text[i]) : text[i] != dateTimeShape[i])
            return std::nullopt;
    }
    date.year = twoDigits(text, 0) * 100 + twoDigits(text, 2);
    date.month = twoDigits(text, 5);
    date.day = twoDigits(text, 8);
    date.shape = text.size() == dateTimeShape.size() ? TypedDate::Shape::DateTime : TypedDate::Shape::Date;
    if (date.shape == TypedDate::Shape::DateTime && !readTime(text.substr(11), date))
        return std::nullopt;
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 1900 was no leap year, but the 1900 date system counts its February 29th.
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0 || date.year == 1900;
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > days[date.month - 1] ||
        (date.month == 2 && date.day == 29 && !leap))
        return std::nullopt;
    return date;
}

std::optional<bool> typedLogical(std::string_view text)
{
    const auto is = [text](std::string_view word) {
        return text.size() == word.size() && std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
                   return (a | 0x20) == b;
               });
    };
    if (is("true"))
        return true;
    if (is("false"))
        return false;
    return std::nullopt;
}

} // namespace platform
