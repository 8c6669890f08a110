#pragma once
// Writes a run's cells into a worksheet part in one ordered pass over its XML, as it inflates: the
// written cells take their values (keeping their style, losing their formula and type), missing
// rows and cells are inserted in order, and every formula cell loses its cached result so that
// every reader calculates it afresh. Everything else is copied byte for byte, and neither the
// part nor a tree of it is held in memory.
#include "platform/workbook/CellReference.h"
#include "platform/workbook/SheetWrites.h"
#include "platform/workbook/Workbook.h"
#include "platform/workbook/XmlStream.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct SheetEditOptions {
    // The template's sheet holds cells: its used range (dimension) is kept within the new one.
    bool templateHasCells = true;
    // A written cell may hold a formula: an overwritten shared formula's text passes to the next
    // cell that shares it, which takes one more pass over the part to find.
    bool overwritesFormulas = true;
};

struct SheetEdit {
    bool changed = false;                      // the output differs from the part
    std::vector<CellPosition> formulasRemoved; // cells that held a formula before they were written
};

// Merges `writes` into the worksheet part `xml`, giving the new part to `out` piece by piece. When
// the cell that holds a shared formula's text is overwritten, the next cell of that shared formula
// takes the text, moved to its own position. Throws WorkbookError naming `where` for XML that is not
// well formed, a cell reference that is not valid, writes into a part that is no worksheet, or into
// a sheet whose rows or cells are out of order.
SheetEdit editSheet(const XmlPieces& xml, const SheetWrites& writes, const std::string& where,
                    const std::function<void(std::string_view)>& out, const SheetEditOptions& options = {});
// The same on a part in memory: the new part.
std::string editSheet(std::string_view xml, const SheetWrites& writes, const std::string& where,
                      const SheetEditOptions& options = {});

// A number as the value of a cell: the shortest text that reads back as the same double.
std::string numberText(double number);

} // namespace platform
