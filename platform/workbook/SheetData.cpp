#include "platform/workbook/SheetData.h"

#include "platform/workbook/CellReference.h"
#include "platform/workbook/TypedNumber.h"
#include "platform/workbook/XmlStream.h"
#include "platform/workbook/XmlText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform {

namespace {

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

template <typename Number> bool parseWhole(std::string_view text, Number& value)
{
    text = trimmed(text);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool parseDouble(std::string_view text, double& value)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (parseShortDecimal(text, value))
        return true;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// An ISO 8601 date, date-time or time ("2024-03-05", "2024-03-05T06:07:08.5", "06:07:08") as a serial:
// the value of a cell of type "d".
bool parseIsoDate(std::string_view text, bool date1904, double& serial)
{
    text = trimmed(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    bool hasDate = false;
    auto number = [&](std::size_t at, std::size_t length, int& value) {
        return at + length <= text.size() && parseWhole(text.substr(at, length), value);
    };
    std::size_t at = 0;
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
        if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day))
            return false;
        hasDate = true;
        at = 10;
        if (at < text.size() && text[at] == 'T')
            ++at;
    }
    if (at < text.size()) {
        if (!number(at, 2, hour) || at + 2 >= text.size() || text[at + 2] != ':' || !number(at + 3, 2, minute))
            return false;
        at += 5;
        if (at < text.size()) {
            if (text[at] != ':' || !parseDouble(text.substr(at + 1), second))
                return false;
        }
        if (hour > 24 || minute > 59 || second < 0 || second >= 61)
            return false;
    }
    if (!hasDate && at == 0)
        return false;
    try {
        const double secondOfDay = hour * 3600 + minute * 60 + second;
        serial = hasDate ? excel_date::toSerial(year, month, day, date1904, secondOfDay) : secondOfDay / 86400;
    } catch (const WorkbookError&) {
        return false;
    }
    return true;
}

enum class ValueType { Number, SharedString, InlineString, FormulaString, Boolean, Error, Date };

} // namespace

// sheetData > row > c > (f, v, is > (t | r > t)); cols > col gives column styles.
class SheetDataHandler : public XmlStreamHandler {
public:
    SheetDataHandler(SheetData& data, bool date1904, const std::string& where)
        : m_data(data), m_date1904(date1904), m_where(where)
    {
    }

    void startElement(std::string_view name, const XmlAttributes& attributes) override
    {
        ++m_depth;
        if (m_depth == 2) {
            m_inSheetData = name == "sheetData";
            m_inCols = name == "cols";
        } else if (m_inSheetData && m_depth == 3 && name == "row") {
            startRow(attributes);
        } else if (m_inSheetData && m_depth == 4 && name == "c") {
            startCell(attributes);
        } else if (m_inCell && m_depth == 5) {
            if (name == "v") {
                m_capture = true;
                m_hasValue = true;
                m_text.clear();
            } else if (name == "f") {
                m_hasFormula = true;
                arrayFormula(attributes);
            } else if (name == "is") {
                m_inInline = true;
                m_hasValue = true;
                m_text.clear();
            }
        } else if (m_inInline && name == "t" && (m_depth == 6 || (m_depth == 7 && m_inRun))) {
            m_capture = true;
        } else if (m_inInline && m_depth == 6 && name == "r") {
            m_inRun = true;
        } else if (m_inCols && m_depth == 3 && name == "col") {
            columnStyle(attributes);
        }
    }

    void endElement(std::string_view name) override
    {
        if (m_capture && (name == "v" || name == "t")) {
            m_capture = false;
        } else if (m_inInline && m_depth == 6 && name == "r") {
            m_inRun = false;
        } else if (m_inInline && m_depth == 5 && name == "is") {
            m_inInline = false;
        } else if (m_inCell && m_depth == 4 && name == "c") {
            finishCell();
        } else if (m_depth == 2) {
            m_inSheetData = m_inCols = false;
        }
        --m_depth;
    }

    void text(std::string_view piece) override
    {
        // Refused as it arrives, not once a hostile part has filled memory with it.
        if (piece.size() > maximumCellTextLength * maximumEscapedCharacterBytes - m_text.size())
            failTooLong();
        m_text.append(piece);
    }
    bool wantsText() const override { return m_capture; }

    bool sorted() const { return m_sorted; }

private:
    [[noreturn]] void fail(const std::string& what) const { throw WorkbookError(m_where + ": " + what); }

    std::string cellName() const { return cellReference(m_row, m_column); }

    void outOfOrder(std::string what)
    {
        if (m_data.m_outOfOrder.empty())
            m_data.m_outOfOrder = std::move(what);
    }

    [[noreturn]] void failTooLong() const
    {
        throw CellTextTooLongError(m_where + ": the cell " + cellName() +
                                   " holds a text of more than 32,767 characters, more than a cell can hold");
    }

    void startRow(const XmlAttributes& attributes)
    {
        std::int32_t style = -1;
        bool customFormat = false;
        std::optional<std::string_view> number;
        for (const XmlAttribute& attribute : attributes) {
            const std::string_view name = withoutPrefix(attribute.name);
            if (name == "r")
                number = attribute.value;
            else if (name == "s")
                parseWhole(attribute.value, style);
            else if (name == "customFormat")
                customFormat = attribute.value == "1" || attribute.value == "true";
        }
        if (number) {
            std::int32_t row = 0;
            if (!parseWhole(*number, row) || row < 1 || row > maxRow)
                fail("the row number \"" + std::string(*number) + "\" is not valid");
            if (row <= m_rowNumber)
                outOfOrder("its rows are not in order");
            m_rowNumber = row;
        } else {
            // A row without a number follows the previous one.
            if (++m_rowNumber > maxRow)
                fail("more rows than a sheet can hold");
        }
        m_lastColumnInRow = 0;
        if (customFormat && style >= 0)
            m_data.m_rowStyles[m_rowNumber] = static_cast<std::uint32_t>(style);
    }

    void startCell(const XmlAttributes& attributes)
    {
        std::optional<std::string_view> reference;
        std::optional<std::string_view> style;
        std::string_view type;
        for (const XmlAttribute& attribute : attributes) {
            const std::string_view name = withoutPrefix(attribute.name);
            if (name == "r")
                reference = attribute.value;
            else if (name == "s")
                style = attribute.value;
            else if (name == "t")
                type = attribute.value;
        }
        if (reference) {
            const auto position = parseCellReference(*reference);
            if (!position)
                fail("the cell reference \"" + std::string(*reference) + "\" is not valid");
            m_row = position->row;
            m_column = position->column;
        } else {
            // A cell without a reference follows the previous cell of its row.
            m_row = m_rowNumber == 0 ? 1 : m_rowNumber;
            m_column = m_lastColumnInRow + 1;
            if (m_column > maxColumn)
                fail("a cell after column " + columnName(maxColumn) + " in row " + std::to_string(m_row));
        }
        if (m_column <= m_lastColumnInRow)
            outOfOrder("the cells of its row " + std::to_string(m_rowNumber) + " are not in order");
        m_lastColumnInRow = m_column;
        m_style = 0;
        if (style && !parseWhole(*style, m_style))
            fail("the cell " + cellName() + " has an invalid style \"" + std::string(*style) + "\"");
        if (type.empty() || type == "n")
            m_type = ValueType::Number;
        else if (type == "s")
            m_type = ValueType::SharedString;
        else if (type == "inlineStr")
            m_type = ValueType::InlineString;
        else if (type == "str")
            m_type = ValueType::FormulaString;
        else if (type == "b")
            m_type = ValueType::Boolean;
        else if (type == "e")
            m_type = ValueType::Error;
        else if (type == "d")
            m_type = ValueType::Date;
        else
            fail("the cell " + cellName() + " has an unknown type \"" + std::string(type) + "\"");
        m_inCell = true;
        m_hasFormula = false;
        m_hasValue = false;
        m_text.clear();
    }

    void finishCell()
    {
        m_inCell = false;
        SheetData::Entry entry{};
        entry.row = m_row;
        entry.column = static_cast<std::uint16_t>(m_column);
        entry.style = m_style;
        entry.flags = m_hasFormula ? SheetData::formulaFlag : 0;
        entry.kind = static_cast<std::uint8_t>(CellKind::Empty);
        // An inline string is text even when empty; every other type needs a value to be one.
        const bool empty = !m_hasValue || (m_type != ValueType::InlineString && m_type != ValueType::FormulaString &&
                                           trimmed(m_text).empty());
        if (!empty)
            setValue(entry);
        else if (!m_hasFormula && entry.style == m_data.styleOfAbsentCell(m_row, m_column) && followsLast(entry))
            return extendRange(entry); // reads as an absent cell does: nothing to keep
        add(entry);
    }

    // True when `entry` comes after every cell kept so far (a repeated one may replace an earlier one).
    bool followsLast(const SheetData::Entry& entry) const
    {
        const auto& cells = m_data.m_cells;
        return cells.empty() || entry.row > cells.back().row ||
               (entry.row == cells.back().row && entry.column > cells.back().column);
    }

    void extendRange(const SheetData::Entry& entry)
    {
        m_data.m_lastRow = std::max(m_data.m_lastRow, entry.row);
        m_data.m_lastColumn = std::max<std::int32_t>(m_data.m_lastColumn, entry.column);
    }

    void setValue(SheetData::Entry& entry)
    {
        switch (m_type) {
        case ValueType::Number:
            if (!parseDouble(m_text, entry.value.number))
                fail("the cell " + cellName() + " holds \"" + m_text + "\", which is not a number");
            entry.kind = static_cast<std::uint8_t>(CellKind::Number);
            break;
        case ValueType::SharedString: {
            std::uint32_t index = 0;
            if (!parseWhole(m_text, index) || index >= m_data.m_shared->size())
                fail("the cell " + cellName() + " points at shared string \"" + m_text + "\", which does not exist");
            if (m_data.m_shared->tooLong(index))
                failTooLong();
            entry.kind = static_cast<std::uint8_t>(CellKind::Text);
            entry.value.text = index;
            break;
        }
        case ValueType::InlineString:
        case ValueType::FormulaString: {
            const std::string text = decodeXmlEscapes(m_text);
            if (utf16Length(text) > maximumCellTextLength)
                failTooLong();
            ownText(entry, CellKind::Text, text);
            break;
        }
        case ValueType::Error:
            ownText(entry, CellKind::Error, trimmed(m_text));
            break;
        case ValueType::Boolean: {
            const std::string_view flag = trimmed(m_text);
            if (flag != "0" && flag != "1" && flag != "true" && flag != "false")
                fail("the cell " + cellName() + " holds \"" + m_text + "\", which is not a boolean");
            entry.kind = static_cast<std::uint8_t>(CellKind::Boolean);
            entry.value.number = flag == "1" || flag == "true" ? 1 : 0;
            break;
        }
        case ValueType::Date:
            if (!parseIsoDate(m_text, m_date1904, entry.value.number))
                fail("the cell " + cellName() + " holds \"" + m_text + "\", which is not a date");
            entry.kind = static_cast<std::uint8_t>(CellKind::Number);
            break;
        }
    }

    void ownText(SheetData::Entry& entry, CellKind kind, std::string_view text)
    {
        entry.kind = static_cast<std::uint8_t>(kind);
        entry.flags |= SheetData::ownTextFlag;
        entry.value.text = m_data.m_texts.add(text);
    }

    void add(const SheetData::Entry& entry)
    {
        auto& cells = m_data.m_cells;
        if (!cells.empty()) {
            const auto& last = cells.back();
            if (entry.row < last.row || (entry.row == last.row && entry.column <= last.column))
                m_sorted = false;
        }
        cells.push_back(entry);
        extendRange(entry);
    }

    void arrayFormula(const XmlAttributes& attributes)
    {
        const auto type = attributes.find("t");
        const auto ref = attributes.find("ref");
        if (type != "array" || !ref)
            return;
        const std::string_view range = *ref;
        const auto colon = range.find(':');
        const auto first = parseCellReference(range.substr(0, colon));
        const auto last = colon == std::string_view::npos ? first : parseCellReference(range.substr(colon + 1));
        if (!first || !last)
            fail("the cell " + cellName() + " has an array formula over an invalid range \"" + std::string(range) +
                 "\"");
        if (*first != *last)
            m_data.m_arrayFormulas.push_back({first->row, first->column, last->row, last->column});
    }

    void columnStyle(const XmlAttributes& attributes)
    {
        std::int32_t first = 0, last = 0;
        std::uint32_t style = 0;
        const auto min = attributes.find("min");
        const auto max = attributes.find("max");
        const auto styleText = attributes.find("style");
        if (!min || !max || !styleText || !parseWhole(*min, first) || !parseWhole(*max, last) ||
            !parseWhole(*styleText, style))
            return; // a column without a style, or one the program would ignore
        m_data.m_columnStyles.push_back({first, last, style});
    }

    SheetData& m_data;
    bool m_date1904;
    const std::string& m_where;
    int m_depth = 0;
    bool m_inSheetData = false;
    bool m_inCols = false;
    bool m_inCell = false;
    bool m_inInline = false;
    bool m_inRun = false;
    bool m_capture = false;
    bool m_hasFormula = false;
    bool m_hasValue = false;
    bool m_sorted = true;
    std::int32_t m_rowNumber = 0;
    std::int32_t m_lastColumnInRow = 0;
    std::int32_t m_row = 0;
    std::int32_t m_column = 0;
    std::uint32_t m_style = 0;
    ValueType m_type = ValueType::Number;
    std::string m_text;
};

namespace {
bool before(const SheetData::Entry& a, const SheetData::Entry& b)
{
    return a.row < b.row || (a.row == b.row && a.column < b.column);
}
} // namespace

SheetData SheetData::parse(std::string_view xml, const SharedStrings& shared, bool date1904, const std::string& where)
{
    SheetData data;
    data.m_shared = &shared;
    // A number cell takes some 30 bytes of XML; reserving spares the copies of a growing vector.
    data.m_cells.reserve(xml.size() / 32);
    SheetDataHandler handler(data, date1904, where);
    parseXmlStream(xml, handler, where);
    data.finishParse(handler.sorted());
    return data;
}

SheetData SheetData::parse(const XmlPieces& xml, const SharedStrings& shared, bool date1904, const std::string& where)
{
    SheetData data;
    data.m_shared = &shared;
    data.m_cells.reserve(std::min(xml.sizeHint, wholeXmlPartLimit) / 32);
    SheetDataHandler handler(data, date1904, where);
    parseXmlPieces(xml, handler, where);
    data.finishParse(handler.sorted());
    return data;
}

void SheetData::finishParse(bool sorted)
{
    SheetData& data = *this;
    if (!sorted) {
        // Out of order or repeated cells: the last one of a position wins, as a later write would.
        std::stable_sort(data.m_cells.begin(), data.m_cells.end(), before);
        std::vector<Entry> unique;
        unique.reserve(data.m_cells.size());
        for (const Entry& entry : data.m_cells) {
            if (!unique.empty() && unique.back().row == entry.row && unique.back().column == entry.column)
                unique.back() = entry;
            else
                unique.push_back(entry);
        }
        data.m_cells = std::move(unique);
    }
}

const SheetData::Entry* SheetData::find(std::int32_t row, std::int32_t column) const
{
    if (m_next < m_cells.size() && m_cells[m_next].row == row && m_cells[m_next].column == column)
        return &m_cells[m_next++];
    Entry key{};
    key.row = row;
    key.column = static_cast<std::uint16_t>(column);
    // Reads mostly move forward: in row order to the next entry, down a column a row's width further
    // on. Galloping from the last place keeps such a search within a few cache lines of it.
    std::size_t low = 0;
    std::size_t high = m_cells.size();
    if (m_next < high && !before(key, m_cells[m_next])) {
        low = m_next;
        for (std::size_t step = 1;; step *= 2) {
            const std::size_t probe = low + step;
            if (probe >= high)
                break;
            if (before(key, m_cells[probe])) {
                high = probe;
                break;
            }
            low = probe;
        }
    }
    const auto end = m_cells.begin() + static_cast<std::ptrdiff_t>(high);
    const auto found = std::lower_bound(m_cells.begin() + static_cast<std::ptrdiff_t>(low), end, key, before);
    if (found == end || found->row != row || found->column != column)
        return nullptr;
    m_next = static_cast<std::size_t>(found - m_cells.begin()) + 1;
    return &*found;
}

std::string_view SheetData::text(const Entry& entry) const
{
    const CellKind cellKind = kind(entry);
    if (cellKind != CellKind::Text && cellKind != CellKind::Error)
        return {};
    return (entry.flags & ownTextFlag) ? m_texts.at(entry.value.text) : m_shared->at(entry.value.text);
}

std::uint32_t SheetData::styleOfAbsentCell(std::int32_t row, std::int32_t column) const
{
    const auto rowStyle = m_rowStyles.find(row);
    if (rowStyle != m_rowStyles.end())
        return rowStyle->second;
    for (const auto& range : m_columnStyles) {
        if (column >= range.first && column <= range.last)
            return range.style;
    }
    return 0;
}

std::optional<SheetData::ArrayPart> SheetData::arrayFormulaIn(std::int32_t firstRow, std::int32_t firstColumn,
                                                              std::int32_t lastRow, std::int32_t lastColumn) const
{
    std::optional<ArrayPart> first;
    for (const Range& range : m_arrayFormulas) {
        if (range.lastRow < firstRow || range.firstRow > lastRow || range.lastColumn < firstColumn ||
            range.firstColumn > lastColumn)
            continue;
        const std::int32_t row = std::max(firstRow, range.firstRow);
        const std::int32_t column = std::max(firstColumn, range.firstColumn);
        if (!first || row < first->row || (row == first->row && column < first->column))
            first = ArrayPart{row, column,
                              cellReference(range.firstRow, range.firstColumn) + ":" +
                                  cellReference(range.lastRow, range.lastColumn)};
    }
    return first;
}

} // namespace platform
