#pragma once
// A text written into a cell is stored as a number (or a date, a time, a logical value) when the
// spreadsheet program would take it for one if it were typed in, as its automation does on assignment.
#include <optional>
#include <string_view>

namespace platform {

// After trimming blanks: an optional sign, digits with at most one decimal point (at least one
// digit), and an optional exponent ("e" or "E", optional sign, digits). Anything else, or a
// number too large for a double, is nothing.
std::optional<double> typedNumber(std::string_view text);

// Most numbers are short decimals ("4001.25"): an optional "-", digits and at most one decimal
// point, nothing else. With at most 15 significant digits the digits make an exact whole number,
// and one division by an exact power of ten gives the correctly rounded value, the one the general
// conversion gives, at a fraction of its cost. False for any other text, which the general
// conversion then reads.
bool parseShortDecimal(std::string_view text, double& value);

// A date, a date and time, or a time of day, in the fixed forms in which the library stores them:
// "yyyy/mm/dd", "yyyy/mm/dd HH:mm:ss" (24-hour clock) and "HH:mm:ss" or "HH:mm" (the hour may have
// one digit), a day the calendar has or 1900/02/29, which the 1900 date system counts. Anything
// else is nothing.
struct TypedDate {
    enum class Shape { Date, DateTime, Time };
    int year, month, day, hour, minute, second;
    Shape shape;
};
std::optional<TypedDate> typedDate(std::string_view text);

// "True" or "False" in any case, as the spreadsheet program takes either typed as a logical value
// (and as the library stores a logical cell). Anything else is nothing.
std::optional<bool> typedLogical(std::string_view text);

} // namespace platform
