#pragma once
// The cells of one worksheet part, read in one streaming pass and kept compactly: one small
// entry per cell, sorted by row and column, texts as indexes into the shared strings or into the
// sheet's own pool. The template as it was read: a run's writes are kept apart (SheetWrites).
#include "platform/workbook/SharedStrings.h"
#include "platform/workbook/StringPool.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/XmlStream.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SheetData {
public:
    struct Entry {
        std::int32_t row;
        std::uint16_t column;
        std::uint8_t kind;  // CellKind
        std::uint8_t flags; // formula, text held in the sheet's own pool
        std::uint32_t style;
        union {
            double number;
            std::uint32_t text;
        } value;
    };

    // Throws WorkbookError naming `where` for XML that is not well formed, an invalid cell
    // reference, a value that does not fit its type or a shared string that does not exist.
    // A cell text longer than a cell can hold (32,767 characters) is refused the same way.
    static SheetData parse(std::string_view xml, const SharedStrings& shared, bool date1904, const std::string& where);
    // The same for a part read in pieces as it inflates (see parseXmlPieces).
    static SheetData parse(const XmlPieces& xml, const SharedStrings& shared, bool date1904, const std::string& where);

    // Reads in row order (an area, cell after cell) find each cell next to the last one found,
    // without a search.
    const Entry* find(std::int32_t row, std::int32_t column) const;
    static CellKind kind(const Entry& entry) { return static_cast<CellKind>(entry.kind); }
    static bool hasFormula(const Entry& entry) { return entry.flags & formulaFlag; }
    std::string_view text(const Entry& entry) const;
    // The style that a cell without an entry shows: its row's, when the row sets one, else its column's.
    std::uint32_t styleOfAbsentCell(std::int32_t row, std::int32_t column) const;

    // The first cell of the rectangle that a multi-cell array formula covers, with that formula's range.
    struct ArrayPart {
        std::int32_t row, column;
        std::string range;
    };
    std::optional<ArrayPart> arrayFormulaIn(std::int32_t firstRow, std::int32_t firstColumn, std::int32_t lastRow,
                                            std::int32_t lastColumn) const;

    std::int32_t lastRow() const { return m_lastRow; }
    std::int32_t lastColumn() const { return m_lastColumn; }
    std::size_t cellCount() const { return m_cells.size(); }

    // The first place where the part's rows, or a row's cells, do not come in order ("its rows are
    // not in order"), empty when all do. Such a part is read, but the save, which merges written
    // cells in one ordered pass, cannot write into it.
    const std::string& outOfOrder() const { return m_outOfOrder; }

private:
    void finishParse(bool sorted);
    static constexpr std::uint8_t formulaFlag = 1;
    static constexpr std::uint8_t ownTextFlag = 2;
    struct ColumnStyle {
        std::int32_t first, last;
        std::uint32_t style;
    };
    struct Range {
        std::int32_t firstRow, firstColumn, lastRow, lastColumn;
    };
    friend class SheetDataHandler;

    const SharedStrings* m_shared = nullptr;
    std::vector<Entry> m_cells;
    mutable std::size_t m_next = 0; // the entry after the one find() gave last
    StringPool m_texts;
    std::map<std::int32_t, std::uint32_t> m_rowStyles;
    std::vector<ColumnStyle> m_columnStyles;
    std::vector<Range> m_arrayFormulas;
    std::int32_t m_lastRow = 0;
    std::int32_t m_lastColumn = 0;
    std::string m_outOfOrder;
};

} // namespace platform
