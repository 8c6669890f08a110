#include "platform/workbook/TypedNumber.h"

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

std::optional<TypedDate> typedDate(std::string_view text)
{
    // "yyyy/mm/dd" or "yyyy/mm/dd HH:mm:ss": digits at every place but these.
    constexpr std::string_view dateShape = "dddd/dd/dd";
    constexpr std::string_view dateTimeShape = "dddd/dd/dd dd:dd:dd";
    if (text.size() != dateShape.size() && text.size() != dateTimeShape.size())
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (dateTimeShape[i] == 'd' ? !isDigit(text[i]) : text[i] != dateTimeShape[i])
            return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    TypedDate date{number(0, 4), number(5, 2), number(8, 2), 0, 0, 0, text.size() == dateTimeShape.size()};
    if (date.hasTime) {
        date.hour = number(11, 2);
        date.minute = number(14, 2);
        date.second = number(17, 2);
    }
    static constexpr int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > days[date.month - 1] ||
        (date.month == 2 && date.day == 29 && !leap) || date.hour > 23 || date.minute > 59 || date.second > 59)
        return std::nullopt;
    return date;
}

} // namespace platform
