// Whole workbooks made by openpyxl, LibreOffice and Excel, read through Workbook.
#include "platform/workbook/Workbook.h"
#include "platform/workbook/ZipPackage.h"

#include "case_name.h"
#include "workbook_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace platform;
using namespace workbook_test;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Only a name that starts with "excel:" goes to the Excel-made folder: rfind with position 0 can
// match nowhere but at the start. The prefix is six characters, so "excel:format01.xlsx" becomes
// excelMade("format01.xlsx"), and any other name goes to fixture() unchanged.
std::filesystem::path anyFixture(const std::string& name)
{
    return name.rfind("excel:", 0) == 0 ? excelMade(name.substr(6)) : fixture(name);
}

// One cell of one workbook and what reading it must give. The test compares every expected field
// whatever the kind, so a row must also fill in those that don't apply: 0 as the number of a text,
// "" as the text of a number.
struct ReadCase {
    const char* name;
    const char* file; // "excel:" for the Excel-made ones
    const char* sheet;
    // Both count from 1, so 2, 1 is the cell A2.
    int row, column;
    CellKind kind;
    // The raw value of the cell, before any format is applied. A date is a count of days with the
    // time as its fraction: 45356.2549537037 is 5 March 2024, and 0.2549537037 of a day is 22,028
    // seconds, 06:07:08. Booleans are expected as 1 or 0, errors and texts as 0.
    double number;
    // Holds the code for an error cell, such as #DIV/0!, as well as the content of a text cell.
    const char* text;
    const char* format;
    // Independent of the kind: a formula saved without a result is expected as Empty with true
    // here, one with a cached result as the kind of that result. In the array formula's range the
    // first cell expects true and the cell below it, which just receives a value, expects false.
    bool formula;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase. Without it a failing case would be printed as a dump of the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

// Serials are expected as stored, not converted between date systems. In the 1904 workbooks 43894
// stands for the same day as 45356 elsewhere, because the two systems lie 1,462 days apart: 43894
// + 1462 = 45356. Serial 61 is 1 March 1900; 60 is the 29 February 1900 that the 1900 system
// counts although that year had none. Format codes are compared as text, so LibreOffice's
// backslash before the blank has to stay in its date and time format.
const ReadCase readCases[] = {
    // openpyxl: inline strings, every value kind, built-in and custom formats
    {"an inline string", "openpyxl_types.xlsx", "Values", 1, 1, CellKind::Text, 0, "Label", "General", false},
    {"a whole number", "openpyxl_types.xlsx", "Values", 1, 2, CellKind::Number, 42, "", "General", false},
    {"a small negative number", "openpyxl_types.xlsx", "Values", 1, 4, CellKind::Number, -0.000123, "", "General",
     false},
    {"true", "openpyxl_types.xlsx", "Values", 2, 1, CellKind::Boolean, 1, "", "General", false},
    {"false", "openpyxl_types.xlsx", "Values", 2, 2, CellKind::Boolean, 0, "", "General", false},
    {"an error value", "openpyxl_types.xlsx", "Values", 2, 3, CellKind::Error, 0, "#DIV/0!", "General", false},
    {"a formula never calculated", "openpyxl_types.xlsx", "Values", 3, 1, CellKind::Empty, 0, "", "General", true},
    {"blanks around a text stay", "openpyxl_types.xlsx", "Values", 4, 2, CellKind::Text, 0, "  spaced  ", "General",
     false},
    {"a line break in a text", "openpyxl_types.xlsx", "Values", 4, 3, CellKind::Text, 0, "line one\nline two",
     "General", false},
    {"a cell in a missing row", "openpyxl_types.xlsx", "Values", 5, 1, CellKind::Empty, 0, "", "General", false},
    {"built-in 2", "openpyxl_types.xlsx", "Formats", 2, 1, CellKind::Number, 1234.5, "", "0.00", false},
    {"built-in 9", "openpyxl_types.xlsx", "Formats", 3, 1, CellKind::Number, 0.25, "", "0%", false},
    {"built-in 14 is the short date", "openpyxl_types.xlsx", "Formats", 4, 1, CellKind::Number, 45356, "", "m/d/yyyy",
     false},
    {"built-in 21", "openpyxl_types.xlsx", "Formats", 5, 1, CellKind::Number, 0.5732638888888889, "", "h:mm:ss", false},
    {"built-in 22", "openpyxl_types.xlsx", "Formats", 6, 1, CellKind::Number, 45356.2549537037, "", "m/d/yyyy h:mm",
     false},
    {"a custom date", "openpyxl_types.xlsx", "Formats", 7, 1, CellKind::Number, 45356, "", "yyyy/mm/dd", false},
    {"a custom date and time", "openpyxl_types.xlsx", "Formats", 8, 1, CellKind::Number, 45356.2549537037, "",
     "yyyy/mm/dd hh:mm:ss", false},
    {"a custom number", "openpyxl_types.xlsx", "Formats", 9, 1, CellKind::Number, 1234.5678, "", "#,##0.000", false},
    {"built-in 49 text", "openpyxl_types.xlsx", "Formats", 10, 1, CellKind::Text, 0, "text", "@", false},
    {"a sheet name beyond ASCII", "openpyxl_types.xlsx", "Ärger", 1, 1, CellKind::Text, 0, "ä", "General", false},
    {"a 1904 date and time", "openpyxl_1904.xlsx", "Dates", 2, 1, CellKind::Number, 43894.5, "", "yyyy/mm/dd hh:mm:ss",
     false},
    // LibreOffice: shared strings, cached formula results, its own format codes
    {"a date", "libreoffice_mixed.xlsx", "Dates", 1, 1, CellKind::Number, 45356, "", "yyyy/mm/dd", false},
    {"a time", "libreoffice_mixed.xlsx", "Dates", 1, 2, CellKind::Number, 0.573263888888889, "", "hh:mm:ss", false},
    {"a date and time", "libreoffice_mixed.xlsx", "Dates", 1, 3, CellKind::Number, 45356.2549537037, "",
     "yyyy/mm/dd\\ hh:mm:ss", false},
    {"a grouped number", "libreoffice_mixed.xlsx", "Dates", 1, 4, CellKind::Number, 1234.5, "", "#,##0.00", false},
    {"the first day after the day that never was", "libreoffice_mixed.xlsx", "Dates", 2, 1, CellKind::Number, 61, "",
     "yyyy/mm/dd", false},
    {"a formula's cached number", "libreoffice_mixed.xlsx", "Formulas", 1, 2, CellKind::Number, 42, "", "General",
     true},
    {"a formula's cached text", "libreoffice_mixed.xlsx", "Formulas", 1, 3, CellKind::Text, 0, "x21", "General", true},
    {"a formula's cached error", "libreoffice_mixed.xlsx", "Formulas", 1, 4, CellKind::Error, 0, "#DIV/0!", "General",
     true},
    {"LibreOffice writes a boolean as a number", "libreoffice_mixed.xlsx", "Formulas", 2, 1, CellKind::Number, 1, "",
     "General", false},
    {"a rich shared string", "libreoffice_mixed.xlsx", "Formulas", 2, 2, CellKind::Text, 0, "plain bold end", "General",
     false},
    {"a shared string used twice", "libreoffice_mixed.xlsx", "Formulas", 2, 4, CellKind::Text, 0, "shared", "General",
     false},
    {"a LibreOffice 1904 date", "libreoffice_1904.xlsx", "Dates", 1, 2, CellKind::Number, 43894, "", "yyyy/mm/dd",
     false},
    // Excel itself
    {"an Excel date with built-in 14", "excel:date_1904_01.xlsx", "Sheet1", 6, 1, CellKind::Number, 1000000, "",
     "m/d/yyyy", false},
    {"an Excel shared string", "excel:format01.xlsx", "Sheet3", 3, 2, CellKind::Text, 0, "Bar", "General", false},
    {"an Excel number on a third sheet", "excel:format01.xlsx", "Sheet3", 4, 3, CellKind::Number, 234, "", "General",
     false},
    {"an Excel rich string", "excel:rich_string01.xlsx", "Sheet1", 3, 1, CellKind::Text, 0, "abcdefg", "General",
     false},
    {"an escaped control character", "excel:shared_strings01.xlsx", "Sheet1", 2, 1, CellKind::Text, 0, "\x01",
     "General", false},
    {"a tab kept by xml:space", "excel:shared_strings01.xlsx", "Sheet1", 10, 1, CellKind::Text, 0, "\t", "General",
     false},
    {"a shared string after a gap in the rows", "excel:shared_strings01.xlsx", "Sheet1", 36, 1, CellKind::Text, 0, "#",
     "General", false},
    {"an Excel true", "excel:types02.xlsx", "Sheet1", 1, 1, CellKind::Boolean, 1, "", "General", false},
    {"an Excel false", "excel:types02.xlsx", "Sheet1", 2, 1, CellKind::Boolean, 0, "", "General", false},
    {"an array formula's cached result", "excel:array_formula01.xlsx", "Sheet1", 1, 1, CellKind::Number, 0, "",
     "General", true},
    {"a cell the array formula fills", "excel:array_formula01.xlsx", "Sheet1", 2, 1, CellKind::Number, 0, "", "General",
     false},
    {"a macro workbook's cell", "excel:macro01.xlsm", "Sheet1", 1, 1, CellKind::Number, 123, "", "General", false},
    {"a cell under a chart", "excel:chart_bar01.xlsx", "Sheet1", 5, 3, CellKind::Number, 15, "", "General", false},
};

class ProducedWorkbook : public testing::TestWithParam<ReadCase> {};

// Each row opens its workbook afresh, so no case depends on what another has read.
TEST_P(ProducedWorkbook, ReadsTheCellAsItsProducerWroteIt)
{
    const ReadCase& c = GetParam();
    const auto workbook = Workbook::open(anyFixture(c.file));
    const Cell cell = workbook->sheet(c.sheet).cell(c.row, c.column);
    EXPECT_EQ(cell.kind, c.kind);
    // Compared exactly, without a tolerance. The literals in the table have to parse to the same
    // double as the digits in the file, so don't round them when editing a row.
    EXPECT_EQ(cell.number, c.number);
    EXPECT_EQ(cell.text, c.text);
    EXPECT_EQ(cell.formatCode, c.format);
    EXPECT_EQ(cell.hasFormula, c.formula);
}

// Makes one test of each table row; a new row needs no further code. googletest demands unique
// test names within a suite, so the names caseName produces must not collide.
INSTANTIATE_TEST_SUITE_P(Table, ProducedWorkbook, testing::ValuesIn(readCases), caseName<ReadCase>);

// None of the three lists is in alphabetical order, so a reader that sorted the names, or kept
// them in a sorted map, would fail on each. The empty sheets must be listed too.
TEST(WorkbookRead, SheetNamesComeInWorkbookOrder)
{
    EXPECT_THAT(Workbook::open(fixture("openpyxl_types.xlsx"))->sheetNames(),
                ElementsAre("Values", "Formats", "Empty", "Ärger"));
    EXPECT_THAT(Workbook::open(excelMade("format01.xlsx"))->sheetNames(),
                ElementsAre("Sheet1", "Data Sheet", "Sheet3"));
    EXPECT_THAT(Workbook::open(fixture("libreoffice_mixed.xlsx"))->sheetNames(),
                ElementsAre("Dates", "Formulas", "Empty"));
}

// The lookup ignores case, but the sheet found reports its name as the workbook spells it, not as
// the caller typed it.
TEST(WorkbookRead, ASheetIsFoundWithoutRegardToCase)
{
    const auto workbook = Workbook::open(fixture("openpyxl_types.xlsx"));
    for (const char* name : {"values", "VALUES", "vAlUeS"}) {
        const Sheet* sheet = workbook->findSheet(name);
        // ASSERT, not EXPECT: the next line dereferences the pointer, so the test has to stop here
        // when it is null.
        ASSERT_NE(sheet, nullptr) << name;
        EXPECT_EQ(sheet->name(), "Values");
    }
    // Both spellings begin with the same capital Ä and differ in the ASCII letters after it. The
    // check is that a name with a multi-byte UTF-8 character still matches when the rest differs
    // in case.
    const Sheet* umlaut = workbook->findSheet("ÄRGER");
    ASSERT_NE(umlaut, nullptr);
    EXPECT_EQ(umlaut->name(), "Ärger");
    // The whole name has to match. A mere beginning of a name finds nothing, and a trailing blank
    // is not trimmed; in both cases findSheet answers with null instead of throwing.
    EXPECT_EQ(workbook->findSheet("Value"), nullptr);
    EXPECT_EQ(workbook->findSheet("Values "), nullptr);
}

// sheet() is the strict counterpart of findSheet(): an unknown name is an exception here, not a
// null pointer.
TEST(WorkbookRead, AMissingSheetThrowsNamingIt)
{
    const auto workbook = Workbook::open(fixture("openpyxl_types.xlsx"));
    try {
        workbook->sheet("Nowhere");
        // Reached only if sheet() returned. An exception of another type is not caught below and
        // fails the test through googletest itself.
        FAIL() << "no exception";
    } catch (const WorkbookError& error) {
        // The quotes belong to the expected text, so the message has to set the sheet name off
        // from the words around it.
        EXPECT_THAT(error.what(), HasSubstr("\"Nowhere\""));
        EXPECT_THAT(error.what(), HasSubstr("openpyxl_types.xlsx"));
    }
}

TEST(WorkbookRead, TheDateSystemIsTheWorkbooks)
{
    EXPECT_TRUE(Workbook::open(fixture("openpyxl_1904.xlsx"))->date1904());
    EXPECT_TRUE(Workbook::open(fixture("libreoffice_1904.xlsx"))->date1904());
    // The attribute is present here but says false, so its value has to be read; finding it is not
    // enough.
    EXPECT_FALSE(Workbook::open(fixture("libreoffice_mixed.xlsx"))->date1904()); // date1904="false"
    // Despite its name this workbook uses the 1900 system, so the expected answer is false.
    EXPECT_FALSE(Workbook::open(excelMade("date_1904_01.xlsx"))->date1904());
}

// Rows and columns count from 1, so 0 as the last row or column means there is none, and a loop
// from 1 to lastRow() does not run. Asking for a cell is still allowed and gives an empty one with
// the General format.
TEST(WorkbookRead, AnEmptySheetHasNoUsedRangeAndEmptyCells)
{
    const auto workbook = Workbook::open(fixture("openpyxl_types.xlsx"));
    const Sheet& empty = workbook->sheet("Empty");
    EXPECT_EQ(empty.lastRow(), 0);
    EXPECT_EQ(empty.lastColumn(), 0);
    const Cell cell = empty.cell(1, 1);
    EXPECT_EQ(cell.kind, CellKind::Empty);
    EXPECT_EQ(cell.formatCode, "General");
}

// The range ends at the highest row and column in use, not at a count of the rows present: the
// read table above treats row 5 of this sheet as missing, yet the last row is 6.
TEST(WorkbookRead, TheUsedRangeEndsAtTheLastCell)
{
    const auto workbook = Workbook::open(fixture("openpyxl_types.xlsx"));
    EXPECT_EQ(workbook->sheet("Values").lastRow(), 6);
    EXPECT_EQ(workbook->sheet("Values").lastColumn(), 4);
}

// The grid has 1,048,576 rows (2 to the 20th) and 16,384 columns (2 to the 14th), both counted
// from 1. The pairs step just outside each of the four edges, and the last one is negative in
// both.
TEST(WorkbookRead, ACellOutsideTheGridThrows)
{
    const auto workbook = Workbook::open(fixture("openpyxl_types.xlsx"));
    const Sheet& sheet = workbook->sheet("Values");
    // The first element is spelled out as std::pair so that the list has an element type; the
    // plain braces after it could not be deduced on their own.
    for (const auto& [row, column] : {std::pair{0, 1}, {1, 0}, {1048577, 1}, {1, 16385}, {-1, -1}})
        EXPECT_THROW(sheet.cell(row, column), WorkbookError) << row << "," << column;
    // The bottom right corner itself is still inside. It lies far beyond the used range of the
    // sheet, so the bound that counts is the grid, not the last cell.
    EXPECT_NO_THROW(sheet.cell(1048576, 16384));
}

// The counterpart to the empty sheet, where an empty cell reports General: D9 has to report the
// percent format its column carries, so the lookup may not stop at the missing cell.
TEST(WorkbookRead, AnEmptyCellInAFormattedColumnShowsTheColumnsFormat)
{
    const auto workbook = Workbook::open(fixture("openpyxl_template.xlsx"));
    EXPECT_EQ(workbook->sheet("Report").cell(9, 4).formatCode, "0.0%");
}

// ---- files that are not workbooks, or broken ones

struct OpenFailure {
    const char* name;
    // Gets a path in a new, empty folder at which nothing exists yet, and leaves there whatever
    // the case is about: nothing at all, a folder, a pipe or a file. It is a std::function because
    // each lambda in the table has a type of its own.
    std::function<void(const std::filesystem::path&)> make;
    // A part of the expected message, not the whole. The test looks for the file's name
    // separately, so it isn't repeated here.
    const char* message;
};

void PrintTo(const OpenFailure& c, std::ostream* out)
{
    *out << c.name;
}

std::string sheetsPart(const std::string& sheetData)
{
    return worksheet(sheetData);
}

// Roughly in the order in which opening can fail: what the path leads to, then whether it is a
// zip, then the parts inside. The pipe needs its check before the file is opened: opening a pipe
// for reading normally waits for a writer, and none ever comes, so a reader that opened first
// would hang the test.
const OpenFailure openFailures[] = {
    {"a missing file", [](const auto&) {}, "does not exist"},
    {"a folder", [](const auto& file) { std::filesystem::create_directory(file); }, "is not a file"},
    {"a named pipe", [](const auto& file) { ::mkfifo(file.c_str(), 0600); }, "is not a file"},
    {"a text file", [](const auto& file) { writeFile(file, "just some text\n"); },
     "is not an .xlsx workbook: it must be saved as .xlsx"},
    {"an empty file", [](const auto& file) { writeFile(file, ""); },
     "is not an .xlsx workbook: it must be saved as .xlsx"},
    {"a legacy xls workbook",
     [](const auto& file) {
         // 8 + 504 makes a file of 512 bytes with no zip structure in it. It has to get the same
         // advice as the text file.
         writeFile(file, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0'));
     },
     "must be saved as .xlsx"},
    {"a zip without a workbook part",
     [](const auto& file) {
         // A well-formed zip, so the failure has to come from the search for the workbook part and
         // not from opening the archive.
         writeZip(file, {{"content.xml", "<office/>"}});
     },
     "no workbook part (xl/workbook.xml): it is not an .xlsx workbook; the workbook must be saved as .xlsx"},
    {"a binary workbook",
     [](const auto& file) {
         // Starts from a complete package and then changes one thing, so the message can only be
         // due to that. The indexes used here and below follow the order in which package() lists
         // its entries.
         auto entries = package({.sheets = {{"Sheet1", sheetsPart("")}}});
         // Entry 1 is _rels/.rels, which names the main part. It now points to xl/workbook.bin
         // while xl/workbook.xml is still in the package, so a reader that went by the usual name
         // instead of the relationship would open the file and fail this case.
         entries[1].data = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                           R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/)"
                           R"(relationships/officeDocument" Target="xl/workbook.bin"/></Relationships>)";
         // The length is given because the last of the three bytes is zero; a string made from the
         // bare literal would end before it, with two bytes.
         entries.push_back({"xl/workbook.bin", std::string("\x83\x01\x00", 3)});
         writeZip(file, entries);
     },
     "is a binary (.xlsb) workbook: the workbook must be saved as .xlsx"},
    {"a workbook part that is not well formed",
     [](const auto& file) {
         auto entries = package({.sheets = {{"Sheet1", sheetsPart("")}}});
         // Entry 2 is xl/workbook.xml. Its sheets element is never closed, so the closing workbook
         // tag doesn't match.
         entries[2].data = "<workbook><sheets></workbook>";
         writeZip(file, entries);
     },
     "xl/workbook.xml is not well-formed XML"},
    {"shared strings that are listed but missing",
     [](const auto& file) {
         auto entries = package({.sheets = {{"Sheet1", sheetsPart("")}}, .sharedStrings = "<sst/>"});
         // Takes the shared strings out again. They are the last entry because no calculation
         // chain was asked for, while the content types and the workbook's relationships go on
         // listing them.
         entries.pop_back();
         writeZip(file, entries);
     },
     "has no part xl/sharedStrings.xml"},
    {"shared strings that are not well formed",
     [](const auto& file) {
         // The sheet has no cell that uses a shared string, and the test reads no sheet, so
         // opening alone has to parse this part.
         writeZip(file, package({.sheets = {{"Sheet1", sheetsPart("")}}, .sharedStrings = "<sst><si>"}));
     },
     "xl/sharedStrings.xml is not well-formed XML"},
};

class BrokenWorkbook : public testing::TestWithParam<OpenFailure> {};

// The exception has to come from Workbook::open itself, since nothing is read from the workbook
// afterwards. The message must name the file so that a user with several workbooks knows which one
// is meant.
TEST_P(BrokenWorkbook, FailsToOpenWithAMessageNamingTheFile)
{
    // Removes the folder and what the case left in it when the test ends, also after a failure.
    QTemporaryDir folder;
    const auto file = inside(folder, "Broken Form.xlsx");
    GetParam().make(file);
    try {
        Workbook::open(file);
        FAIL() << "no exception";
    } catch (const WorkbookError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Broken Form.xlsx"));
        EXPECT_THAT(error.what(), HasSubstr(GetParam().message));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenWorkbook, testing::ValuesIn(openFailures), caseName<OpenFailure>);

// Opening reads the list of sheets but must not parse them, so one damaged sheet doesn't keep the
// others from being read. Three of the four sheets are broken, each in its own way: a v element
// that is never closed, a reference whose @ is not a column letter, and a part that is absent.
TEST(WorkbookRead, ABrokenSheetThrowsOnlyWhenThatSheetIsRead)
{
    QTemporaryDir folder;
    const auto file = inside(folder, "form.xlsx");
    auto entries = package({.sheets = {{"Good", worksheet(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")},
                                       {"Malformed", worksheet(R"(<row r="1"><c r="A1"><v>1</c></row>)")},
                                       {"Bad reference", worksheet(R"(<row r="1"><c r="@1"><v>1</v></c></row>)")},
                                       {"Missing", worksheet("")}}});
    // Without shared strings or a calculation chain the last entry is the last sheet. The workbook
    // part still lists it, so its name shows up in sheetNames() below.
    entries.pop_back(); // the part of "Missing"
    writeZip(file, entries);

    // Outside the try block on purpose: an exception here would mean that a broken sheet spoils
    // the opening, and fails the test.
    const auto workbook = Workbook::open(file);
    EXPECT_THAT(workbook->sheetNames(), ElementsAre("Good", "Malformed", "Bad reference", "Missing"));
    EXPECT_EQ(workbook->sheet("Good").cell(1, 1).number, 1);
    const std::pair<const char*, const char*> failures[] = {
        {"Malformed", "not well-formed XML"},
        {"Bad reference", "the cell reference \"@1\" is not valid"},
        {"Missing", "the part of the sheet \"Missing\" is missing"},
    };
    for (const auto& [sheet, message] : failures) {
        try {
            // The sheet is parsed on lookup, before any cell is asked for. Null is the answer for
            // a name the workbook doesn't list; a listed sheet that can't be read has to throw
            // instead.
            workbook->findSheet(sheet);
            // ADD_FAILURE lets the loop go on to the other sheets, where FAIL would leave the
            // test.
            ADD_FAILURE() << sheet << ": no exception";
        } catch (const WorkbookError& error) {
            EXPECT_THAT(error.what(), HasSubstr("form.xlsx")) << sheet;
            EXPECT_THAT(error.what(), HasSubstr(message)) << sheet;
        }
    }
}

// ---- Texts longer than a cell holds, and parts that inflate without end

std::string repeated(const std::string& unit, std::size_t count)
{
    std::string text;
    // Reserves the final size at once. For the escape case below that is 7 × 32,767 = 229,369
    // bytes.
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

// The cell is always B2, which the test reads as cell(2, 2) and expects in the message. The text
// goes into the XML as it is, so it must not contain markup characters.
std::string inlineCell(const std::string& text)
{
    return R"(<row r="2"><c r="B2" t="inlineStr"><is><t>)" + text + "</t></is></c></row>";
}

// Makes a table of two strings: index 0 is the given text and index 1 is "short". A cell picks one
// by that index in its v element.
std::string sharedStrings(const std::string& text)
{
    return R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" + text +
           "</t></si><si><t>short</t></si></sst>";
}

// The limit of 32,767 counts UTF-16 units after escapes are decoded, and it applies to what a cell
// shows. An oversized shared string that no cell refers to does no harm.
TEST(WorkbookRead, ACellTextLongerThanACellHoldsIsRefusedNamingWorkbookSheetAndCell)
{
    // Four bytes in UTF-8 and a single code point, but a surrogate pair in UTF-16. 16,384 of them
    // make 32,768 units, one too many, whereas counting code points would give 16,384 and let the
    // text pass.
    const std::string astral = "\xF0\x9F\x98\x80"; // two characters as the spreadsheet program counts them
    struct Case {
        const char* name;
        std::string sheetData;
        std::string sharedStrings;
        bool refused;
    };
    // The first two cases sit on either side of the limit. In the escape case each seven-character
    // escape decodes to one tab, so 229,369 characters in the file are exactly 32,767 in the cell;
    // measuring the raw XML would refuse it wrongly.
    const Case cases[] = {
        {"an inline text of 32,767 characters", inlineCell(std::string(32767, 'x')), {}, false},
        {"an inline text of 32,768 characters", inlineCell(std::string(32768, 'x')), {}, true},
        {"16,384 characters beyond the basic plane", inlineCell(repeated(astral, 16384)), {}, true},
        {"escapes that decode to 32,767 characters", inlineCell(repeated("_x0009_", 32767)), {}, false},
        {"a text of 2 MB", inlineCell(std::string(2 << 20, 'x')), {}, true},
        {"a shared text of 32,768 characters", R"(<row r="2"><c r="B2" t="s"><v>0</v></c></row>)",
         sharedStrings(std::string(32768, 'x')), true},
        {"a shared text of 2 MB that no cell shows", R"(<row r="2"><c r="B2" t="s"><v>1</v></c></row>)",
         sharedStrings(std::string(2 << 20, 'x')), false},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const auto file = inside(folder, "Long.xlsx");
        writeZip(file, package({.sheets = {{"Data", worksheet(c.sheetData)}}, .sharedStrings = c.sharedStrings}));
        // The refusal may come from opening, from the sheet or from the cell; the test doesn't
        // care which, as long as the message names all three.
        try {
            const auto workbook = Workbook::open(file);
            const Cell cell = workbook->sheet("Data").cell(2, 2);
            EXPECT_FALSE(c.refused) << c.name;
            EXPECT_EQ(cell.kind, CellKind::Text) << c.name;
        } catch (const WorkbookError& error) {
            // For a text that should be accepted this fails and shows the error that came instead.
            EXPECT_TRUE(c.refused) << c.name << ": " << error.what();
            EXPECT_THAT(error.what(), HasSubstr("Long.xlsx")) << c.name;
            EXPECT_THAT(error.what(), HasSubstr("sheet \"Data\"")) << c.name;
            EXPECT_THAT(error.what(), HasSubstr("the cell B2 holds a text of more than 32,767 characters")) << c.name;
        }
    }
}

// Two bounds are tested: a fixed size passed to read(), and a ratio to the compressed size in
// readInPieces(), which takes a grace as its last argument. Both sheet parts are larger than the
// grace, so what decides between them is how well they compress.
TEST(WorkbookRead, APartThatInflatesBeyondItsBoundIsRefused)
{
    QTemporaryDir folder;
    const auto file = inside(folder, "Bomb.xlsx");
    // Blanks inflate a thousand times; a workbook's XML some 5 to 30 times, as the mixed part does.
    std::string mixed;
    constexpr std::size_t grace = 1 << 20;
    // The product wraps around at 32 bits, which scatters the digits: 1 gives 2654435761 and 2
    // gives 1013904226. Plain counting would repeat itself more and compress better. The loop
    // stops at the first size of at least 2 MB.
    for (std::uint32_t i = 0; mixed.size() < 2 * grace; ++i)
        mixed += R"(<c r="A)" + std::to_string(i) + R"("><v>)" + std::to_string(i * 2654435761u) + "</v></c>";
    writeZip(file, {{"xl/styles.xml", std::string(3 << 20, ' ')},
                    {"xl/worksheets/sheet1.xml", std::string(2 * grace, ' ')},
                    {"xl/worksheets/sheet2.xml", mixed}});
    const ZipPackage zip(file);
    EXPECT_EQ(zip.read("xl/styles.xml").size(), std::size_t{3} << 20); // within the grace
    // The same part that was just read in full is now refused, because the caller sets a bound of
    // 1 MB and the part holds 3 MB.
    EXPECT_THAT([&] { zip.read("xl/styles.xml", std::size_t{1} << 20); },
                testing::ThrowsMessage<WorkbookError>(HasSubstr("inflates to more than 1 MB")));
    // Adds up the sizes of the pieces without keeping them, so the result is the number of bytes
    // that were really delivered.
    const auto inflate = [&](const char* part) {
        std::size_t size = 0;
        zip.readInPieces(
            part, [&](std::string_view piece) { size += piece.size(); }, grace);
        return size;
    };
    EXPECT_THAT(
        [&] { inflate("xl/worksheets/sheet1.xml"); },
        testing::ThrowsMessage<WorkbookError>(HasSubstr("inflates to more than 200 times its compressed size")));
    // Equal sizes show that the part passed the ratio check and that no piece was lost or
    // delivered twice.
    EXPECT_EQ(inflate("xl/worksheets/sheet2.xml"), mixed.size());
}

} // namespace
