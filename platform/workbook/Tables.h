#pragma once
// The tables of a sheet (list objects, each a part of its own such as xl/tables/table1.xml): the
// range each covers and the names of its columns, which its header row shows. The spreadsheet
// program calls a workbook damaged where a header cell and its column's name differ, so a value
// written into a header cell renames the column, as typing it in would.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ZipPackage;

class SheetTables {
public:
    // The tables that the relationships of the worksheet part `sheetPart` name. Throws
    // WorkbookError naming `where` when a table part is broken.
    static SheetTables read(const ZipPackage& package, const std::string& sheetPart, const std::string& where);

    // Whether the cell lies in the header row of a table.
    bool isHeaderCell(std::int32_t row, std::int32_t column) const;
    // The name that the column of the header cell takes when `typed` is entered into it: `typed`
    // made unique within its table as the spreadsheet program makes it (see uniqueColumnName). It is
    // the text that the cell shows.
    std::string nameFor(std::int32_t row, std::int32_t column, std::string_view typed) const;
    // Gives the column of the header cell the name nameFor gives, and returns it.
    std::string rename(std::int32_t row, std::int32_t column, std::string_view typed);

    // Before cells are written together (Workbook::setValues): the column of the header cell gives up
    // its name until the cell is renamed, so that the name stands in the way of no other column.
    void release(std::int32_t row, std::int32_t column);
    // After cells are written together: a column that was released and not renamed keeps its name.
    void keepReleasedNames();

    // The table parts whose columns were renamed, with their new XML, by part name.
    void savedParts(const ZipPackage& package, std::map<std::string, std::string>& replaced) const;

private:
    struct Table {
        std::string part;
        std::string where;
        std::int32_t firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
        bool headerRow = true;
        std::vector<std::string> columnNames;
        std::vector<bool> released; // by column: its name is given up (see release)
        bool renamed = false;
    };
    // The table whose header row holds the cell, if any.
    std::optional<std::size_t> headerOf(std::int32_t row, std::int32_t column) const;
    std::vector<Table> m_tables;
};

// The name that a table column takes when `typed` is entered into its header, the table's columns
// being `names` and the renamed one at `index`; the columns marked in `released` have no name to
// avoid. Names compare without regard to case. A name that another column has gets the first free
// number from 2 on ("Qty" -> "Qty2"); an empty one becomes the first free "Column1", "Column2", ... .
std::string uniqueColumnName(const std::vector<std::string>& names, std::size_t index, std::string_view typed,
                             const std::vector<bool>& released = {});

} // namespace platform
