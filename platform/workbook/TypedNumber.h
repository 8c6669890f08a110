#pragma once
// A text written into a cell is stored as a number when the spreadsheet program would take it
// for one if it were typed in, as its automation does on assignment.
#include <optional>
#include <string_view>

namespace platform {

// After trimming blanks: an optional sign, digits with at most one decimal point (at least one
// digit), and an optional exponent ("e" or "E", optional sign, digits). Anything else, or a
// number too large for a double, is nothing.
std::optional<double> typedNumber(std::string_view text);

} // namespace platform
