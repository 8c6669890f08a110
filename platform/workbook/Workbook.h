#pragma once
// Office Open XML workbooks (.xlsx, .xlsm): the stand-in for a spreadsheet program's automation.
// Reading gives each cell's kind, value and number format code; writing sets cell values and
// saves under a new name, every part that was not edited kept byte for byte.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class StagedFile;

// Every failure of the workbook layer; the message names the file and what is wrong with it.
class WorkbookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A cell holds a text longer than a cell of the spreadsheet program can (32,767 characters); the
// message names the workbook, the sheet and the cell.
class CellTextTooLongError : public WorkbookError {
public:
    using WorkbookError::WorkbookError;
};

// The file is no Office Open XML workbook at all (not a zip package, a legacy .xls, a binary .xlsb,
// a package without a workbook): it must be saved as .xlsx.
class NotAWorkbookError : public WorkbookError {
public:
    using WorkbookError::WorkbookError;
};

enum class CellKind { Empty, Number, Text, Boolean, Error };

// One cell as the spreadsheet program shows it to automation: a formula gives its cached result.
struct Cell {
    CellKind kind = CellKind::Empty;
    double number = 0;      // Number; Boolean as 1 or 0
    std::string text;       // Text (rich runs joined); Error as its code, e.g. "#DIV/0!"
    std::string formatCode; // the number format code, "General" when none is set
    bool hasFormula = false;

    bool isEmpty() const { return kind == CellKind::Empty; }
};

// A value to write: a number, a text or a logical value. Text that the spreadsheet program would take
// as a number, a date, a time or a logical value when typed is stored as one (see Workbook::setValue).
struct CellValue {
    enum class Kind { Empty, Number, Text, Boolean } kind = Kind::Empty;
    double number = 0; // Number; Boolean as 1 or 0
    std::string text;
    bool literal = false; // a Text stays text even where it would be typed as a number
    static CellValue empty() { return {}; }
    static CellValue ofNumber(double n) { return {Kind::Number, n, {}}; }
    static CellValue ofText(std::string t) { return {Kind::Text, 0, std::move(t)}; }
    static CellValue ofBoolean(bool b) { return {Kind::Boolean, b ? 1.0 : 0.0, {}}; }
    // A text kept as text, as a cell formatted as text keeps "007" or "1.50".
    static CellValue ofLiteralText(std::string t) { return {Kind::Text, 0, std::move(t), true}; }
};

// Row and column numbers are 1-based: A1 is (row 1, column 1). Columns run to 16384 (XFD),
// rows to 1048576; a position outside that throws WorkbookError.
class Sheet {
public:
    virtual ~Sheet() = default;
    virtual const std::string& name() const = 0;
    // A chart sheet shows one chart and holds no cells: nothing can be written into it.
    virtual bool isChartSheet() const { return false; }
    virtual Cell cell(std::int32_t row, std::int32_t column) const = 0;
    // The used range: the last row and column that hold a cell (0 when the sheet is empty).
    virtual std::int32_t lastRow() const = 0;
    virtual std::int32_t lastColumn() const = 0;
};

class Workbook {
public:
    // Opens a workbook. Throws WorkbookError for a missing or unreadable file, a file that is not a
    // zip package (a legacy .xls among them: the message says to save it as .xlsx), a missing or
    // broken part.
    static std::unique_ptr<Workbook> open(const std::filesystem::path& file);
    virtual ~Workbook() = default;

    virtual const std::filesystem::path& path() const = 0;
    virtual const std::vector<std::string>& sheetNames() const = 0; // in workbook order
    virtual bool date1904() const = 0;

    // A sheet by name, matched without regard to case; nullptr when there is none. The sheet's
    // data is read on first use; a sheet part that is not well-formed throws WorkbookError.
    virtual const Sheet* findSheet(std::string_view name) = 0;
    // As findSheet, but a missing sheet throws WorkbookError naming it.
    const Sheet& sheet(std::string_view name);

    // Sets one cell; a later cell() read gives what was written. Text that would be typed as a
    // number (trimmed: optional sign, digits, one optional decimal point, optional exponent) is
    // written as that number; a date or date and time in the library's fixed forms ("yyyy/mm/dd",
    // "yyyy/mm/dd HH:mm:ss") as its serial in the workbook's date system; a time ("HH:mm:ss",
    // "HH:mm") as its fraction of a day; "True" or "False" (in any case) as a logical value; all
    // unless the value is literal or the cell is formatted as text ("@"). A date or time keeps the
    // cell's style; a cell in the General format takes a date or time format. An empty value clears the cell's value
    // and keeps its style. A chart sheet takes no values.
    virtual void setValue(std::string_view sheetName, std::int32_t row, std::int32_t column,
                          const CellValue& value) = 0;
    struct CellWrite {
        std::int32_t row;
        std::int32_t column;
        CellValue value;
    };
    // Sets the cells in order as setValue does, except that the header cells of a table among them
    // name their columns against the header as it stands once all of them are written: a name that
    // one of them overwrites stands in the way of none, and an earlier cell keeps a name that a later
    // one also takes. Nothing is written when setValue would refuse any of the cells.
    virtual void setValues(std::string_view sheetName, const std::vector<CellWrite>& cells) = 0;
    // The cell that setValue would make of `value`, as a later cell() read would give it, without
    // writing it.
    virtual Cell typedCell(std::string_view sheetName, std::int32_t row, std::int32_t column,
                           const CellValue& value) = 0;
    // Whether setValue would refuse a cell of the rectangle from (firstRow, firstColumn) to (lastRow,
    // lastColumn), whatever the value: the message that names the first such cell (one outside the
    // sheet, or a part of an array formula) or why no cell of the sheet can be written (a chart
    // sheet, rows or cells out of order in its part), or empty when every cell of it can be written.
    virtual std::string unwritableCells(std::string_view sheetName, std::int32_t firstRow, std::int32_t firstColumn,
                                        std::int32_t lastRow, std::int32_t lastColumn) = 0;
    // Writes the workbook into `file`, which its caller then names: the written cells merged into
    // their sheets, every formula cell without its cached result and set to recalculate on open, and
    // every other part copied byte for byte. The workbook stays open on its original file.
    virtual void saveInto(StagedFile& file) = 0;
    // saveInto a staged file beside `target`, which then takes the name `target` in one step,
    // replacing a file of that name.
    void saveAs(const std::filesystem::path& target);
};

// Serial dates: days since 1899-12-30 (or since 1904-01-01 in the 1904 date system), the time of
// day as the fraction. The one place where a day count meets the calendar.
namespace excel_date {
// Serial 60 is 1900-02-29, a day that never was; the 1900 system keeps it so that later serials
// match. Converting civil dates: serials below 61 are one day off from the proleptic calendar.
// `secondOfDay` adds a time of day. Throws WorkbookError for a day the calendar lacks.
double toSerial(int year, int month, int day, bool date1904 = false, double secondOfDay = 0);
struct CivilDateTime {
    int year, month, day, hour, minute, second;
};
// Whole seconds, rounded to the nearest second as the spreadsheet program shows them. Throws
// WorkbookError for a number that is no serial (not finite, or beyond some 27,000 years).
CivilDateTime fromSerial(double serial, bool date1904 = false);
// The automation's Date: days since 1899-12-30 on the calendar as it is, without the 1900 system's
// extra day, so serials 1..60 lie a day earlier than in a sheet; a negative serial's fraction is a
// time forward from its day (-1.25 is 1899-12-29 06:00). Rounded and bounded as fromSerial.
CivilDateTime fromAutomationSerial(double serial);
} // namespace excel_date

} // namespace platform
