#include "platform/workbook/SheetEditor.h"

#include "platform/workbook/FormulaShift.h"
#include "platform/workbook/XmlText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>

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
    bool contains(CellPosition p) const
    {
        return p.row >= first.row && p.row <= last.row && p.column >= first.column && p.column <= last.column;
    }
    std::string text() const
    {
        const std::string from = cellReference(first.row, first.column);
        return first == last ? from : from + ":" + cellReference(last.row, last.column);
    }
};

std::optional<Box> parseRange(std::string_view text)
{
    const auto colon = text.find(':');
    const auto first = parseCellReference(text.substr(0, colon));
    const auto last = colon == std::string_view::npos ? first : parseCellReference(text.substr(colon + 1));
    if (!first || !last)
        return std::nullopt;
    Box box;
    box.add(*first);
    box.add(*last);
    return box;
}

std::optional<std::int32_t> wholeNumber(std::string_view text)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string_view localOf(std::string_view qualified)
{
    const auto colon = qualified.find(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::string_view prefixOf(std::string_view qualified)
{
    const auto colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon + 1);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Character data as the application sees it: the five named references and character references
// replaced and CDATA sections unwrapped (a formula's text, which is moved as text).
std::string decodeReferences(std::string_view raw)
{
    constexpr std::string_view cdataStart = "<![CDATA[";
    constexpr std::string_view cdataEnd = "]]>";
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw.substr(i, cdataStart.size()) == cdataStart) {
            const std::size_t from = i + cdataStart.size();
            const std::size_t end = std::min(raw.find(cdataEnd, from), raw.size());
            out += raw.substr(from, end - from);
            i = std::min(end + cdataEnd.size(), raw.size()) - 1;
            continue;
        }
        const auto semicolon = raw[i] == '&' ? raw.find(';', i) : std::string_view::npos;
        if (semicolon == std::string_view::npos) {
            out += raw[i];
            continue;
        }
        const std::string_view name = raw.substr(i + 1, semicolon - i - 1);
        if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "amp")
            out += '&';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x';
            std::uint32_t code = 0;
            const std::string_view digits = name.substr(hex ? 2 : 1);
            const auto [end, error] =
                std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (error != std::errc() || end != digits.data() + digits.size() || code > 0x10FFFF) {
                out += raw[i];
                continue;
            }
            appendUtf8(out, code);
        } else {
            out += raw[i];
            continue;
        }
        i = semicolon;
    }
    return out;
}

// Text as element content: the characters that markup would take escaped.
void appendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
}

// One attribute of a start tag as written: its name, its value between the quotes, its quote.
struct RawAttribute {
    std::string_view name;
    std::string_view value;
    char quote;
};

// A start tag as written: "<x:c r="A1" s="3">" or "<c/>".
struct StartTag {
    std::string_view qualified;
    std::vector<RawAttribute> attributes;
    bool selfClosing = false;

    const RawAttribute* find(std::string_view local) const
    {
        for (const RawAttribute& attribute : attributes) {
            if (localOf(attribute.name) == local && attribute.name.substr(0, 4) != "xml:")
                return &attribute;
        }
        return nullptr;
    }
    std::string_view value(std::string_view local) const
    {
        const RawAttribute* found = find(local);
        return found ? found->value : std::string_view();
    }
};

// The end of the markup (tag, comment, CDATA section, processing instruction) that starts at
// `at`, or npos when the data ends first.
std::size_t markupEnd(std::string_view data, std::size_t at)
{
    const std::string_view rest = data.substr(at);
    const auto after = [&](std::string_view terminator, std::size_t from) {
        const auto found = rest.find(terminator, from);
        return found == std::string_view::npos ? found : at + found + terminator.size();
    };
    if (rest.size() < 2)
        return std::string_view::npos;
    if (rest[1] == '!') {
        if (rest.size() < 9)
            return std::string_view::npos;
        if (rest.substr(0, 4) == "<!--")
            return after("-->", 4);
        if (rest.substr(0, 9) == "<![CDATA[")
            return after("]]>", 9);
        return after(">", 2);
    }
    if (rest[1] == '?')
        return after("?>", 2);
    for (std::size_t i = 1; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '>')
            return at + i + 1;
        if (c == '"' || c == '\'') {
            const auto close = rest.find(c, i + 1);
            if (close == std::string_view::npos)
                return close;
            i = close;
        }
    }
    return std::string_view::npos;
}

// A shared formula whose text left with an overwritten cell, and the cell that takes it over.
struct Heir {
    CellPosition position;
    Box members;
    std::string formula; // already moved to the heir's position
};

// What the first of two passes finds: per shared formula (its si), the text that left with an
// overwritten cell, and the cells still sharing it.
struct SharedFormulas {
    struct Orphan {
        CellPosition position;
        std::string formula;
    };
    struct Members {
        CellPosition first;
        Box box;
    };
    std::map<std::string, Orphan, std::less<>> orphans;
    std::map<std::string, Members, std::less<>> members;
};

class SheetMerge {
public:
    enum class Pass { FindHeirs, Write };

    SheetMerge(Pass pass, const SheetWrites& store, const std::vector<const SheetWrites::Written*>& writes,
               const std::string& where, const std::function<void(std::string_view)>& out,
               const SheetEditOptions& options, const std::map<std::string, Heir, std::less<>>& heirs)
        : m_pass(pass), m_store(store), m_writes(writes), m_where(where), m_out(out), m_options(options), m_heirs(heirs)
    {
        for (const auto* cell : m_writes)
            m_written.add({cell->row, cell->column});
    }

    void feed(std::string_view piece)
    {
        if (m_foreignEncoding)
            return;
        if (!m_encodingKnown) {
            m_pending.append(piece);
            if (!recogniseEncoding(false))
                return;
            piece = {};
        }
        if (m_pending.empty()) {
            const std::size_t used = process(piece);
            m_pending.assign(piece.substr(used));
        } else {
            m_pending.append(piece);
            const std::size_t used = process(m_pending);
            m_pending.erase(0, used);
        }
        // A tag of more than this is no worksheet's; it is refused rather than buffered.
        if (m_pending.size() > streamedMarkupLimit || m_cell.size() > streamedMarkupLimit)
            fail("holds a tag or a cell of more than " + std::to_string(streamedMarkupLimit) + " bytes");
    }

    void finish()
    {
        if (!m_encodingKnown) {
            recogniseEncoding(true);
            feed({});
        }
        if (m_foreignEncoding)
            return;
        if (!m_pending.empty() || m_depth != 0 || !m_rootSeen)
            throw WorkbookError(m_where + " is not well-formed XML: it ends inside an element or a tag");
        flush();
    }

    bool changed() const { return m_changed; }
    std::vector<CellPosition>& formulasRemoved() { return m_formulasRemoved; }
    SharedFormulas& sharedFormulas() { return m_shared; }

private:
    [[noreturn]] void fail(const std::string& what) const { throw WorkbookError(m_where + ": " + what); }

    // The merge reads and writes UTF-8, the encoding of every producer's sheets. A part in another
    // encoding (declared, or UTF-16 by its first bytes) is left as it is and cannot be written.
    // False while the head of the part, gathered in m_pending, does not tell yet.
    bool recogniseEncoding(bool last)
    {
        const std::string_view head = m_pending;
        const bool declared = head.substr(0, 5) == "<?xml";
        const auto declarationEnd = head.find("?>");
        if (!last && (head.size() < 4 ||
                      (declared && declarationEnd == std::string_view::npos && head.size() < streamedMarkupLimit)))
            return false;
        const bool utf16 =
            head.size() >= 2 && (static_cast<unsigned char>(head[0]) >= 0xFE || head[0] == '\0' || head[1] == '\0');
        bool declaredOther = false;
        if (declared && declarationEnd != std::string_view::npos) {
            std::string declaration(head.substr(0, declarationEnd));
            for (char& c : declaration)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const auto encoding = declaration.find("encoding");
            declaredOther = encoding != std::string::npos && declaration.find("utf-8", encoding) == std::string::npos;
        }
        m_encodingKnown = true;
        m_foreignEncoding = utf16 || declaredOther;
        if (m_foreignEncoding && !m_writes.empty())
            fail("is not encoded in UTF-8: its cells cannot be written");
        if (m_foreignEncoding)
            m_pending.clear();
        return true;
    }

    void emit(std::string_view bytes)
    {
        if (m_pass != Pass::Write)
            return;
        // Small pieces are gathered, so that the receiver sees few large ones.
        m_output.append(bytes);
        if (m_output.size() >= std::size_t{1} << 16)
            flush();
    }
    void flush()
    {
        if (!m_output.empty())
            m_out(m_output);
        m_output.clear();
    }

    std::size_t process(std::string_view data)
    {
        std::size_t at = 0;
        while (at < data.size()) {
            if (data[at] != '<') {
                const void* open = std::memchr(data.data() + at, '<', data.size() - at);
                const std::size_t end =
                    open ? static_cast<std::size_t>(static_cast<const char*>(open) - data.data()) : data.size();
                content(data.substr(at, end - at));
                at = end;
                continue;
            }
            const std::size_t end = markupEnd(data, at);
            if (end == std::string_view::npos)
                break;
            const std::string_view markup = data.substr(at, end - at);
            if (markup[1] == '/')
                endTag(markup);
            else if (markup[1] == '!' || markup[1] == '?')
                content(markup);
            else
                startTag(markup);
            at = end;
        }
        return at;
    }

    // Text, comments and the like: part of the cell being read, else copied.
    void content(std::string_view bytes)
    {
        if (m_cellOpen)
            m_cell.append(bytes);
        else
            emit(bytes);
    }

    const StartTag& parseTag(std::string_view markup)
    {
        StartTag& tag = m_tag;
        tag.attributes.clear();
        tag.selfClosing = markup.size() >= 3 && markup[markup.size() - 2] == '/';
        const std::size_t end = markup.size() - (tag.selfClosing ? 2 : 1);
        std::size_t i = 1;
        while (i < end && !isBlank(markup[i]) && markup[i] != '/')
            ++i;
        tag.qualified = markup.substr(1, i - 1);
        if (tag.qualified.empty())
            fail("is not well-formed XML: a tag without a name");
        for (;;) {
            while (i < end && isBlank(markup[i]))
                ++i;
            if (i >= end)
                break;
            const std::size_t nameStart = i;
            while (i < end && markup[i] != '=' && !isBlank(markup[i]))
                ++i;
            const std::string_view name = markup.substr(nameStart, i - nameStart);
            while (i < end && isBlank(markup[i]))
                ++i;
            if (i >= end || markup[i] != '=')
                fail("is not well-formed XML: an attribute without a value in <" + std::string(tag.qualified) + ">");
            ++i;
            while (i < end && isBlank(markup[i]))
                ++i;
            if (i >= end || (markup[i] != '"' && markup[i] != '\''))
                fail("is not well-formed XML: an attribute value without quotes");
            const char quote = markup[i];
            const std::size_t close = markup.find(quote, i + 1);
            if (close == std::string_view::npos || close >= end)
                fail("is not well-formed XML: an unclosed attribute value");
            tag.attributes.push_back({name, markup.substr(i + 1, close - i - 1), quote});
            i = close + 1;
        }
        return tag;
    }

    // The tag again, without the attributes named in `dropped` and with those in `set` given the
    // value (added at the end when missing).
    using Settings = std::vector<std::pair<std::string_view, std::string_view>>;
    static std::string rebuiltTag(const StartTag& tag, std::initializer_list<std::string_view> dropped,
                                  const Settings& set, bool selfClosing)
    {
        std::string out = "<" + std::string(tag.qualified);
        std::vector<bool> done(set.size(), false);
        for (const RawAttribute& attribute : tag.attributes) {
            const bool plain = attribute.name.find(':') == std::string_view::npos;
            if (plain && std::find(dropped.begin(), dropped.end(), attribute.name) != dropped.end())
                continue;
            std::string_view value = attribute.value;
            std::size_t index = 0;
            for (const auto& [name, newValue] : set) {
                if (plain && name == attribute.name) {
                    value = newValue;
                    done[index] = true;
                }
                ++index;
            }
            out += ' ';
            out += attribute.name;
            out += '=';
            out += attribute.quote;
            out += value;
            out += attribute.quote;
        }
        std::size_t index = 0;
        for (const auto& [name, value] : set) {
            if (!done[index++])
                out += " " + std::string(name) + "=\"" + std::string(value) + "\"";
        }
        out += selfClosing ? "/>" : ">";
        return out;
    }

    void startTag(std::string_view markup)
    {
        if (m_cellOpen) {
            m_cell.append(markup);
            if (markup[markup.size() - 2] != '/')
                ++m_depth;
            return;
        }
        const StartTag& tag = parseTag(markup);
        const bool selfClosing = tag.selfClosing; // a cell read below parses its own tags into m_tag
        const std::string_view local = localOf(tag.qualified);
        const int depth = m_depth + 1;
        if (depth == 1) {
            if (m_rootSeen)
                fail("is not well-formed XML: a second root element");
            m_rootSeen = true;
            m_prefix = prefixOf(tag.qualified);
            if (local != "worksheet" && !m_writes.empty())
                fail("is not a worksheet: its cells cannot be written");
            emit(markup);
        } else if (depth == 2) {
            if (local == "sheetData") {
                m_sheetDataSeen = true;
                if (tag.selfClosing && !m_writes.empty()) {
                    emit(rebuiltTag(tag, {}, {}, false));
                    emitRowsBefore(maxRow + 1);
                    emit("</" + std::string(tag.qualified) + ">");
                    m_changed = true;
                    return;
                }
                m_inSheetData = !tag.selfClosing;
                emit(markup);
            } else {
                // sheetData follows these in the schema's order.
                static constexpr std::string_view earlier[] = {"sheetPr", "dimension", "sheetViews", "sheetFormatPr",
                                                               "cols"};
                if (!m_sheetDataSeen && std::find(std::begin(earlier), std::end(earlier), local) == std::end(earlier))
                    insertSheetData();
                if (local == "dimension")
                    dimension(tag, markup);
                else
                    emit(markup);
            }
        } else if (depth == 3 && m_inSheetData && local == "row") {
            startRow(tag, markup);
        } else if (depth == 4 && m_inRow && local == "c") {
            startCell(tag, markup);
        } else {
            if (depth == 4 && m_inRow)
                emitRestOfRow(); // a row's extLst follows its cells
            emit(markup);
        }
        if (!selfClosing)
            ++m_depth;
    }

    void endTag(std::string_view markup)
    {
        if (m_depth == 0)
            fail("is not well-formed XML: an end tag without its start");
        if (m_cellOpen) {
            m_cell.append(markup);
            if (--m_depth == 3)
                finishCell();
            return;
        }
        if (m_depth == 3 && m_inRow) {
            emitRestOfRow();
            m_inRow = false;
        } else if (m_depth == 2 && m_inSheetData) {
            emitRowsBefore(maxRow + 1);
            m_inSheetData = false;
        } else if (m_depth == 1 && !m_sheetDataSeen) {
            insertSheetData();
        }
        emit(markup);
        --m_depth;
    }

    void insertSheetData()
    {
        m_sheetDataSeen = true;
        if (m_writes.empty())
            return;
        emit("<" + m_prefix + "sheetData>");
        emitRowsBefore(maxRow + 1);
        emit("</" + m_prefix + "sheetData>");
        m_changed = true;
    }

    // The dimension (the used range) must cover the written cells.
    void dimension(const StartTag& tag, std::string_view markup)
    {
        const auto range = parseRange(tag.value("ref"));
        if (m_writes.empty() || !range) {
            emit(markup);
            return;
        }
        Box box = m_written;
        // A sheet without cells says "A1"; that is no cell to keep in the range.
        if (m_options.templateHasCells) {
            box.add(range->first);
            box.add(range->last);
        }
        const std::string ref = box.text();
        emit(rebuiltTag(tag, {}, {{"ref", ref}}, tag.selfClosing));
        m_changed = true;
    }

    bool writeAt(std::int32_t row) const { return m_next < m_writes.size() && m_writes[m_next]->row == row; }

    void startRow(const StartTag& tag, std::string_view markup)
    {
        std::int32_t number = m_rowNumber + 1; // a row without a number follows the previous one
        if (const RawAttribute* r = tag.find("r")) {
            const auto parsed = wholeNumber(r->value);
            if (!parsed || *parsed < 1 || *parsed > maxRow)
                fail("the row number \"" + std::string(r->value) + "\" is not valid");
            number = *parsed;
        } else if (number > maxRow) {
            fail("more rows than a sheet can hold");
        }
        if (number <= m_rowNumber && !m_writes.empty())
            fail("its rows are not in order, so cells cannot be written into it");
        m_rowNumber = number;
        m_lastColumn = 0;
        // The rows come in order: an array formula that ends above this row holds no later cell.
        std::erase_if(m_arrays, [number](const Box& range) { return range.last.row < number; });
        emitRowsBefore(number);
        if (!writeAt(number)) {
            emit(markup);
            m_inRow = !tag.selfClosing;
            return;
        }
        m_changed = true;
        std::string rebuilt;
        const std::string_view spans = tag.value("spans");
        const auto colon = spans.find(':');
        const auto first = wholeNumber(spans.substr(0, colon));
        const auto last = colon == std::string_view::npos ? std::nullopt : wholeNumber(spans.substr(colon + 1));
        if (first && last) {
            // spans="2:5" is an optional hint of the row's first and last column; it must cover new cells.
            std::int32_t low = *first, high = *last;
            for (std::size_t i = m_next; i < m_writes.size() && m_writes[i]->row == number; ++i) {
                low = std::min<std::int32_t>(low, m_writes[i]->column);
                high = std::max<std::int32_t>(high, m_writes[i]->column);
            }
            rebuilt = rebuiltTag(tag, {}, {{"spans", std::to_string(low) + ":" + std::to_string(high)}}, false);
        } else {
            rebuilt = rebuiltTag(tag, {}, {}, false);
        }
        emit(rebuilt);
        if (tag.selfClosing) {
            emitRestOfRow();
            emit("</" + std::string(tag.qualified) + ">");
        } else {
            m_inRow = true;
        }
    }

    void startCell(const StartTag& tag, std::string_view markup)
    {
        CellPosition position{m_rowNumber == 0 ? 1 : m_rowNumber, m_lastColumn + 1};
        if (const RawAttribute* r = tag.find("r")) {
            const auto parsed = parseCellReference(r->value);
            if (!parsed)
                fail("the cell reference \"" + std::string(r->value) + "\" is not valid");
            position = *parsed;
        } else if (position.column > maxColumn) {
            fail("a cell after column " + columnName(maxColumn) + " in row " + std::to_string(position.row));
        }
        if (position.column <= m_lastColumn && !m_writes.empty())
            fail("the cells of its row " + std::to_string(m_rowNumber) +
                 " are not in order, so cells cannot be written into it");
        m_lastColumn = position.column;
        while (writeAt(m_rowNumber) && m_writes[m_next]->column < position.column)
            newCell(*m_writes[m_next++]);
        m_cellWrite = nullptr;
        if (writeAt(m_rowNumber) && m_writes[m_next]->column == position.column)
            m_cellWrite = m_writes[m_next++];
        m_cellPosition = position;
        m_cell.assign(markup);
        m_cellTagLength = markup.size();
        if (tag.selfClosing) {
            finishCell();
        } else {
            m_cellOpen = true;
        }
    }

    void emitRowsBefore(std::int32_t limit)
    {
        while (m_next < m_writes.size() && m_writes[m_next]->row < limit) {
            const std::int32_t row = m_writes[m_next]->row;
            emit("<" + m_prefix + "row r=\"" + std::to_string(row) + "\">");
            while (writeAt(row))
                newCell(*m_writes[m_next++]);
            emit("</" + m_prefix + "row>");
            m_changed = true;
        }
    }

    void emitRestOfRow()
    {
        while (writeAt(m_rowNumber))
            newCell(*m_writes[m_next++]);
    }

    static void appendValue(std::string& out, std::string_view prefix, const SheetWrites& store,
                            const SheetWrites::Written& cell)
    {
        const auto element = [&](std::string_view open, std::string_view local) {
            out += open;
            out += prefix;
            out += local;
        };
        if (cell.kind == CellValue::Kind::Number) {
            element("<", "v>");
            out += numberText(cell.value.number);
            element("</", "v>");
        } else if (cell.kind == CellValue::Kind::Boolean) {
            element("<", "v>");
            out += cell.value.number != 0 ? '1' : '0';
            element("</", "v>");
        } else if (cell.kind == CellValue::Kind::Text) {
            const std::string stored = encodeXmlEscapes(store.text(cell));
            const bool blankEnds = !stored.empty() && (isBlank(stored.front()) || isBlank(stored.back()));
            element("<", "is>");
            element("<", blankEnds ? "t xml:space=\"preserve\">" : "t>");
            appendEscaped(out, stored);
            element("</", "t>");
            element("</", "is>");
        }
    }

    // The end of a new cell's start tag, with the type of its value.
    static std::string_view typeAttribute(CellValue::Kind kind)
    {
        switch (kind) {
        case CellValue::Kind::Text:
            return " t=\"inlineStr\">";
        case CellValue::Kind::Boolean:
            return " t=\"b\">";
        case CellValue::Kind::Empty:
        case CellValue::Kind::Number:
            break;
        }
        return ">";
    }

    void newCell(const SheetWrites::Written& cell)
    {
        m_changed = true;
        if (m_pass != Pass::Write)
            return;
        std::string& out = m_output;
        out += '<';
        out += m_prefix;
        out += "c r=\"";
        out += cellReference(cell.row, cell.column);
        out += '"';
        if (cell.style != 0) {
            out += " s=\"";
            out += std::to_string(cell.style);
            out += '"';
        }
        if (cell.kind == CellValue::Kind::Empty) {
            out += "/>";
        } else {
            out += typeAttribute(cell.kind);
            appendValue(out, m_prefix, m_store, cell);
            out += "</";
            out += m_prefix;
            out += "c>";
        }
        emit({});
    }

    // One child element of a cell, as spans of the cell's bytes.
    struct Child {
        std::string_view local;
        std::size_t begin, tagEnd, end; // the element, and the end of its start tag
        bool selfClosing;
    };

    void readChildren(std::vector<Child>& children, std::size_t& closeAt) const
    {
        const std::string_view cell = m_cell;
        int depth = 0;
        std::size_t at = m_cellTagLength;
        closeAt = cell.size();
        Child current{};
        while (at < cell.size()) {
            if (cell[at] != '<') {
                const auto open = cell.find('<', at);
                at = open == std::string_view::npos ? cell.size() : open;
                continue;
            }
            const std::size_t end = markupEnd(cell, at);
            if (end == std::string_view::npos)
                fail("is not well-formed XML in the cell " + cellReference(m_cellPosition.row, m_cellPosition.column));
            const std::string_view markup = cell.substr(at, end - at);
            if (markup[1] == '/') {
                if (depth == 0) {
                    closeAt = at;
                    break;
                }
                if (--depth == 0) {
                    current.end = end;
                    children.push_back(current);
                }
            } else if (markup[1] != '!' && markup[1] != '?') {
                const bool selfClosing = markup[markup.size() - 2] == '/';
                if (depth == 0) {
                    std::size_t nameEnd = 1;
                    while (nameEnd < markup.size() && !isBlank(markup[nameEnd]) && markup[nameEnd] != '/' &&
                           markup[nameEnd] != '>')
                        ++nameEnd;
                    current = {localOf(markup.substr(1, nameEnd - 1)), at, end, end, selfClosing};
                    if (selfClosing)
                        children.push_back(current);
                }
                if (!selfClosing)
                    ++depth;
            }
            at = end;
        }
    }

    // True when a child element of the cell is a formula (f), looked at without parsing the cell.
    bool mayHoldFormula() const
    {
        const std::string_view cell = m_cell;
        for (std::size_t at = cell.find('<', m_cellTagLength); at != std::string_view::npos;
             at = cell.find('<', at + 1)) {
            std::size_t end = at + 1;
            while (end < cell.size() && !isBlank(cell[end]) && cell[end] != '/' && cell[end] != '>')
                ++end;
            if (localOf(cell.substr(at + 1, end - at - 1)) == "f")
                return true;
        }
        return false;
    }

    bool inArrayFormula() const
    {
        return std::any_of(m_arrays.begin(), m_arrays.end(),
                           [&](const Box& range) { return range.contains(m_cellPosition); });
    }

    void finishCell()
    {
        m_cellOpen = false;
        // Most cells hold a plain value: copied as they are.
        if (!m_cellWrite && !mayHoldFormula() && !inArrayFormula()) {
            emit(m_cell);
            return;
        }
        const StartTag tag = parseTag(std::string_view(m_cell).substr(0, m_cellTagLength));
        std::vector<Child> children;
        std::size_t closeAt = m_cell.size();
        if (!tag.selfClosing)
            readChildren(children, closeAt);
        const Child* formula = nullptr;
        bool hasValue = false;
        for (const Child& child : children) {
            if (child.local == "f")
                formula = &child;
            else if (child.local == "v")
                hasValue = true;
        }
        StartTag formulaTag;
        if (formula)
            formulaTag = parseTag(std::string_view(m_cell).substr(formula->begin, formula->tagEnd - formula->begin));
        const std::string_view formulaType = formula ? formulaTag.value("t") : std::string_view();
        const std::string_view sharedIndex = formulaType == "shared" ? formulaTag.value("si") : std::string_view();
        const auto formulaText = [&] {
            return formula && !formula->selfClosing
                       ? decodeReferences(std::string_view(m_cell).substr(
                             formula->tagEnd, m_cell.rfind('<', formula->end - 1) - formula->tagEnd))
                       : std::string();
        };

        if (m_cellWrite) {
            if (formula) {
                m_formulasRemoved.push_back(m_cellPosition);
                if (!sharedIndex.empty() && m_pass == Pass::FindHeirs) {
                    std::string text = formulaText();
                    if (!text.empty())
                        m_shared.orphans[std::string(sharedIndex)] = {m_cellPosition, std::move(text)};
                }
            }
            writtenCell(tag, children);
            return;
        }
        if (formula) {
            if (!sharedIndex.empty() && m_pass == Pass::FindHeirs) {
                auto [members, added] = m_shared.members.try_emplace(std::string(sharedIndex));
                if (added)
                    members->second.first = m_cellPosition;
                members->second.box.add(m_cellPosition);
            }
            if ((formulaType == "array" || formulaType == "dataTable") && formulaTag.find("ref")) {
                if (const auto range = parseRange(formulaTag.value("ref")); range && !(range->first == range->last))
                    m_arrays.push_back(*range);
            }
            const auto heir = sharedIndex.empty() ? m_heirs.end() : m_heirs.find(sharedIndex);
            const bool inherits = heir != m_heirs.end() && heir->second.position == m_cellPosition;
            if (hasValue || inherits || tag.find("t") || tag.find("vm"))
                return resultDropped(tag, children, closeAt, inherits ? &heir->second : nullptr, formula);
        } else if (hasValue && inArrayFormula()) {
            return resultDropped(tag, children, closeAt, nullptr, nullptr); // a result of an array formula
        }
        emit(m_cell);
    }

    // A formula cell (or a cell that an array formula fills) without its cached result, so that
    // every reader calculates it afresh; the heir of a shared formula takes its text and range.
    void resultDropped(const StartTag& tag, const std::vector<Child>& children, std::size_t closeAt, const Heir* heir,
                       const Child* formula)
    {
        m_changed = true;
        if (m_pass != Pass::Write)
            return;
        const std::string_view cell = m_cell;
        std::string out = rebuiltTag(tag, {"t", "vm"}, {}, false);
        std::size_t at = m_cellTagLength;
        for (const Child& child : children) {
            out += cell.substr(at, child.begin - at);
            if (child.local == "v") {
                // left out
            } else if (heir && &child == formula) {
                const StartTag formulaTag = parseTag(cell.substr(child.begin, child.tagEnd - child.begin));
                out += rebuiltTag(formulaTag, {}, {{"ref", heir->members.text()}}, false);
                appendEscaped(out, heir->formula);
                out += "</" + std::string(formulaTag.qualified) + ">";
            } else {
                out += cell.substr(child.begin, child.end - child.begin);
            }
            at = child.end;
        }
        out += cell.substr(at, closeAt - at);
        out += "</" + std::string(tag.qualified) + ">";
        emit(out);
    }

    // A written cell keeps its other attributes and children (extLst); its style is the write's.
    void writtenCell(const StartTag& tag, const std::vector<Child>& children)
    {
        m_changed = true;
        if (m_pass != Pass::Write)
            return;
        const SheetWrites::Written& written = *m_cellWrite;
        const std::string_view cell = m_cell;
        const std::string style = std::to_string(written.style);
        Settings set;
        if (written.style != 0 || tag.find("s"))
            set.push_back({"s", style});
        if (written.kind == CellValue::Kind::Text)
            set.push_back({"t", "inlineStr"});
        else if (written.kind == CellValue::Kind::Boolean)
            set.push_back({"t", "b"});
        std::vector<const Child*> kept;
        for (const Child& child : children) {
            if (child.local != "f" && child.local != "v" && child.local != "is")
                kept.push_back(&child);
        }
        const bool empty = written.kind == CellValue::Kind::Empty && kept.empty();
        std::string out = rebuiltTag(tag, {"t", "vm", "cm"}, set, empty);
        if (!empty) {
            std::string value;
            appendValue(value, prefixOf(tag.qualified), m_store, written);
            // The value comes before an extLst, the last child a cell can have.
            bool valueDone = false;
            for (const Child* child : kept) {
                if (child->local == "extLst" && !valueDone) {
                    out += value;
                    valueDone = true;
                }
                out += cell.substr(child->begin, child->end - child->begin);
            }
            if (!valueDone)
                out += value;
            out += "</";
            out += tag.qualified;
            out += ">";
        }
        emit(out);
    }

    const Pass m_pass;
    const SheetWrites& m_store;
    const std::vector<const SheetWrites::Written*>& m_writes;
    const std::string& m_where;
    const std::function<void(std::string_view)>& m_out;
    const SheetEditOptions& m_options;
    const std::map<std::string, Heir, std::less<>>& m_heirs;

    std::string m_pending; // bytes of markup that continues in the next piece
    bool m_encodingKnown = false;
    bool m_foreignEncoding = false;
    std::string m_output;
    StartTag m_tag;
    Box m_written;
    std::size_t m_next = 0; // the next write to place
    int m_depth = 0;
    bool m_rootSeen = false;
    bool m_sheetDataSeen = false;
    bool m_inSheetData = false;
    bool m_inRow = false;
    bool m_changed = false;
    std::string m_prefix; // the root's namespace prefix, for new elements
    std::int32_t m_rowNumber = 0;
    std::int32_t m_lastColumn = 0;
    // The cell being read, whole, until its end tag.
    bool m_cellOpen = false;
    std::string m_cell;
    std::size_t m_cellTagLength = 0;
    CellPosition m_cellPosition;
    const SheetWrites::Written* m_cellWrite = nullptr;
    std::vector<Box> m_arrays; // ranges of the multi-cell array formulas met so far
    std::vector<CellPosition> m_formulasRemoved;
    SharedFormulas m_shared;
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

SheetEdit editSheet(const XmlPieces& xml, const SheetWrites& writes, const std::string& where,
                    const std::function<void(std::string_view)>& out, const SheetEditOptions& options)
{
    const std::vector<const SheetWrites::Written*> ordered = writes.ordered();
    std::map<std::string, Heir, std::less<>> heirs;
    if (options.overwritesFormulas && !ordered.empty()) {
        SheetMerge find(SheetMerge::Pass::FindHeirs, writes, ordered, where, out, options, heirs);
        xml.read([&](std::string_view piece) { find.feed(piece); });
        find.finish();
        SharedFormulas& shared = find.sharedFormulas();
        for (auto& [index, orphan] : shared.orphans) {
            const auto members = shared.members.find(index);
            if (members == shared.members.end())
                continue;
            const CellPosition at = members->second.first;
            heirs[index] = {
                at, members->second.box,
                shiftFormula(orphan.formula, at.row - orphan.position.row, at.column - orphan.position.column)};
        }
    }
    SheetMerge merge(SheetMerge::Pass::Write, writes, ordered, where, out, options, heirs);
    xml.read([&](std::string_view piece) { merge.feed(piece); });
    merge.finish();
    return {merge.changed(), std::move(merge.formulasRemoved())};
}

std::string editSheet(std::string_view xml, const SheetWrites& writes, const std::string& where,
                      const SheetEditOptions& options)
{
    std::string result;
    editSheet(
        XmlPieces{[xml](const std::function<void(std::string_view)>& piece) { piece(xml); }, xml.size()}, writes, where,
        [&](std::string_view bytes) { result.append(bytes); }, options);
    return result;
}

} // namespace platform
