/*
 * Opens an .xlsx package, answers cell reads and collects cell writes in memory until a save
 * merges them into a new package. Opening reads the manifest, shared strings and styles; a sheet's
 * cells are parsed when the sheet is first asked for, and its tables when a value is first typed
 * or written there. A write is checked, converted as if typed, given a style and then recorded
 * beside the parsed cells, where later reads find it first. The sheet names, manifest entries and
 * sheet objects share one index. Saving streams the sheet parts through the merge and then settles
 * the parts that depend on them.
 */
#include "platform/workbook/XlsxWorkbook.h"

#include "platform/os/FileCopy.h"
#include "platform/workbook/CalcChain.h"
#include "platform/workbook/TypedNumber.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <locale.h>
#include <set>

#include <unistd.h>

namespace platform {

namespace {

std::string inQuotes(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// The format that a General cell takes for a date or time typed into it.
std::string_view formatOf(TypedDate::Shape shape)
{
    switch (shape) {
    case TypedDate::Shape::Date:
        return dateFormat;
    case TypedDate::Shape::DateTime:
        return dateTimeFormat;
    case TypedDate::Shape::Time:
        return timeFormat;
    }
    // Reached for a shape that none of the cases above names; without it such a value would run
    // off the end of the function.
    return dateFormat;
}

// A legacy binary workbook (.xls) is an OLE2 compound file: it starts with D0 CF 11 E0 A1 B1 1A E1.
constexpr unsigned char compoundFileSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Looks at the file before the package reader does, so that a missing, unopenable or legacy
// workbook gets a message that says so.
void checkReadableWorkbook(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        throw WorkbookError("The workbook " + inQuotes(file.string()) + " does not exist");
    int fd = -1;
    try {
        fd = openRegularFile(file);
    } catch (const FileError& reason) {
        throw WorkbookError("The workbook " + inQuotes(file.string()) + " cannot be opened: " + reason.what());
    }
    unsigned char head[sizeof compoundFileSignature] = {};
    // pread reads at offset 0 without moving the file position. A failed read gives -1 and a
    // shorter file fewer than 8 bytes; neither passes for a legacy workbook below, and the package
    // reader is left to judge the file.
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    ::close(fd);
    if (got == static_cast<ssize_t>(sizeof head) && std::memcmp(head, compoundFileSignature, sizeof head) == 0)
        throw NotAWorkbookError("The file " + inQuotes(file.string()) +
                                " is a legacy .xls workbook: the workbook must be saved as .xlsx");
}

// Decodes one code point of UTF-8; a byte that starts no valid sequence stands for itself.
char32_t nextCodePoint(std::string_view text, std::size_t& at)
{
    // The caller must keep `at` below text.size(), since the lead byte is read without a check.
    const auto lead = static_cast<unsigned char>(text[at]);
    // The count of leading one bits gives the length: 0xC3 is 110 00011, so 0xC3 >> 5 is 6 and the
    // sequence has 2 bytes. A continuation byte such as 0xA9 matches no pattern and gets 0.
    const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (length <= 1 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return lead;
    }
    // The shift leaves just the payload bits of the lead byte. For "é", C3 A9, the lead gives 0xC3
    // & 0x1F = 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            // Moving on by one byte, not by the whole length, lets the bytes after a broken lead
            // be decoded on their own account.
            ++at;
            return lead;
        }
        code = (code << 6) | (next & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return code;
}

// Lower case by the Unicode tables of the C.UTF-8 locale, whatever locale the program runs in.
char32_t folded(char32_t code)
{
    // Created once, on the first call, and kept for the life of the program. Where the system
    // lacks this locale the handle is null, and letters beyond ASCII then compare exactly.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // ASCII needs no locale, so the usual sheet names take this short way.
    if (code < 0x80)
        return code >= 'A' && code <= 'Z' ? code + ('a' - 'A') : code;
    if (!unicode)
        return code;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), unicode));
}

} // namespace

bool sameSheetName(std::string_view a, std::string_view b)
{
    // Two positions are kept because a letter and its other case may differ in length: U+023A
    // takes two bytes in UTF-8 and its lower case U+2C65 takes three.
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (folded(nextCodePoint(a, i)) != folded(nextCodePoint(b, j)))
            return false;
    }
    // Both names must be used up together, or "Data" would equal "Data2".
    return i == a.size() && j == b.size();
}

std::unique_ptr<Workbook> Workbook::open(const std::filesystem::path& file)
{
    checkReadableWorkbook(file);
    return std::make_unique<XlsxWorkbook>(file);
}

// Writes the whole workbook into a staged file in the target's own directory and puts it in the
// target's place as the last step. When saveInto throws, replace is not reached. File errors are
// turned into WorkbookError here, while a WorkbookError from the merge passes through unchanged.
void Workbook::saveAs(const std::filesystem::path& target)
{
    try {
        StagedFile file(target.parent_path(), target.filename().string());
        saveInto(file);
        file.replace(target);
    } catch (const FileError& error) {
        throw WorkbookError("Cannot save the workbook " + inQuotes(target.string()) + ": " + error.what());
    }
}

// The throwing form of findSheet, which gives null for a name the workbook lacks.
const Sheet& Workbook::sheet(std::string_view name)
{
    if (const Sheet* found = findSheet(name))
        return *found;
    throw WorkbookError("The workbook " + inQuotes(path().string()) + " has no sheet " + inQuotes(name));
}

// Looks among the written cells first and then among the parsed ones, so a write hides the
// template's cell, its formula included: the result for a written cell leaves hasFormula at its
// default.
Cell XlsxSheet::cell(std::int32_t row, std::int32_t column) const
{
    if (!insideGrid(row, column))
        throw WorkbookError(m_where + ": the cell (row " + std::to_string(row) + ", column " + std::to_string(column) +
                            ") lies outside the sheet");
    Cell result;
    if (const SheetWrites::Written* written = m_writes.find(row, column)) {
        result.formatCode = m_styles.formatCode(written->style);
        switch (written->kind) {
        case CellValue::Kind::Number:
            result.kind = CellKind::Number;
            result.number = written->value.number;
            break;
        case CellValue::Kind::Text:
            result.kind = CellKind::Text;
            result.text = m_writes.text(*written);
            break;
        case CellValue::Kind::Boolean:
            result.kind = CellKind::Boolean;
            result.number = written->value.number;
            break;
        case CellValue::Kind::Empty:
            break;
        }
        return result;
    }
    // The parsed data is optional here, so a sheet not yet loaded reads as having no cells of its
    // own.
    const SheetData::Entry* entry = m_data ? m_data->find(row, column) : nullptr;
    if (!entry) {
        // A cell without an entry still has a look, which the sheet's data supplies; with no data
        // loaded, style 0 stands in.
        result.formatCode = m_styles.formatCode(m_data ? m_data->styleOfAbsentCell(row, column) : 0);
        return result;
    }
    result.kind = SheetData::kind(*entry);
    result.hasFormula = SheetData::hasFormula(*entry);
    result.formatCode = m_styles.formatCode(entry->style);
    // A formula cell takes the same way as a plain one: its kind and value come from the entry,
    // and only hasFormula tells them apart.
    switch (result.kind) {
    case CellKind::Number:
    case CellKind::Boolean:
        result.number = entry->value.number;
        break;
    case CellKind::Text:
    case CellKind::Error:
        result.text = m_data->text(*entry);
        break;
    case CellKind::Empty:
        break;
    }
    return result;
}

// Sheets are registered but not parsed here, so a missing sheet part does not stop the opening;
// loadedSheet reports it when that sheet is used.
XlsxWorkbook::XlsxWorkbook(const std::filesystem::path& file) : m_path(file), m_package(file)
{
    m_manifest = readWorkbookManifest(m_package, where());
    for (const SheetEntry& entry : m_manifest.sheets) {
        m_sheetNames.push_back(entry.name);
        const std::string sheetWhere =
            where() + ", sheet " + inQuotes(entry.name) + (entry.partName.empty() ? "" : " (" + entry.partName + ")");
        // The sheet keeps a reference to m_styles, which is still unfilled at this point.
        // Assigning the parsed styles below fills the same object, so the reference stays good;
        // m_styles must not be moved to another place.
        m_sheets.push_back(std::make_unique<XlsxSheet>(entry.name, sheetWhere, m_styles, entry.chartSheet));
    }
    if (!m_manifest.sharedStringsPart.empty())
        m_sharedStrings =
            SharedStrings::parse(piecesOf(m_manifest.sharedStringsPart), where(m_manifest.sharedStringsPart));
    if (!m_manifest.stylesPart.empty())
        m_styles = Styles::parse(m_package.read(m_manifest.stylesPart), where(m_manifest.stylesPart));
}

XmlPieces XlsxWorkbook::piecesOf(const std::string& part) const
{
    // The part's name is captured by value, so the reader does not depend on the caller's string.
    // It also captures `this`, so it must not be used after the workbook is gone.
    return {[this, part](const std::function<void(std::string_view)>& piece) { m_package.readInPieces(part, piece); },
            m_package.claimedSize(part)};
}

std::string XlsxWorkbook::where() const
{
    return "The workbook " + inQuotes(m_path.string());
}

std::string XlsxWorkbook::where(std::string_view part) const
{
    return where() + ", part " + std::string(part);
}

// Gives the first sheet whose name matches without regard to case; the index found serves
// m_manifest.sheets and m_sheets too, which the constructor fills in the same order.
std::optional<std::size_t> XlsxWorkbook::indexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < m_sheetNames.size(); ++i) {
        if (sameSheetName(m_sheetNames[i], name))
            return i;
    }
    return std::nullopt;
}

// Parses a sheet on first use and gives the parsed one from then on. The sheet is marked as loaded
// by load itself, so a parse that throws leaves it unloaded and the next call tries again.
XlsxSheet& XlsxWorkbook::loadedSheet(std::size_t index)
{
    XlsxSheet& sheet = *m_sheets[index];
    if (sheet.loaded())
        return sheet;
    const SheetEntry& entry = m_manifest.sheets[index];
    if (entry.partName.empty() || !m_package.contains(entry.partName))
        throw WorkbookError(where() + ": the part of the sheet " + inQuotes(entry.name) + " is missing");
    const std::string sheetWhere = where() + ", sheet " + inQuotes(entry.name) + " (" + entry.partName + ")";
    sheet.load(SheetData::parse(piecesOf(entry.partName), m_sharedStrings, m_manifest.date1904, sheetWhere));
    return sheet;
}

// Reads a sheet's tables once and keeps them in the sheet. The sheet is loaded first, so a missing
// part is reported before anything looks for its tables.
SheetTables& XlsxWorkbook::tablesOf(std::size_t index)
{
    XlsxSheet& sheet = loadedSheet(index);
    if (!sheet.tables()) {
        const SheetEntry& entry = m_manifest.sheets[index];
        sheet.tables() = SheetTables::read(m_package, entry.partName, where() + ", sheet " + inQuotes(entry.name));
    }
    return *sheet.tables();
}

// Finding a sheet also loads it, so this may throw for a damaged or missing part; null means just
// that no sheet has the name.
const Sheet* XlsxWorkbook::findSheet(std::string_view name)
{
    const auto index = indexOf(name);
    return index ? &loadedSheet(*index) : nullptr;
}

// Nothing reaches the package here: the value is recorded in the sheet's writes and merged in by
// saveInto. The order is check, convert, rename a table column if the cell is its header, and then
// record.
void XlsxWorkbook::setValue(std::string_view sheetName, std::int32_t row, std::int32_t column, const CellValue& value)
{
    const std::size_t index = sheetIndex(sheetName);
    if (const std::string refusal = unwritableCells(index, row, column, row, column); !refusal.empty())
        throw WorkbookError(refusal);
    XlsxSheet& sheet = loadedSheet(index);
    const SheetData& data = sheet.data();

    SheetWrites& writes = sheet.writes();
    const SheetWrites::Written* earlier = writes.find(row, column);
    // The template's formula counts when its cell is first written; after that the earlier write
    // has already hidden it and the flag is set for good.
    const SheetData::Entry* entry = earlier ? nullptr : data.find(row, column);
    if (entry && SheetData::hasFormula(*entry))
        sheet.overwroteFormula();
    // Taken before the write is recorded, because the look comes from the earlier write or,
    // failing that, from the template.
    std::uint32_t style = styleAt(sheet, row, column);
    const Typed typed = typedAt(index, row, column, value, style);
    // A format comes back when a date or time went into a General cell; otherwise the cell keeps
    // its style.
    if (!typed.format.empty())
        style = m_styles.withFormat(style, typed.format);
    const CellValue& stored = typed.stored;
    SheetTables& tables = tablesOf(index);
    if (tables.isHeaderCell(row, column))
        tables.rename(row, column, stored.text);
    // Checked before the value is recorded, so a refused number leaves the cell as it was.
    if (stored.kind == CellValue::Kind::Number)
        numberText(stored.number); // throws for a number that no cell can hold
    writes.set(row, column, stored, style);
}

// Writes a batch into one sheet. All cells are checked before any is written, so a refusal by
// unwritableCells changes nothing; a failure later, such as a number no cell can hold, leaves the
// cells before it written.
void XlsxWorkbook::setValues(std::string_view sheetName, const std::vector<CellWrite>& cells)
{
    const std::size_t index = sheetIndex(sheetName);
    for (const CellWrite& cell : cells) {
        if (const std::string refusal = unwritableCells(index, cell.row, cell.column, cell.row, cell.column);
            !refusal.empty())
            throw WorkbookError(refusal);
    }
    SheetTables& tables = tablesOf(index);
    // The whole batch is released before the first write, since setValue asks the same tables for
    // header names as it goes.
    for (const CellWrite& cell : cells)
        tables.release(cell.row, cell.column);
    try {
        for (const CellWrite& cell : cells)
            setValue(sheetName, cell.row, cell.column, cell.value);
    } catch (...) {
        tables.keepReleasedNames(); // the header cells not written keep showing their columns' names
        throw;
    }
}

// Shows what setValue would make of a value without recording it: the conversion and the style
// lookup are the same, but no column is renamed, no style is added and no write is kept.
Cell XlsxWorkbook::typedCell(std::string_view sheetName, std::int32_t row, std::int32_t column, const CellValue& value)
{
    const std::size_t index = sheetIndex(sheetName);
    XlsxSheet& sheet = loadedSheet(index);
    const std::uint32_t style = styleAt(sheet, row, column);
    const std::string& ownFormat = m_styles.formatCode(style);
    Typed typed = typedAt(index, row, column, value, style);
    Cell cell;
    // A format that the value brings with it wins over the cell's own, as it would after a write.
    cell.formatCode = typed.format.empty() ? ownFormat : std::string(typed.format);
    cell.number = typed.stored.number;
    cell.text = std::move(typed.stored.text);
    switch (typed.stored.kind) {
    case CellValue::Kind::Empty:
        break;
    case CellValue::Kind::Number:
        cell.kind = CellKind::Number;
        break;
    case CellValue::Kind::Text:
        cell.kind = CellKind::Text;
        break;
    case CellValue::Kind::Boolean:
        cell.kind = CellKind::Boolean;
        break;
    }
    return cell;
}

std::size_t XlsxWorkbook::sheetIndex(std::string_view name) const
{
    const auto index = indexOf(name);
    if (!index)
        throw WorkbookError(where() + " has no sheet " + inQuotes(name));
    return *index;
}

std::uint32_t XlsxWorkbook::styleAt(XlsxSheet& sheet, std::int32_t row, std::int32_t column) const
{
    // A written cell keeps its style; a template's cell has its own; a new one looks as the empty
    // cell looked.
    if (const SheetWrites::Written* earlier = sheet.writes().find(row, column))
        return earlier->style;
    const SheetData& data = sheet.data();
    const SheetData::Entry* entry = data.find(row, column);
    return entry ? entry->style : data.styleOfAbsentCell(row, column);
}

// Tries the readings in a fixed order, number, date, logical value, and the first that fits wins;
// text that fits none stays text. Values that are not text are stored as given.
XlsxWorkbook::Typed XlsxWorkbook::typedAs(const CellValue& value, std::string_view formatCode) const
{
    Typed typed{value, {}};
    if (value.kind != CellValue::Kind::Text)
        return typed;
    // A cell formatted as text keeps what is typed into it as text.
    const bool asTyped = !value.literal && formatCode != textFormat;
    // Comes before the other tests, so empty text empties the cell even when it is literal or the
    // cell is formatted as text.
    if (value.text.empty()) {
        typed.stored = CellValue::empty(); // assigning "" empties a cell
    } else if (const auto number = asTyped ? typedNumber(value.text) : std::nullopt) {
        typed.stored = CellValue::ofNumber(*number);
    } else if (const auto date = asTyped ? typedDate(value.text) : std::nullopt) {
        // Without a serial the stored value is still the text copied at the start, so a day the
        // date system cannot count stays as typed.
        if (const auto serial = dateSerial(*date)) {
            typed.stored = CellValue::ofNumber(*serial);
            if (formatCode == generalFormat)
                typed.format = formatOf(date->shape);
        }
    } else if (const auto logical = asTyped ? typedLogical(value.text) : std::nullopt) {
        typed.stored = CellValue::ofBoolean(*logical);
    }
    return typed;
}

XlsxWorkbook::Typed XlsxWorkbook::typedAt(std::size_t index, std::int32_t row, std::int32_t column,
                                          const CellValue& value, std::uint32_t style)
{
    // Loads the sheet and its tables if need be, which is why this cannot be const as typedAs is.
    const SheetTables& tables = tablesOf(index);
    // A table's header cell holds its column's name: text, whatever is written into it.
    if (tables.isHeaderCell(row, column))
        return {CellValue::ofLiteralText(tables.nameFor(row, column, headerText(value))), {}};
    return typedAs(value, m_styles.formatCode(style));
}

std::string XlsxWorkbook::headerText(const CellValue& value)
{
    switch (value.kind) {
    case CellValue::Kind::Text:
        return value.text;
    case CellValue::Kind::Number: {
        // As the General format shows it: at most 15 significant digits.
        char buffer[32];
        // Fifteen digits hide the tail of binary fractions: 0.1 + 0.2 is held as
        // 0.30000000000000004 and gives "0.3". The longest result, with sign, point and exponent,
        // fits well within 32 characters.
        const auto [end, error] =
            std::to_chars(buffer, buffer + sizeof buffer, value.number, std::chars_format::general, 15);
        return error == std::errc() ? std::string(buffer, end) : numberText(value.number);
    }
    case CellValue::Kind::Boolean:
        return value.number != 0 ? "TRUE" : "FALSE";
    case CellValue::Kind::Empty:
        break;
    }
    return {};
}

std::optional<double> XlsxWorkbook::dateSerial(const TypedDate& date) const
{
    // For 06:00:00 this is 21600, and 21600 / 86400 gives the serial 0.25.
    const int secondOfDay = date.hour * 3600 + date.minute * 60 + date.second;
    if (date.shape == TypedDate::Shape::Time)
        return secondOfDay / 86400.0; // the same fraction of a day in either date system
    // A day before the date system's first stays the text it was, as the spreadsheet program keeps it;
    // 1900/02/29 is serial 60 of the 1900 system.
    const bool date1904 = m_manifest.date1904;
    // Compared by year alone, so a date in 1904 itself goes on to toSerial in a 1904 workbook,
    // while one in 1903 gets no serial there but does in a 1900 workbook.
    if (date.year < (date1904 ? 1904 : 1900))
        return std::nullopt;
    return excel_date::toSerial(date.year, date.month, date.day, date1904, secondOfDay);
}

std::string XlsxWorkbook::unwritableCells(std::string_view sheetName, std::int32_t firstRow, std::int32_t firstColumn,
                                          std::int32_t lastRow, std::int32_t lastColumn)
{
    const auto index = indexOf(sheetName);
    if (!index)
        return where() + " has no sheet " + inQuotes(sheetName);
    return unwritableCells(*index, firstRow, firstColumn, lastRow, lastColumn);
}

// Gives the reason why the rectangle cannot be written, or an empty string when it can. The checks
// run from the sheet as a whole to its cells, and the first reason found is the one returned.
std::string XlsxWorkbook::unwritableCells(std::size_t index, std::int32_t firstRow, std::int32_t firstColumn,
                                          std::int32_t lastRow, std::int32_t lastColumn)
{
    const auto sheet = [&] { return where() + ", sheet " + inQuotes(m_sheetNames[index]); };
    if (loadedSheet(index).isChartSheet())
        return where() + ": the sheet " + inQuotes(m_sheetNames[index]) +
               " is a chart sheet, which holds no cells to write into";
    // Two opposite corners are enough: when both lie inside the grid, so does everything between
    // them.
    for (const auto& [row, column] : {std::pair{firstRow, firstColumn}, std::pair{lastRow, lastColumn}}) {
        if (!insideGrid(row, column))
            return sheet() + ": the cell (row " + std::to_string(row) + ", column " + std::to_string(column) +
                   ") lies outside the sheet";
    }
    const SheetData& data = loadedSheet(index).data();
    // The save merges written cells into the part in one ordered pass.
    if (!data.outOfOrder().empty())
        return sheet() + ": " + data.outOfOrder() + ", so cells cannot be written into it";
    // As in the spreadsheet program, a part of an array cannot be changed on its own.
    const auto array = data.arrayFormulaIn(firstRow, firstColumn, lastRow, lastColumn);
    if (array)
        return sheet() + ": the cell " + cellReference(array->row, array->column) +
               " is part of the array formula over " + array->range + ", which cannot be changed in part";
    return {};
}

// Builds the new package from three sets: parts replaced from memory, sheet parts rewritten into
// files, and parts dropped. Sheets come first, because the formulas they lose decide what happens
// to the calculation chain.
void XlsxWorkbook::saveInto(StagedFile& file)
{
    std::map<std::string, std::string> replaced;
    std::map<std::string, PartFile> files;
    std::set<std::string> dropped;
    std::map<std::string, std::vector<CellPosition>> formulasRemoved; // by sheetId

    // Every sheet goes through the merge, written or not: formula cells lose their cached results.
    // A sheet that comes out as it was is copied as stored.
    for (std::size_t index = 0; index < m_sheets.size(); ++index) {
        const SheetEntry& entry = m_manifest.sheets[index];
        XlsxSheet& sheet = *m_sheets[index];
        if (entry.partName.empty() || !m_package.contains(entry.partName)) {
            // A sheet without a part has nothing to merge and is passed over, but writes recorded
            // for it must not be lost silently.
            if (!sheet.writes().empty())
                throw WorkbookError(where() + ": the part of the sheet " + inQuotes(entry.name) + " is missing");
            continue;
        }
        const std::string name = m_package.storedName(entry.partName);
        // Two sheet entries may name the same part; once a rewritten one is held, it is not merged
        // again.
        if (files.count(name))
            continue;
        const std::string sheetWhere = where() + ", sheet " + inQuotes(entry.name) + " (" + entry.partName + ")";
        SheetEditOptions options;
        // A sheet that was not parsed is taken to have cells, since nothing here has looked.
        options.templateHasCells = !sheet.loaded() || sheet.data().lastRow() > 0;
        options.overwritesFormulas = sheet.overwritesFormulas();
        PartFile file;
        // The merged bytes go straight into a part file, so a large sheet need not be held in
        // memory as one string.
        SheetEdit edit = editSheet(
            piecesOf(entry.partName), sheet.writes(), sheetWhere, [&](std::string_view bytes) { file.append(bytes); },
            options);
        if (edit.changed)
            files.emplace(name, std::move(file));
        // Recorded under the sheet's id, even when no formula went, and appended to, so entries
        // that share an id add up. The empty lists are why the test further down looks inside
        // them.
        auto& removed = formulasRemoved[entry.sheetId];
        removed.insert(removed.end(), edit.formulasRemoved.begin(), edit.formulasRemoved.end());
    }

    for (const auto& sheet : m_sheets) {
        // Tables that were not read cannot have been changed, so their parts are left alone.
        if (sheet->tables())
            sheet->tables()->savedParts(m_package, replaced);
    }

    const std::string& workbookPart = m_manifest.workbookPart;
    // Done on each save: formula cells have lost their cached results, so the program that opens
    // the file must calculate them afresh.
    replaced[m_package.storedName(workbookPart)] =
        withFullCalcOnLoad(m_package.read(workbookPart), where(workbookPart));
    if (m_styles.edited())
        replaced[m_package.storedName(m_manifest.stylesPart)] =
            m_styles.saved(m_package.read(m_manifest.stylesPart), where(m_manifest.stylesPart));

    const std::string& calcChainPart = m_manifest.calcChainPart;
    const bool anyFormulaRemoved = std::any_of(formulasRemoved.begin(), formulasRemoved.end(),
                                               [](const auto& sheet) { return !sheet.second.empty(); });
    // The chain needs work when a formula cell has gone, since it would otherwise still list that
    // cell.
    if (anyFormulaRemoved && !calcChainPart.empty() && m_package.contains(calcChainPart)) {
        // An empty result means that no cell is left in the chain, which leads to the removal
        // below.
        auto chain = withoutCalcChainCells(m_package.read(calcChainPart), formulasRemoved, where(calcChainPart));
        if (chain) {
            replaced[m_package.storedName(calcChainPart)] = std::move(*chain);
        } else {
            // An empty chain is not allowed: the part goes, with its relationship and content type.
            dropped.insert(m_package.storedName(calcChainPart));
            const std::string relationships = relationshipsPartOf(workbookPart);
            replaced[m_package.storedName(relationships)] =
                withoutRelationshipTo(m_package.read(relationships), workbookPart, calcChainPart, where(relationships));
            const std::string contentTypes = "[Content_Types].xml";
            if (m_package.contains(contentTypes))
                replaced[m_package.storedName(contentTypes)] =
                    withoutContentTypeOverride(m_package.read(contentTypes), calcChainPart, where(contentTypes));
        }
    }

    m_package.writeTo(file.descriptor(), replaced, dropped, files);
}

} // namespace platform
