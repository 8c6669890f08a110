#include "platform/workbook/SheetEditor.h"

#include "platform/workbook/FormulaShift.h"
#include "platform/workbook/PackageXml.h"
#include "platform/workbook/XmlText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>

namespace platform {

namespace {

struct Box {
    CellPosition first{maxRow + 1, maxColumn + 1};
    CellPosition last{0, 0};
    void add(CellPosition p)
    {
        first = {std::min(first.row, p.row), std::min(first.column, p.column)};
        last = {std::max(last.row, p.row), std::max(last.column, p.column)};
    }
    bool empty() const { return last.row == 0; }
    std::string text() const
    {
        const std::string from = cellReference(first.row, first.column);
        return first == last ? from : from + ":" + cellReference(last.row, last.column);
    }
};

std::optional<std::int32_t> wholeNumber(const char* text)
{
    const std::string_view view(text);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    if (view.empty() || error != std::errc() || end != view.data() + view.size())
        return std::nullopt;
    return value;
}

// A shared formula whose text left with an overwritten cell.
struct OrphanedSharedFormula {
    std::string index; // the si attribute
    CellPosition position;
    std::string formula;
};

class SheetEditorImpl {
public:
    SheetEditorImpl(std::string_view xml, const std::string& where) : m_where(where), m_original(xml)
    {
        xml::load(m_document, xml, where);
        m_root = m_document.document_element();
        if (xml::localName(m_root) != "worksheet")
            throw WorkbookError(where + " is not a worksheet: its cells cannot be written");
        m_prefix = xml::prefixOf(m_root);
        m_sheetData = xml::child(m_root, "sheetData");
        if (!m_sheetData)
            m_sheetData = insertSheetData();
        indexRows();
        readColumnStyles();
        forEachCell([&](pugi::xml_node, CellPosition) { m_hadCells = true; });
    }

    void apply(const CellEdit& edit)
    {
        const CellPosition position = edit.position;
        pugi::xml_node row = rowAt(position.row);
        pugi::xml_node cell = cellAt(row, position);
        setValue(cell, position, edit.value);
        m_written.add(position);
    }

    EditedSheet finish()
    {
        for (const auto& orphan : m_orphans)
            passOnSharedFormula(orphan);
        extendDimension();
        return {xml::save(m_document, m_original), std::move(m_formulasRemoved)};
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw WorkbookError(m_where + ": " + what); }

    std::string name(std::string_view local) const { return m_prefix + std::string(local); }

    pugi::xml_node insertSheetData()
    {
        // sheetData follows these in the schema's order.
        static constexpr std::string_view earlier[] = {"sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols"};
        pugi::xml_node after;
        for (pugi::xml_node node : m_root.children()) {
            if (std::find(std::begin(earlier), std::end(earlier), xml::localName(node)) != std::end(earlier))
                after = node;
        }
        const std::string element = name("sheetData");
        return after ? m_root.insert_child_after(element.c_str(), after) : m_root.prepend_child(element.c_str());
    }

    std::int32_t rowNumber(pugi::xml_node row, std::int32_t previous) const
    {
        const pugi::xml_attribute r = row.attribute("r");
        if (!r)
            return previous + 1; // a row without a number follows the previous one
        const auto number = wholeNumber(r.value());
        if (!number || *number < 1 || *number > maxRow)
            fail("the row number \"" + std::string(r.value()) + "\" is not valid");
        return *number;
    }

    CellPosition cellPosition(pugi::xml_node cell, std::int32_t row, std::int32_t previousColumn) const
    {
        const pugi::xml_attribute r = cell.attribute("r");
        if (!r)
            return {row, previousColumn + 1}; // a cell without a reference follows the previous one
        const auto position = parseCellReference(r.value());
        if (!position)
            fail("the cell reference \"" + std::string(r.value()) + "\" is not valid");
        return *position;
    }

    void indexRows()
    {
        std::int32_t previous = 0;
        for (pugi::xml_node row : m_sheetData.children()) {
            if (xml::localName(row) != "row")
                continue;
            previous = rowNumber(row, previous);
            m_rows.emplace(previous, row);
        }
    }

    void forEachCell(const std::function<void(pugi::xml_node, CellPosition)>& visit) const
    {
        for (const auto& [number, row] : m_rows) {
            std::int32_t previousColumn = 0;
            for (pugi::xml_node cell : row.children()) {
                if (xml::localName(cell) != "c")
                    continue;
                const CellPosition position = cellPosition(cell, number, previousColumn);
                previousColumn = position.column;
                visit(cell, position);
            }
        }
    }

    std::map<std::int32_t, pugi::xml_node>& cellsOf(std::int32_t rowNumber, pugi::xml_node row)
    {
        auto [entry, added] = m_cells.try_emplace(rowNumber);
        if (added) {
            std::int32_t previousColumn = 0;
            for (pugi::xml_node cell : row.children()) {
                if (xml::localName(cell) != "c")
                    continue;
                previousColumn = cellPosition(cell, rowNumber, previousColumn).column;
                entry->second.emplace(previousColumn, cell);
            }
        }
        return entry->second;
    }

    pugi::xml_node rowAt(std::int32_t number)
    {
        const auto found = m_rows.lower_bound(number);
        if (found != m_rows.end() && found->first == number)
            return found->second;
        const std::string element = name("row");
        pugi::xml_node row = found != m_rows.end() ? m_sheetData.insert_child_before(element.c_str(), found->second)
                                                   : m_sheetData.append_child(element.c_str());
        row.append_attribute("r").set_value(std::to_string(number).c_str());
        m_rows.emplace(number, row);
        return row;
    }

    pugi::xml_node cellAt(pugi::xml_node row, CellPosition position)
    {
        auto& cells = cellsOf(position.row, row);
        const auto found = cells.lower_bound(position.column);
        if (found != cells.end() && found->first == position.column)
            return found->second;
        const std::string element = name("c");
        pugi::xml_node cell;
        if (found != cells.end())
            cell = row.insert_child_before(element.c_str(), found->second);
        // extLst can only be a row's last child; looking there alone keeps a long row's writes linear.
        else if (pugi::xml_node last = row.last_child(); last && xml::localName(last) == "extLst")
            cell = row.insert_child_before(element.c_str(), last);
        else
            cell = row.append_child(element.c_str());
        cell.append_attribute("r").set_value(cellReference(position.row, position.column).c_str());
        if (const std::uint32_t style = styleOfNewCell(row, position.column))
            cell.append_attribute("s").set_value(style);
        cells.emplace(position.column, cell);
        extendSpans(row, position.column);
        return cell;
    }

    void readColumnStyles()
    {
        for (pugi::xml_node column : xml::child(m_root, "cols").children()) {
            const auto first = wholeNumber(column.attribute("min").value());
            const auto last = wholeNumber(column.attribute("max").value());
            const auto style = wholeNumber(column.attribute("style").value());
            if (first && last && style && *style >= 0)
                m_columnStyles.push_back({*first, *last, static_cast<std::uint32_t>(*style)});
        }
    }

    // A new cell looks as the empty cell looked: formatted by its row, else by its column.
    std::uint32_t styleOfNewCell(pugi::xml_node row, std::int32_t column) const
    {
        const std::string_view custom = row.attribute("customFormat").value();
        if (custom == "1" || custom == "true") {
            if (const auto style = wholeNumber(row.attribute("s").value()); style && *style >= 0)
                return static_cast<std::uint32_t>(*style);
        }
        for (const auto& range : m_columnStyles) {
            if (column >= range.first && column <= range.last)
                return range.style;
        }
        return 0;
    }

    // spans="2:5" is an optional hint of the row's first and last column; it must cover new cells.
    static void extendSpans(pugi::xml_node row, std::int32_t column)
    {
        pugi::xml_attribute spans = row.attribute("spans");
        const std::string_view text = spans.value();
        const auto colon = text.find(':');
        if (!spans || colon == std::string_view::npos || text.find(' ') != std::string_view::npos)
            return;
        const auto first = wholeNumber(std::string(text.substr(0, colon)).c_str());
        const auto last = wholeNumber(std::string(text.substr(colon + 1)).c_str());
        if (!first || !last)
            return;
        const std::string extended =
            std::to_string(std::min(*first, column)) + ":" + std::to_string(std::max(*last, column));
        spans.set_value(extended.c_str());
    }

    void setValue(pugi::xml_node cell, CellPosition position, const CellValue& value)
    {
        // The type and the value metadata belong to the old value.
        for (const char* attribute : {"t", "vm", "cm"})
            cell.remove_attribute(attribute);
        if (pugi::xml_node formula = xml::child(cell, "f")) {
            m_formulasRemoved.push_back(position);
            const std::string_view type = formula.attribute("t").value();
            const std::string text = formula.child_value();
            if (type == "shared" && !text.empty() && formula.attribute("si"))
                m_orphans.push_back({formula.attribute("si").value(), position, text});
            cell.remove_child(formula);
        }
        for (const char* old : {"v", "is"}) {
            while (pugi::xml_node node = xml::child(cell, old))
                cell.remove_child(node);
        }
        const pugi::xml_node extension = xml::child(cell, "extLst");
        const auto add = [&](std::string_view local) {
            const std::string element = name(local);
            return extension ? cell.insert_child_before(element.c_str(), extension)
                             : cell.append_child(element.c_str());
        };
        switch (value.kind) {
        case CellValue::Kind::Empty:
            break;
        case CellValue::Kind::Number:
            add("v").text().set(numberText(value.number).c_str());
            break;
        case CellValue::Kind::Text: {
            cell.append_attribute("t").set_value("inlineStr");
            pugi::xml_node text = add("is").append_child(name("t").c_str());
            const std::string stored = encodeXmlEscapes(value.text);
            constexpr std::string_view blanks = " \t\n";
            if (!stored.empty() && (blanks.find(stored.front()) != std::string_view::npos ||
                                    blanks.find(stored.back()) != std::string_view::npos))
                text.append_attribute("xml:space").set_value("preserve");
            text.text().set(stored.c_str());
            break;
        }
        }
    }

    // The overwritten cell held the text of a shared formula: the first cell still sharing it
    // takes the text, moved by its offset, and the range of the cells that share it.
    void passOnSharedFormula(const OrphanedSharedFormula& orphan)
    {
        pugi::xml_node heir;
        CellPosition heirPosition;
        Box members;
        forEachCell([&](pugi::xml_node cell, CellPosition position) {
            const pugi::xml_node formula = xml::child(cell, "f");
            if (!formula || std::string_view(formula.attribute("t").value()) != "shared" ||
                orphan.index != formula.attribute("si").value())
                return;
            if (!heir) {
                heir = formula;
                heirPosition = position;
            }
            members.add(position);
        });
        if (!heir)
            return;
        heir.text().set(shiftFormula(orphan.formula, heirPosition.row - orphan.position.row,
                                     heirPosition.column - orphan.position.column)
                            .c_str());
        pugi::xml_attribute ref = heir.attribute("ref");
        if (!ref)
            ref = heir.append_attribute("ref");
        ref.set_value(members.text().c_str());
    }

    // The dimension (the used range) must cover the written cells.
    void extendDimension()
    {
        pugi::xml_attribute ref = xml::child(m_root, "dimension").attribute("ref");
        if (!ref || m_written.empty())
            return;
        const std::string_view text = ref.value();
        const auto colon = text.find(':');
        const auto first = parseCellReference(text.substr(0, colon));
        const auto last = colon == std::string_view::npos ? first : parseCellReference(text.substr(colon + 1));
        if (!first || !last)
            return;
        Box box = m_written;
        // A sheet without cells says "A1"; that is no cell to keep in the range.
        if (m_hadCells) {
            box.add(*first);
            box.add(*last);
        }
        ref.set_value(box.text().c_str());
    }

    struct ColumnStyle {
        std::int32_t first, last;
        std::uint32_t style;
    };

    const std::string& m_where;
    std::string_view m_original;
    pugi::xml_document m_document;
    pugi::xml_node m_root;
    pugi::xml_node m_sheetData;
    std::string m_prefix;
    std::map<std::int32_t, pugi::xml_node> m_rows;
    std::map<std::int32_t, std::map<std::int32_t, pugi::xml_node>> m_cells;
    std::vector<ColumnStyle> m_columnStyles;
    std::vector<CellPosition> m_formulasRemoved;
    std::vector<OrphanedSharedFormula> m_orphans;
    Box m_written;
    bool m_hadCells = false;
};

} // namespace

std::string numberText(double number)
{
    if (!std::isfinite(number))
        throw WorkbookError("A cell cannot hold the number " + std::to_string(number));
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, end);
}

EditedSheet editSheet(std::string_view xml, const std::vector<CellEdit>& edits, const std::string& where)
{
    SheetEditorImpl editor(xml, where);
    for (const CellEdit& edit : edits) {
        if (!insideGrid(edit.position.row, edit.position.column))
            throw WorkbookError(where + ": the cell (row " + std::to_string(edit.position.row) + ", column " +
                                std::to_string(edit.position.column) + ") lies outside the sheet");
        editor.apply(edit);
    }
    return editor.finish();
}

} // namespace platform
