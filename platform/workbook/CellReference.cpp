/*
 * Converts between A1 text and row and column numbers counted from 1. Parsing reads an optional
 * column, then an optional row, through one shared index that must reach the end of the text;
 * parseCellReference then insists on both parts. The opposite direction checks no limits.
 */
#include "platform/workbook/CellReference.h"

namespace platform {

bool insideGrid(std::int32_t row, std::int32_t column)
{
    return row >= 1 && row <= maxRow && column >= 1 && column <= maxColumn;
}

namespace {

// The part at `i`: an optional "$", then letters (base 26) or digits (base 10) up to `limit`. `i`
// moves past it, or stays where it was when there is none.
template <int base> std::optional<ReferencePart> readPart(std::string_view text, std::size_t& i, std::int32_t limit)
{
    const std::size_t start = i;
    ReferencePart part;
    if (i < text.size() && text[i] == '$') {
        part.absolute = true;
        ++i;
    }
    const std::size_t first = i;
    std::int32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (base == 26 ? !isColumnLetter(c) : !isRowDigit(c))
            break;
        // "AA" gives 1, then 1 * 26 + 1 = 27.
        value = value * base + (base == 26 ? columnLetterValue(c) : c - '0');
        // Checked at every character, so a long run of digits stops here before the value can
        // overflow.
        if (value > limit) {
            i = start;
            return std::nullopt;
        }
    }
    // A lone "$" is no part: the index returns to it, and the caller finds text left over.
    if (i == first) {
        i = start;
        return std::nullopt;
    }
    part.value = value;
    return part;
}

} // namespace

std::optional<A1Reference> parseA1Reference(std::string_view text)
{
    std::size_t i = 0;
    A1Reference reference;
    reference.column = readPart<26>(text, i, maxColumn);
    reference.row = readPart<10>(text, i, maxRow);
    if (i != text.size() || (!reference.column && !reference.row))
        return std::nullopt;
    // readPart checks only the upper limit. A column cannot be 0, since its letters count from 1.
    if (reference.row && reference.row->value == 0)
        return std::nullopt;
    return reference;
}

std::optional<CellPosition> parseCellReference(std::string_view reference)
{
    const auto parts = parseA1Reference(reference);
    if (!parts || !parts->column || !parts->row)
        return std::nullopt;
    return CellPosition{parts->row->value, parts->column->value};
}

std::string columnName(std::int32_t column)
{
    std::string name;
    while (column > 0) {
        // The letters have no zero, hence the minus 1: 52 gives rest 25, "Z", then 51 / 26 = 1,
        // "A", so "AZ".
        const int rest = (column - 1) % 26;
        name.insert(name.begin(), static_cast<char>('A' + rest));
        column = (column - 1) / 26;
    }
    return name;
}

std::string cellReference(std::int32_t row, std::int32_t column)
{
    return columnName(column) + std::to_string(row);
}

} // namespace platform
