#pragma once
// The cells that a run writes into one sheet, kept apart from the template's cells until the save
// merges them into the sheet's XML in one ordered pass (see SheetEditor). One compact entry per
// cell in the order written, found again through a hash index: a write costs the same however
// many came before it, and nothing is inserted into the middle of a sequence.
#include "platform/workbook/StringPool.h"
#include "platform/workbook/Workbook.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

class SheetWrites {
public:
    struct Written {
        std::int32_t row;
        std::uint16_t column;
        CellValue::Kind kind;
        std::uint32_t style;
        union {
            double number;
            std::uint32_t text;
        } value;
    };

    // The cell takes `value`, as it is to be stored, shown in `style`; a later write of the same
    // cell replaces an earlier one.
    void set(std::int32_t row, std::int32_t column, const CellValue& value, std::uint32_t style);
    const Written* find(std::int32_t row, std::int32_t column) const;
    std::string_view text(const Written& cell) const { return m_texts.at(cell.value.text); }

    bool empty() const { return m_cells.empty(); }
    std::size_t size() const { return m_cells.size(); }
    std::int32_t lastRow() const { return m_lastRow; }
    std::int32_t lastColumn() const { return m_lastColumn; }

    // The written cells in row and column order.
    std::vector<const Written*> ordered() const;

private:
    std::size_t slotOf(std::int32_t row, std::int32_t column) const;
    void grow();

    std::vector<Written> m_cells;
    std::vector<std::uint32_t> m_slots; // open addressing: an index into m_cells plus one, 0 when free
    StringPool m_texts;
    std::int32_t m_lastRow = 0;
    std::int32_t m_lastColumn = 0;
};

} // namespace platform
