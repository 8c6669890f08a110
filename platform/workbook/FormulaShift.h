#pragma once
// Moving a formula to another cell as a fill would: its relative references follow the move,
// absolute ones ($A$1) stay. Used when the cell that holds a shared formula's text is overwritten
// and the text passes to the next cell that shares it.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Shifts the relative A1 references of `formula` (cells, column ranges "A:C", row ranges "2:5")
// by `rows` and `columns`. A reference pushed off the grid becomes "#REF!". Texts in quotes,
// quoted sheet names, structured references in brackets and function names stay as they are.
std::string shiftFormula(std::string_view formula, std::int32_t rows, std::int32_t columns);

} // namespace platform
