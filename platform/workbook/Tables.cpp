#include "platform/workbook/Tables.h"

#include "platform/workbook/CellReference.h"
#include "platform/workbook/PackageXml.h"
#include "platform/workbook/WorkbookPart.h"
#include "platform/workbook/XlsxWorkbook.h"
#include "platform/workbook/XmlText.h"
#include "platform/workbook/ZipPackage.h"

#include <algorithm>

namespace platform {

namespace {

pugi::xml_node tableColumns(pugi::xml_node table)
{
    return xml::child(table, "tableColumns");
}

bool isTableColumn(pugi::xml_node node)
{
    return xml::localName(node) == "tableColumn";
}

} // namespace

std::string uniqueColumnName(const std::vector<std::string>& names, std::size_t index, std::string_view typed,
                             const std::vector<bool>& released)
{
    const auto taken = [&](const std::string& name) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool nameless = i == index || (i < released.size() && released[i]);
            // Column names compare as sheet names do: without regard to case.
            if (!nameless && sameSheetName(names[i], name))
                return true;
        }
        return false;
    };
    const std::string base = typed.empty() ? "Column" : std::string(typed);
    if (!typed.empty() && !taken(base))
        return base;
    for (std::size_t number = typed.empty() ? 1 : 2;; ++number) {
        std::string name = base + std::to_string(number);
        if (!taken(name))
            return name;
    }
}

SheetTables SheetTables::read(const ZipPackage& package, const std::string& sheetPart, const std::string& where)
{
    SheetTables tables;
    for (const std::string& part : relatedParts(package, sheetPart, "table", where)) {
        if (!package.contains(part))
            continue; // no table to keep in step
        Table table;
        table.part = part;
        table.where = where + ", table part " + part;
        pugi::xml_document document;
        xml::load(document, package.read(part), table.where, pugi::parse_default);
        const pugi::xml_node root = document.document_element();
        const std::string_view ref = root.attribute("ref").value();
        const auto colon = ref.find(':');
        const auto first = parseCellReference(ref.substr(0, colon));
        const auto last = colon == std::string_view::npos ? first : parseCellReference(ref.substr(colon + 1));
        if (xml::localName(root) != "table" || !first || !last)
            throw WorkbookError(table.where + " is not a table with a valid range");
        table.firstRow = first->row;
        table.firstColumn = first->column;
        table.lastRow = last->row;
        table.lastColumn = last->column;
        table.headerRow = root.attribute("headerRowCount").as_int(1) != 0;
        for (const pugi::xml_node column : tableColumns(root).children()) {
            if (isTableColumn(column))
                table.columnNames.push_back(decodeXmlEscapes(column.attribute("name").value()));
        }
        table.released.assign(table.columnNames.size(), false);
        tables.m_tables.push_back(std::move(table));
    }
    return tables;
}

std::optional<std::size_t> SheetTables::headerOf(std::int32_t row, std::int32_t column) const
{
    for (std::size_t i = 0; i < m_tables.size(); ++i) {
        const Table& table = m_tables[i];
        if (table.headerRow && row == table.firstRow && column >= table.firstColumn && column <= table.lastColumn &&
            static_cast<std::size_t>(column - table.firstColumn) < table.columnNames.size())
            return i;
    }
    return std::nullopt;
}

bool SheetTables::isHeaderCell(std::int32_t row, std::int32_t column) const
{
    return headerOf(row, column).has_value();
}

std::string SheetTables::nameFor(std::int32_t row, std::int32_t column, std::string_view typed) const
{
    const auto found = headerOf(row, column);
    if (!found)
        return std::string(typed);
    const Table& table = m_tables[*found];
    return uniqueColumnName(table.columnNames, static_cast<std::size_t>(column - table.firstColumn), typed,
                            table.released);
}

std::string SheetTables::rename(std::int32_t row, std::int32_t column, std::string_view typed)
{
    const auto found = headerOf(row, column);
    if (!found)
        return std::string(typed);
    Table& table = m_tables[*found];
    const auto index = static_cast<std::size_t>(column - table.firstColumn);
    std::string name = uniqueColumnName(table.columnNames, index, typed, table.released);
    table.released[index] = false;
    if (name != table.columnNames[index]) {
        table.columnNames[index] = name;
        table.renamed = true;
    }
    return name;
}

void SheetTables::release(std::int32_t row, std::int32_t column)
{
    if (const auto found = headerOf(row, column)) {
        Table& table = m_tables[*found];
        table.released[static_cast<std::size_t>(column - table.firstColumn)] = true;
    }
}

void SheetTables::keepReleasedNames()
{
    for (Table& table : m_tables)
        std::fill(table.released.begin(), table.released.end(), false);
}

void SheetTables::savedParts(const ZipPackage& package, std::map<std::string, std::string>& replaced) const
{
    for (const Table& table : m_tables) {
        if (!table.renamed)
            continue;
        const std::string original = package.read(table.part);
        pugi::xml_document document;
        xml::load(document, original, table.where);
        std::size_t index = 0;
        for (pugi::xml_node column : tableColumns(document.document_element()).children()) {
            if (isTableColumn(column) && index < table.columnNames.size()) {
                pugi::xml_attribute name = column.attribute("name");
                if (!name)
                    name = column.append_attribute("name");
                name.set_value(encodeXmlEscapes(table.columnNames[index++]).c_str());
            }
        }
        replaced[package.storedName(table.part)] = xml::save(document, original);
    }
}

} // namespace platform
