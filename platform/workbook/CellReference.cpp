#include "platform/workbook/CellReference.h"

namespace platform {

bool insideGrid(std::int32_t row, std::int32_t column)
{
    return row >= 1 && row <= maxRow && column >= 1 && column <= maxColumn;
}

std::optional<CellPosition> parseCellReference(std::string_view reference)
{
    std::size_t i = 0;
    if (i < reference.size() && reference[i] == '$')
        ++i;
    std::int32_t column = 0;
    std::size_t letters = 0;
    while (i < reference.size() && isColumnLetter(reference[i]) && letters < 3) {
        column = column * 26 + columnLetterValue(reference[i]);
        ++i;
        ++letters;
    }
    if (letters == 0)
        return std::nullopt;
    if (i < reference.size() && reference[i] == '$')
        ++i;
    std::int64_t row = 0;
    std::size_t digits = 0;
    while (i < reference.size() && isRowDigit(reference[i]) && digits < 8) {
        row = row * 10 + (reference[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0 || i != reference.size())
        return std::nullopt;
    if (!insideGrid(static_cast<std::int32_t>(row), column))
        return std::nullopt;
    return CellPosition{static_cast<std::int32_t>(row), column};
}

std::string columnName(std::int32_t column)
{
    std::string name;
    while (column > 0) {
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
