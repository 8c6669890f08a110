#pragma once
// A1-style cell references as they stand in the package's XML ("B7", "$AA$10").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The sheet grid of the xlsx format: columns A..XFD, rows 1..1048576.
inline constexpr std::int32_t maxRow = 1048576;
inline constexpr std::int32_t maxColumn = 16384;

struct CellPosition {
    std::int32_t row = 0;
    std::int32_t column = 0;
    friend bool operator==(const CellPosition&, const CellPosition&) = default;
};

// The characters of a reference: column letters in either case, row digits.
inline bool isColumnLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool isRowDigit(char c)
{
    return c >= '0' && c <= '9';
}
// 'A' or 'a' -> 1, 'Z' or 'z' -> 26.
inline int columnLetterValue(char c)
{
    return (c >= 'a' ? c - 'a' : c - 'A') + 1;
}

// One side of an A1 reference: a column or a row number, and whether a "$" fixes it.
struct ReferencePart {
    bool absolute = false;
    std::int32_t value = 0;
};

// An A1 reference as a formula writes it: "$A$1", or one side of a range, the column alone ("$A")
// or the row alone ("$1").
struct A1Reference {
    std::optional<ReferencePart> column;
    std::optional<ReferencePart> row;
};

// The one A1 grammar: letters in either case, each part inside the grid; nothing for anything else.
std::optional<A1Reference> parseA1Reference(std::string_view text);
// "A1" or "$A$1" (letters upper or lower case) inside the grid; nothing for anything else.
std::optional<CellPosition> parseCellReference(std::string_view reference);
// 1 -> "A", 27 -> "AA", 16384 -> "XFD".
std::string columnName(std::int32_t column);
std::string cellReference(std::int32_t row, std::int32_t column);
bool insideGrid(std::int32_t row, std::int32_t column);

} // namespace platform
