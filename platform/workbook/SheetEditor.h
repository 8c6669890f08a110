#pragma once
// Writes cell values into a worksheet part, changing nothing else in it: the cell keeps its style,
// loses its formula and type, and takes the value; a missing row or cell is inserted in order.
#include "platform/workbook/CellReference.h"
#include "platform/workbook/Workbook.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct CellEdit {
    CellPosition position;
    CellValue value; // Empty, Number or Text, already as it is to be stored
};

struct EditedSheet {
    std::string xml;
    std::vector<CellPosition> formulasRemoved; // cells that had a formula before the edit
};

// Applies `edits` in order (a later edit of the same cell wins). Text goes in as an inline string.
// When the cell that holds a shared formula's text is overwritten, the next cell of that shared
// formula takes the text, moved to its own position. Throws WorkbookError naming `where` for XML
// that is not well formed or a cell reference that is not valid.
EditedSheet editSheet(std::string_view xml, const std::vector<CellEdit>& edits, const std::string& where);

// A number as the value of a cell: the shortest text that reads back as the same double.
std::string numberText(double number);

} // namespace platform
