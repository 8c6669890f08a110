#include "platform/workbook/TypedNumber.h"

#include <charconv>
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

} // namespace platform
