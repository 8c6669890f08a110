#include "platform/workbook/SheetWrites.h"

#include <algorithm>

namespace platform {

namespace {

// A position as a whole number of 36 bits: 21 of row, 15 of column, so that it sorts by row, then column.
std::uint64_t positionKey(std::int32_t row, std::int32_t column)
{
    return (static_cast<std::uint64_t>(row) << 15) | static_cast<std::uint64_t>(column);
}
// The rest of 64 bits numbers the cells: far more than the memory of a run can hold.
constexpr int indexBits = 64 - 36;
constexpr std::size_t maximumCells = std::size_t{1} << indexBits;

} // namespace

std::size_t SheetWrites::slotOf(std::int32_t row, std::int32_t column) const
{
    // Fibonacci hashing of the position: neighbouring cells spread over the whole table.
    const std::uint64_t key = positionKey(row, column);
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask;
    for (;; slot = (slot + 1) & mask) {
        const std::uint32_t held = m_slots[slot];
        if (held == 0)
            return slot;
        const Written& cell = m_cells[held - 1];
        if (cell.row == row && cell.column == column)
            return slot;
    }
}

void SheetWrites::grow()
{
    std::vector<std::uint32_t> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
    for (const std::uint32_t held : old) {
        if (held != 0) {
            const Written& cell = m_cells[held - 1];
            m_slots[slotOf(cell.row, cell.column)] = held;
        }
    }
}

void SheetWrites::set(std::int32_t row, std::int32_t column, const CellValue& value, std::uint32_t style)
{
    if (m_cells.size() + 1 >= maximumCells)
        throw WorkbookError("More cells are written into one sheet than a run can hold");
    // At most half full, so that a search ends within a few slots.
    if ((m_cells.size() + 1) * 2 > m_slots.size())
        grow();
    const std::size_t slot = slotOf(row, column);
    if (m_slots[slot] == 0) {
        m_cells.push_back({row, static_cast<std::uint16_t>(column), CellValue::Kind::Empty, 0, {0}});
        m_slots[slot] = static_cast<std::uint32_t>(m_cells.size());
        m_lastRow = std::max(m_lastRow, row);
        m_lastColumn = std::max(m_lastColumn, column);
    }
    Written& cell = m_cells[m_slots[slot] - 1];
    cell.kind = value.kind;
    cell.style = style;
    switch (value.kind) {
    case CellValue::Kind::Empty:
        cell.value.number = 0;
        break;
    case CellValue::Kind::Number:
    case CellValue::Kind::Boolean:
        cell.value.number = value.number;
        break;
    case CellValue::Kind::Text:
        cell.value.text = m_texts.add(value.text);
        break;
    }
}

const SheetWrites::Written* SheetWrites::find(std::int32_t row, std::int32_t column) const
{
    if (m_cells.empty())
        return nullptr;
    const std::uint32_t held = m_slots[slotOf(row, column)];
    return held == 0 ? nullptr : &m_cells[held - 1];
}

std::vector<const SheetWrites::Written*> SheetWrites::ordered() const
{
    // Sorted as whole numbers (position above, index below) rather than through the pointers: a
    // table filled column by column sorts its million cells without a cache miss per comparison.
    std::vector<std::uint64_t> keys;
    keys.reserve(m_cells.size());
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const Written& cell = m_cells[i];
        keys.push_back((positionKey(cell.row, cell.column) << indexBits) | i);
    }
    if (!std::is_sorted(keys.begin(), keys.end()))
        std::sort(keys.begin(), keys.end());
    std::vector<const Written*> cells;
    cells.reserve(keys.size());
    for (const std::uint64_t key : keys)
        cells.push_back(&m_cells[key & ((std::uint64_t{1} << indexBits) - 1)]);
    return cells;
}

} // namespace platform
