// Writing cells of a template and saving it under a new name.
#include "platform/workbook/CellReference.h"
#include "platform/workbook/Workbook.h"

#include "tests/support/LibreOffice.h"
#include "workbook_test_support.h"

#include <QStringList>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace platform;
using namespace workbook_test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// A template copied into the test's own folder, opened.
class WorkbookWrite : public testing::Test {
protected:
    // The name falls back to the original's own file name. copy_file throws when the destination
    // exists, so a test that copies the same fixture more than once must give each copy a name of
    // its own, as the table header test does with "1.xlsx", "2.xlsx" and so on.
    std::filesystem::path copyOf(const std::filesystem::path& original, const std::string& name = "")
    {
        const auto copy = inside(m_folder, name.empty() ? original.filename().string() : name);
        std::filesystem::copy_file(original, copy);
        return copy;
    }
    // Only builds a path; the file need not exist. Tests use it for files still to be saved, and
    // one passes a folder that is missing on purpose.
    std::filesystem::path path(const std::string& name) const { return inside(m_folder, name); }

    // GoogleTest builds a new fixture object for each test, so each test starts with an empty
    // folder. QTemporaryDir removes it with its contents when the fixture is destroyed, which is
    // after the workbooks local to the test body are closed.
    QTemporaryDir m_folder;
};

TEST_F(WorkbookWrite, AWrittenCellReadsBackBeforeTheSave)
{
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    // The sheet is called "Report"; the lower-case name must reach the same sheet, since the value
    // is read back below through "Report".
    workbook->setValue("report", 2, 2, CellValue::ofNumber(12.5));
    // The blanks around the number are ignored when the text is typed, so this becomes -7.25,
    // while "n/a" in the next row has no number in it and stays text.
    workbook->setValue("Report", 3, 2, CellValue::ofText(" -7.25 "));
    workbook->setValue("Report", 4, 2, CellValue::ofText("n/a"));
    workbook->setValue("Report", 5, 2, CellValue::ofNumber(99)); // the total's formula
    // This is D12, below the template's used range, so the write has to create the cell and also
    // move the sheet's last row to 12.
    workbook->setValue("Report", 12, 4, CellValue::ofNumber(0.5));

    const Sheet& sheet = workbook->sheet("Report");
    const Cell number = sheet.cell(2, 2);
    EXPECT_EQ(number.kind, CellKind::Number);
    EXPECT_EQ(number.number, 12.5);
    EXPECT_EQ(number.formatCode, "0.00"); // the cell keeps its style

    const Cell typed = sheet.cell(3, 2);
    EXPECT_EQ(typed.kind, CellKind::Number); // a text typed as a number is one
    EXPECT_EQ(typed.number, -7.25);

    const Cell text = sheet.cell(4, 2);
    EXPECT_EQ(text.kind, CellKind::Text);
    EXPECT_EQ(text.text, "n/a");
    EXPECT_EQ(text.formatCode, "0.00");

    const Cell total = sheet.cell(5, 2);
    EXPECT_EQ(total.number, 99);
    EXPECT_FALSE(total.hasFormula);

    const Cell inFormattedColumn = sheet.cell(12, 4);
    EXPECT_EQ(inFormattedColumn.formatCode, "0.0%"); // a new cell takes its column's style
    EXPECT_EQ(sheet.lastRow(), 12);
}

// Writing an empty text is the way to clear a cell: the result is of kind Empty, not a Text cell
// holding "", and the number format survives for the next value.
TEST_F(WorkbookWrite, AnEmptyTextEmptiesTheCellAndKeepsItsStyle)
{
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    workbook->setValue("Report", 3, 2, CellValue::ofText(""));
    const Cell cell = workbook->sheet("Report").cell(3, 2);
    EXPECT_EQ(cell.kind, CellKind::Empty);
    EXPECT_EQ(cell.formatCode, "0.00");
}

TEST_F(WorkbookWrite, ALiteralTextStaysTextThroughTheSave)
{
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    // ofText lets a text that looks like a number become one. ofLiteralText bypasses that typing,
    // which matters here because a number would lose the leading zeros of "007" and the last zero
    // of "1.50".
    workbook->setValue("Report", 3, 2, CellValue::ofLiteralText("007"));
    workbook->setValue("Report", 4, 2, CellValue::ofLiteralText("1.50"));
    EXPECT_EQ(workbook->sheet("Report").cell(3, 2).text, "007");
    const auto target = path("literal.xlsx");
    workbook->saveAs(target);
    const auto saved = Workbook::open(target);
    // The kind is checked along with the text in the reopened file, because the literal mark
    // belongs to the write and only the stored cell type can carry it through the save.
    for (const auto& [row, text] : {std::pair{3, "007"}, std::pair{4, "1.50"}}) {
        const Cell cell = saved->sheet("Report").cell(row, 2);
        EXPECT_EQ(cell.kind, CellKind::Text) << text;
        EXPECT_EQ(cell.text, text);
    }
}

TEST_F(WorkbookWrite, SavedValuesReadBackFromTheNewFile)
{
    const auto source = copyOf(fixture("openpyxl_template.xlsx"));
    // Taken before the workbook is opened, so that the comparison after the save covers anything
    // that opening, writing or saving could do to the source.
    const std::string sourceBytes = readFile(source);
    const auto workbook = Workbook::open(source);
    workbook->setValue("Report", 2, 2, CellValue::ofNumber(12.5));
    // The exponent form counts as a number too: "1e3" is read back as 1000.
    workbook->setValue("Report", 4, 2, CellValue::ofText("1e3"));
    // Each piece of this text would change if written to XML as it stands: "_x0041_" is the
    // format's escape for the letter A, a parser turns "\r\n" into "\n", "\x01" is not allowed in
    // XML 1.0, "&" and "<" are markup, and the space at the end can be dropped.
    workbook->setValue("Report", 6, 1, CellValue::ofText("Note: _x0041_ & <tags>\r\n\x01 end "));
    // Row 20, column 30 is AD20, as 26 + 4 = 30. It lies beyond the used range in both directions,
    // so the last row and last column read from the saved file must become 20 and 30.
    workbook->setValue("Report", 20, 30, CellValue::ofNumber(-0.1));
    workbook->setValue("Data", 1, 1, CellValue::empty());
    const auto target = path("saved.xlsx");
    workbook->saveAs(target);

    EXPECT_EQ(readFile(source), sourceBytes); // the template is not touched
    const auto saved = Workbook::open(target);
    const Sheet& report = saved->sheet("Report");
    EXPECT_EQ(report.cell(2, 2).number, 12.5);
    EXPECT_EQ(report.cell(2, 2).formatCode, "0.00");
    EXPECT_EQ(report.cell(4, 2).kind, CellKind::Number);
    EXPECT_EQ(report.cell(4, 2).number, 1000);
    EXPECT_EQ(report.cell(6, 1).text, "Note: _x0041_ & <tags>\r\n\x01 end ");
    EXPECT_EQ(report.cell(20, 30).number, -0.1);
    EXPECT_EQ(report.cell(1, 1).text, "Monthly report");
    EXPECT_EQ(report.lastRow(), 20);
    EXPECT_EQ(report.lastColumn(), 30);
    EXPECT_EQ(saved->sheet("Data").cell(1, 1).kind, CellKind::Empty);
}

TEST_F(WorkbookWrite, EveryPartThatWasNotEditedIsCopiedByteForByte)
{
    // The source is opened where it is, without a copy, because saveAs writes to another path and
    // the workbook does not write to the file it was opened from.
    const auto source = excelMade("format01.xlsx");
    const auto workbook = Workbook::open(source);
    workbook->setValue("Data Sheet", 2, 2, CellValue::ofText("written"));
    const auto target = path("report.xlsx");
    workbook->saveAs(target);

    EXPECT_EQ(entryNames(target), entryNames(source)); // same entries, same order
    const auto before = storedEntries(source);
    const auto after = storedEntries(target);
    const auto beforeData = entryData(source);
    const auto afterData = entryData(target);
    // The write to "Data Sheet" changes that sheet's part. The workbook part changes as well,
    // although no cell lives there, because the save adds the flag that asks for a full
    // recalculation.
    const std::set<std::string> edited = {"xl/worksheets/sheet2.xml", "xl/workbook.xml"};
    // An edited part only has to differ from its source. Any other part is compared twice: as it
    // is stored in the archive, which rules out unpacking and packing it again, and by its
    // content.
    for (const auto& [name, entry] : before) {
        if (edited.count(name)) {
            EXPECT_NE(afterData.at(name), beforeData.at(name)) << name;
        } else {
            EXPECT_EQ(after.at(name), entry) << name << " was not copied as stored";
            EXPECT_EQ(afterData.at(name), beforeData.at(name)) << name;
        }
    }
    // The flag is added to the calcPr element next to its calcId. It makes a spreadsheet program
    // calculate the formulas when it opens the file, which is needed because the save itself
    // calculates nothing.
    EXPECT_THAT(afterData.at("xl/workbook.xml"), HasSubstr("<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/>"));
}

// The recalculation flag does not depend on there being a write: a save straight after opening
// sets it too, and leaves the first sheet's part with the content it had.
TEST_F(WorkbookWrite, ASaveWithoutWritesStillRecalculatesOnOpen)
{
    const auto workbook = Workbook::open(excelMade("format01.xlsx"));
    const auto target = path("copy.xlsx");
    workbook->saveAs(target);
    EXPECT_THAT(entryData(target, "xl/workbook.xml"), HasSubstr("fullCalcOnLoad=\"1\""));
    EXPECT_EQ(entryData(target, "xl/worksheets/sheet1.xml"),
              entryData(excelMade("format01.xlsx"), "xl/worksheets/sheet1.xml"));
}

TEST_F(WorkbookWrite, AMacroWorkbookKeepsItsMacrosAndContentTypes)
{
    const auto source = excelMade("macro01.xlsm");
    const auto workbook = Workbook::open(source);
    workbook->setValue("Sheet1", 2, 1, CellValue::ofNumber(456));
    const auto target = path("report.xlsm");
    workbook->saveAs(target);

    const auto before = storedEntries(source);
    const auto after = storedEntries(target);
    // The macro project has to match as stored, and so do the two parts that make it usable: the
    // content types declare the kind of workbook, and the relationships tie vbaProject.bin to it.
    // A change in either could cost the file its macros.
    EXPECT_EQ(after.at("xl/vbaProject.bin"), before.at("xl/vbaProject.bin"));
    EXPECT_EQ(after.at("[Content_Types].xml"), before.at("[Content_Types].xml"));
    EXPECT_EQ(after.at("xl/_rels/workbook.xml.rels"), before.at("xl/_rels/workbook.xml.rels"));
    EXPECT_EQ(Workbook::open(target)->sheet("Sheet1").cell(2, 1).number, 456);
}

TEST_F(WorkbookWrite, AChartWorkbookKeepsItsChartDrawingAndRelationships)
{
    const auto source = excelMade("chart_bar01.xlsx");
    const auto workbook = Workbook::open(source);
    // The write goes to the very sheet that holds the chart, so its part is rewritten while the
    // chart hangs from it.
    workbook->setValue("Sheet1", 1, 1, CellValue::ofNumber(10));
    const auto target = path("chart.xlsx");
    workbook->saveAs(target);

    const auto before = storedEntries(source);
    const auto after = storedEntries(target);
    for (const char* part : {"xl/charts/chart1.xml", "xl/drawings/drawing1.xml", "xl/drawings/_rels/drawing1.xml.rels",
                             "xl/worksheets/_rels/sheet1.xml.rels", "[Content_Types].xml"})
        EXPECT_EQ(after.at(part), before.at(part)) << part;
    // The sheet's part cannot be compared whole because A1 changed. Its drawing element must
    // survive the rewrite with the same id, since rId1 is looked up in the sheet's relationships
    // part, which is copied as it was.
    const std::string sheet = entryData(target, "xl/worksheets/sheet1.xml");
    EXPECT_THAT(sheet, HasSubstr("<drawing r:id=\"rId1\"/>"));
    // A number is written without a type attribute, and without a style attribute as this cell has
    // no style of its own.
    EXPECT_THAT(sheet, HasSubstr("<c r=\"A1\"><v>10</v></c>"));
}

TEST_F(WorkbookWrite, OtherExcelPartsComeThroughAWrite)
{
    for (const char* file : {"comment01.xlsx", "table01.xlsx", "merge_range01.xlsx", "defined_name01.xlsx"}) {
        const auto source = excelMade(file);
        const auto workbook = Workbook::open(source);
        // The sheets have different names across these files, so the first one is taken. The
        // comparison below counts on its part being sheet1.xml.
        const std::string sheet = workbook->sheetNames().front();
        workbook->setValue(sheet, 30, 1, CellValue::ofText("added"));
        const auto target = path(std::string("written-") + file);
        workbook->saveAs(target);
        const auto before = storedEntries(source);
        const auto after = storedEntries(target);
        // No part may be added or lost. This is an ASSERT because after.at() below throws for a
        // name that is not there, which would hide the file concerned.
        ASSERT_EQ(after.size(), before.size()) << file;
        for (const auto& [name, entry] : before) {
            // Every part except these two must be the same, so the text "added" has to be stored
            // in the sheet's part itself and not in a shared string table.
            if (name != "xl/worksheets/sheet1.xml" && name != "xl/workbook.xml") {
                EXPECT_EQ(after.at(name), entry) << file << ": " << name;
            }
        }
        EXPECT_EQ(Workbook::open(target)->sheet(sheet).cell(30, 1).text, "added") << file;
    }
}

// saveAs neither moves the workbook to the new file nor forgets its writes. They pile up: the
// second file carries the write made before the first save and the one made after it.
TEST_F(WorkbookWrite, TheWorkbookStaysOnItsOriginalAndCanBeSavedAgain)
{
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    workbook->setValue("Report", 2, 2, CellValue::ofNumber(1));
    workbook->saveAs(path("first.xlsx"));
    workbook->setValue("Report", 3, 2, CellValue::ofNumber(2));
    EXPECT_EQ(workbook->sheet("Data").cell(1, 1).text, "kept"); // read after the save
    workbook->saveAs(path("second.xlsx"));

    const auto first = Workbook::open(path("first.xlsx"));
    EXPECT_EQ(first->sheet("Report").cell(2, 2).number, 1);
    // The 2 was written after the first save, so the first file must not show it.
    EXPECT_EQ(first->sheet("Report").cell(3, 2).number, 0);
    const auto second = Workbook::open(path("second.xlsx"));
    EXPECT_EQ(second->sheet("Report").cell(2, 2).number, 1);
    EXPECT_EQ(second->sheet("Report").cell(3, 2).number, 2);
}

TEST_F(WorkbookWrite, SavingOverAnExistingFileReplacesItWhole)
{
    const auto target = path("report.xlsx");
    // These bytes are no zip archive, so opening the target afterwards can only work if the old
    // content was replaced and not written into.
    writeFile(target, "an older report");
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    workbook->setValue("Report", 2, 2, CellValue::ofNumber(3));
    workbook->saveAs(target);
    EXPECT_EQ(Workbook::open(target)->sheet("Report").cell(2, 2).number, 3);
}

TEST_F(WorkbookWrite, AFailedSaveLeavesTheTargetAndTheFolderAsTheyWere)
{
    // A calculation chain that is not well formed makes the save fail once a formula is overwritten.
    const auto source = path("form.xlsx");
    // The root element of the chain is never closed. A1 has both a formula and an entry in the
    // chain, so replacing the formula forces the save to parse the chain and take the entry out.
    writeZip(source, package({.sheets = {{"Sheet1", worksheet(R"(<row r="1"><c r="A1"><f>1+1</f><v>2</v></c></row>)")}},
                              .calcChain = "<calcChain><c r=\"A1\" i=\"1\">"}));
    const auto target = path("report.xlsx");
    writeFile(target, "an older report");
    const auto workbook = Workbook::open(source);
    // The write itself succeeds. The broken chain is met only in saveAs, which is why the next
    // line alone expects the exception.
    workbook->setValue("Sheet1", 1, 1, CellValue::ofNumber(5));
    EXPECT_THROW(workbook->saveAs(target), WorkbookError);

    EXPECT_EQ(readFile(target), "an older report");
    std::vector<std::string> files;
    // Listing the folder shows whether the failed save left a half-written or temporary file next
    // to the target.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path().toStdString()))
        files.push_back(entry.path().filename().string());
    // directory_iterator gives the entries in no particular order, while ElementsAre compares them
    // in sequence.
    std::sort(files.begin(), files.end());
    EXPECT_THAT(files, ElementsAre("form.xlsx", "report.xlsx"));
}

TEST_F(WorkbookWrite, ASaveIntoAMissingFolderThrowsNamingTheTarget)
{
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    // EXPECT_THROW would check only the type. The catch block also looks at the message, which has
    // to name the file that could not be written. An exception of another type leaves the test
    // body and is reported as a failure by GoogleTest.
    try {
        workbook->saveAs(path("no such folder/report.xlsx"));
        FAIL() << "no exception";
    } catch (const WorkbookError& error) {
        EXPECT_THAT(error.what(), HasSubstr("report.xlsx"));
    }
}

TEST_F(WorkbookWrite, AnOverwrittenFormulaLeavesTheCalculationChain)
{
    const auto source = path("form.xlsx");
    // B1's entry has no sheet index of its own: in a calculation chain an entry without "i"
    // belongs to the same sheet as the entry before it. Removing A1's entry therefore takes away
    // what B1's relied on.
    writeZip(source,
             package({.sheets = {{"Sheet1", worksheet(R"(<row r="1"><c r="A1"><f>1+1</f><v>2</v></c>)"
                                                      R"(<c r="B1"><f>A1*2</f><v>4</v></c></row>)")}},
                      .calcChain = R"(<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                                   R"(<c r="A1" i="1"/><c r="B1"/></calcChain>)"}));
    const auto workbook = Workbook::open(source);
    workbook->setValue("Sheet1", 1, 1, CellValue::ofNumber(5));
    workbook->saveAs(path("one.xlsx"));
    // With A1 gone, the index it carried has to be written out on B1, the entry that followed it.
    // Copying the rest of the chain unchanged would leave B1 without a sheet.
    EXPECT_EQ(
        entryData(path("one.xlsx"), "xl/calcChain.xml"),
        R"(<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="B1" i="1"/></calcChain>)");

    // B1 is the last formula in the chain. The workbook still holds the write to A1, so this save
    // has no entry left to store.
    workbook->setValue("Sheet1", 1, 2, CellValue::ofNumber(6));
    workbook->saveAs(path("both.xlsx"));
    const auto entries = entryData(path("both.xlsx"));
    EXPECT_EQ(entries.count("xl/calcChain.xml"), 0u); // a chain cannot be empty: it goes
    // When the part goes, its relationship and its content type must go with it; a package that
    // still refers to a part it does not hold is damaged. The line for the sheet checks that the
    // other content types are left in place.
    EXPECT_THAT(entries.at("xl/_rels/workbook.xml.rels"), Not(HasSubstr("calcChain")));
    EXPECT_THAT(entries.at("[Content_Types].xml"), Not(HasSubstr("calcChain")));
    EXPECT_THAT(entries.at("[Content_Types].xml"), HasSubstr("/xl/worksheets/sheet1.xml"));
    EXPECT_EQ(Workbook::open(path("both.xlsx"))->sheet("Sheet1").cell(1, 2).number, 6);
}

TEST_F(WorkbookWrite, APartOfAnArrayFormulaCannotBeChangedAlone)
{
    const auto workbook = Workbook::open(excelMade("array_formula01.xlsx"));
    // A1 is the first cell of the array and A3 its last. Both are refused: the formula belongs to
    // the whole range, whichever of its cells is written.
    for (const auto& [row, column] : {std::pair{1, 1}, {3, 1}}) {
        try {
            workbook->setValue("Sheet1", row, column, CellValue::ofNumber(1));
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the second cell is tried even
            // if the first was wrongly accepted.
            ADD_FAILURE() << "no exception";
        } catch (const WorkbookError& error) {
            EXPECT_THAT(error.what(), HasSubstr("array formula over A1:A3"));
        }
    }
    workbook->setValue("Sheet1", 1, 2, CellValue::ofNumber(1)); // B1 lies outside the array
    workbook->saveAs(path("array.xlsx"));
    // Neither the refused writes nor the one to B1 may take an entry out of the chain, so it is
    // the same as in the source.
    EXPECT_EQ(entryData(path("array.xlsx"), "xl/calcChain.xml"),
              entryData(excelMade("array_formula01.xlsx"), "xl/calcChain.xml"));
}

TEST_F(WorkbookWrite, StoredDatesTimesAndLogicalsAreTypedAsTheSpreadsheetProgramTypesThem)
{
    struct Case {
        const char* name;
        CellValue value;
        CellKind kind; // Text: the value stays the text it was
        // The serial number of a date, the fraction of a day of a time, or 1 and 0 for a logical.
        // It is not compared for Text cases, which carry 0 as a filler.
        double number;
        // A date or time brings its own format into a General cell; a logical or a text leaves the
        // cell at General.
        const char* formatCode;
    };
    // Dates count days from 1900/01/01 as day 1, with the nonexistent 1900/02/29 as day 60, so
    // noon on February 28th is 59.5 and March 1st is 61. Times are fractions: 06:30 is 6.5 / 24 =
    // 0.2708. Month, day and minutes need two digits, while the hour may have one. What does not
    // fit these forms stays text.
    const Case cases[] = {
        {"a General cell takes the date format", CellValue::ofText("2024/05/02"), CellKind::Number, 45414,
         "yyyy/mm/dd"},
        {"a date and time", CellValue::ofText("2024/05/01 06:30:00"), CellKind::Number, 45413.270833333336,
         "yyyy/mm/dd hh:mm:ss"},
        {"a literal date", CellValue::ofLiteralText("2024/05/01"), CellKind::Text, 0, "General"},
        {"a date before the date system's first", CellValue::ofText("1899/12/31"), CellKind::Text, 0, "General"},
        {"a day the calendar lacks", CellValue::ofText("2023/02/29"), CellKind::Text, 0, "General"},
        {"the 1900 system's own February 29th", CellValue::ofText("1900/02/29"), CellKind::Number, 60, "yyyy/mm/dd"},
        {"the day after it", CellValue::ofText("1900/03/01"), CellKind::Number, 61, "yyyy/mm/dd"},
        {"a day before it", CellValue::ofText("1900/02/28 12:00:00"), CellKind::Number, 59.5, "yyyy/mm/dd hh:mm:ss"},
        {"another form of date", CellValue::ofText("2024/5/1"), CellKind::Text, 0, "General"},
        {"a time as the import stores it", CellValue::ofText("06:30:00"), CellKind::Number, 0.2708333333333333,
         "hh:mm:ss"},
        {"a time without seconds", CellValue::ofText("06:00"), CellKind::Number, 0.25, "hh:mm:ss"},
        {"an hour of one digit", CellValue::ofText("8:30"), CellKind::Number, 8.5 / 24, "hh:mm:ss"},
        {"the last second of a day", CellValue::ofText("23:59:59"), CellKind::Number, 86399.0 / 86400, "hh:mm:ss"},
        {"an hour past the day", CellValue::ofText("24:00"), CellKind::Text, 0, "General"},
        {"minutes of one digit", CellValue::ofText("6:5"), CellKind::Text, 0, "General"},
        {"a time with a fraction", CellValue::ofText("06:30:00.5"), CellKind::Text, 0, "General"},
        {"a literal time", CellValue::ofLiteralText("06:30:00"), CellKind::Text, 0, "General"},
        {"a logical True as stored", CellValue::ofText("True"), CellKind::Boolean, 1, "General"},
        {"a logical False in capitals", CellValue::ofText("FALSE"), CellKind::Boolean, 0, "General"},
        {"a word that is no logical", CellValue::ofText("Truth"), CellKind::Text, 0, "General"},
        {"a literal logical", CellValue::ofLiteralText("True"), CellKind::Text, 0, "General"},
    };
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    workbook->setValue("Report", 2, 2, CellValue::ofText("2024/05/01")); // formatted "0.00": kept
    workbook->setValue("Report", 3, 2, CellValue::ofText("18:00"));      // formatted "0.00": kept
    // The cases go into column A from row 10 on, below the template's used range, so that each
    // starts from a cell without a format of its own. The 21 cases end in row 30.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        workbook->setValue("Report", static_cast<int>(10 + i), 1, cases[i].value);
    workbook->saveAs(path("dates.xlsx"));
    const auto reopened = Workbook::open(path("dates.xlsx"));
    // The same checks run on the workbook still open and on the saved file, because the value read
    // before a save must be the value that the save stores.
    for (Workbook* book : {workbook.get(), reopened.get()}) {
        const Sheet& sheet = book->sheet("Report");
        EXPECT_EQ(sheet.cell(2, 2).number, 45413);
        EXPECT_EQ(sheet.cell(2, 2).formatCode, "0.00");
        EXPECT_EQ(sheet.cell(3, 2).number, 0.75);
        EXPECT_EQ(sheet.cell(3, 2).formatCode, "0.00");
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const Cell cell = sheet.cell(static_cast<int>(10 + i), 1);
            EXPECT_EQ(cell.kind, c.kind) << c.name;
            // A Text case must come back exactly as it was given. Numbers are compared with
            // DOUBLE_EQ, which allows for the last bits of a fraction such as 8.5 / 24.
            if (c.kind == CellKind::Text)
                EXPECT_EQ(cell.text, c.value.text) << c.name;
            else
                EXPECT_DOUBLE_EQ(cell.number, c.number) << c.name;
            EXPECT_EQ(cell.formatCode, c.formatCode) << c.name;
        }
    }

    const auto dates1904 = Workbook::open(copyOf(fixture("openpyxl_1904.xlsx")));
    dates1904->setValue("Dates", 3, 1, CellValue::ofText("2024/05/01"));
    dates1904->setValue("Dates", 4, 1, CellValue::ofText("06:00"));
    dates1904->setValue("Dates", 5, 1, CellValue::ofText("1900/02/29"));
    const Sheet& sheet1904 = dates1904->sheet("Dates");
    // The 1904 system counts from a day 1462 days later, so 2024/05/01 is 45413 - 1462 = 43951
    // there.
    EXPECT_EQ(sheet1904.cell(3, 1).number, 45413 - 1462);
    EXPECT_EQ(sheet1904.cell(4, 1).number, 0.25); // a time is the same fraction in either system
    // 1900/02/29 exists only in the 1900 system, and the 1904 system has no number for a day
    // before its first, so the text is kept.
    EXPECT_EQ(sheet1904.cell(5, 1).kind, CellKind::Text);
}

// typedCell and setValue must apply the same typing rules, for callers who want to know the
// outcome beforehand. The test asks typedCell first, checks that the sheet has not changed, then
// makes the write and compares the two cells.
TEST_F(WorkbookWrite, TheTypedCellIsWhatAWriteWouldMakeWithoutTheWrite)
{
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    // The reference is taken once, before any write, and still shows every later one: the sheet
    // reads the workbook's current writes and is no snapshot.
    const Sheet& sheet = workbook->sheet("Report");
    const CellValue values[] = {CellValue::ofText("06:00"),    CellValue::ofText("True"),
                                CellValue::ofText("007"),      CellValue::ofText("2024/05/01 06:30:00"),
                                CellValue::ofLiteralText("5"), CellValue::ofNumber(2.5),
                                CellValue::ofText("")};
    for (const int column : {1, 2}) { // A9 General, B9 a new cell of column B
        for (const CellValue& value : values) {
            SCOPED_TRACE(value.text + " in column " + std::to_string(column));
            const Cell typed = workbook->typedCell("Report", 2, column, value);
            EXPECT_EQ(sheet.cell(2, column).text, column == 1 ? "Sales" : "") << "nothing is written";
            workbook->setValue("Report", 2, column, value);
            const Cell written = sheet.cell(2, column);
            EXPECT_EQ(typed.kind, written.kind);
            EXPECT_EQ(typed.number, written.number);
            EXPECT_EQ(typed.text, written.text);
            EXPECT_EQ(typed.formatCode, written.formatCode);
            // Puts back the text that the check at the top of the next round expects. It is
            // written as a literal so that it is not typed in turn.
            workbook->setValue("Report", 2, column, CellValue::ofLiteralText(column == 1 ? "Sales" : ""));
        }
    }
    // An unknown sheet is refused here just as setValue refuses it.
    EXPECT_THROW(workbook->typedCell("Nowhere", 1, 1, CellValue::ofText("1")), WorkbookError);
}

TEST_F(WorkbookWrite, ALogicalIsSavedAsABooleanCell)
{
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    workbook->setValue("Report", 3, 2, CellValue::ofText("True"));  // a cell that held a value
    workbook->setValue("Report", 9, 2, CellValue::ofText("false")); // a new cell
    workbook->saveAs(path("logicals.xlsx"));
    const std::string sheet = entryData(path("logicals.xlsx"), "xl/worksheets/sheet1.xml");
    // A logical is a cell of type "b" whose value is 1 or 0. The pattern leaves room for other
    // attributes, such as the style, on either side of the type.
    EXPECT_THAT(sheet, testing::ContainsRegex(R"(<c r="B3"[^>]* t="b"[^>]*><v>1</v></c>)"));
    EXPECT_THAT(sheet, testing::ContainsRegex(R"(<c r="B9"[^>]* t="b"><v>0</v></c>)"));
}

TEST_F(WorkbookWrite, DatesInGeneralCellsShareOneAddedFormatAndStyle)
{
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    // The styles before the write are needed for comparison: the format must be missing there, or
    // finding it once afterwards would not show that it was added.
    const std::string before = entryData(fixture("openpyxl_template.xlsx"), "xl/styles.xml");
    // Rows 9, 10 and 11 receive 2024/05/01, 02 and 03, as the day is the row minus 8.
    for (int row = 9; row <= 11; ++row)
        workbook->setValue("Report", row, 1, CellValue::ofText("2024/05/0" + std::to_string(row - 8)));
    workbook->saveAs(path("dates.xlsx"));
    const std::string styles = entryData(path("dates.xlsx"), "xl/styles.xml");
    EXPECT_THAT(before, Not(HasSubstr("yyyy/mm/dd")));
    EXPECT_THAT(styles, HasSubstr(R"(formatCode="yyyy/mm/dd")"));
    // The first and the last occurrence are the same, so three dates added one format. The check
    // above makes sure that it occurs at all; without it, two searches that find nothing would
    // also be equal.
    EXPECT_EQ(styles.find("yyyy/mm/dd"), styles.rfind("yyyy/mm/dd"));
    const auto saved = Workbook::open(path("dates.xlsx"));
    EXPECT_EQ(saved->sheet("Report").cell(11, 1).number, 45415);
    EXPECT_EQ(saved->sheet("Report").cell(11, 1).formatCode, "yyyy/mm/dd");
    // The style index counts from 0. The template's four styles are 0 to 3, so the added one is 4
    // and the count becomes 5.
    EXPECT_THAT(entryData(path("dates.xlsx"), "xl/worksheets/sheet1.xml"),
                HasSubstr(R"(<c r="A9" s="4"><v>45413</v></c>)")); // openpyxl's template has four styles
    EXPECT_THAT(styles, HasSubstr(R"(<cellXfs count="5">)"));
}

TEST_F(WorkbookWrite, ACellFormattedAsTextKeepsWhatIsWrittenAsText)
{
    const auto workbook = Workbook::open(copyOf(fixture("libreoffice_formulas.xlsx")));
    workbook->setValue("Summary", 1, 4, CellValue::ofText("007"));
    EXPECT_EQ(workbook->sheet("Summary").cell(1, 4).kind, CellKind::Text);
    EXPECT_EQ(workbook->sheet("Summary").cell(1, 4).text, "007");
    // These three would become a date, a time and a logical in a General cell. The text format of
    // D1 overrides that typing, and it has to hold through each overwrite.
    for (const char* typed : {"2024/05/01", "06:30:00", "True"}) {
        workbook->setValue("Summary", 1, 4, CellValue::ofText(typed));
        EXPECT_EQ(workbook->sheet("Summary").cell(1, 4).kind, CellKind::Text) << typed;
        EXPECT_EQ(workbook->sheet("Summary").cell(1, 4).text, typed);
    }
    workbook->setValue("Summary", 1, 5, CellValue::ofNumber(7)); // a number stays a number
    EXPECT_EQ(workbook->sheet("Summary").cell(1, 5).number, 7);
}

TEST_F(WorkbookWrite, FormulaCellsOfEverySheetLoseTheirCachedResults)
{
    const auto source = fixture("libreoffice_mixed.xlsx");
    const auto workbook = Workbook::open(source);
    // There is no write before this save, so the loss of the cached results comes from saving
    // alone. Stale results must not pass for current ones when a program reads the file without
    // calculating it.
    workbook->saveAs(path("saved.xlsx"));
    const auto before = entryData(source);
    const auto after = entryData(path("saved.xlsx"));
    // The sheet of formulas, which was not written: its formulas stay, their results go.
    const std::string& formulas = after.at("xl/worksheets/sheet2.xml");
    // Shows that the source does hold the cached result, 21 * 2 = 42. Without this the check that
    // it is gone would prove nothing.
    EXPECT_THAT(before.at("xl/worksheets/sheet2.xml"), HasSubstr("<v>42</v>"));
    EXPECT_THAT(formulas, HasSubstr("<f aca=\"false\">A1*2</f>"));
    EXPECT_THAT(formulas, Not(HasSubstr("<v>42</v>")));
    EXPECT_THAT(formulas, HasSubstr("<v>21</v>")); // a plain value stays
    // A sheet without formulas is copied as stored.
    EXPECT_EQ(storedEntries(path("saved.xlsx")).at("xl/worksheets/sheet1.xml"),
              storedEntries(source).at("xl/worksheets/sheet1.xml"));
    const Cell reread = Workbook::open(path("saved.xlsx"))->sheet("Formulas").cell(1, 2);
    EXPECT_TRUE(reread.hasFormula);
    // A formula without a cached result reads as Empty. Only hasFormula tells it from a blank
    // cell.
    EXPECT_EQ(reread.kind, CellKind::Empty);
}

TEST_F(WorkbookWrite, AValueWrittenIntoATablesHeaderRenamesItsColumnAsTypingWould)
{
    // fixtures/make_fixtures.py: the table Orders over B2:D5 (Item, Qty, Price), =SUM(C3:C5) in F6,
    // and the table Plain over F2:G3 without a header row.
    const auto source = fixture("openpyxl_table.xlsx");
    const auto workbook = Workbook::open(copyOf(source));
    const struct {
        const char* name;
        const char* cell;
        CellValue value;
        const char* shown; // the cell reads as this text; empty: as the number written
    } steps[] = {
        {"a text names its column", "C2", CellValue::ofText("Hello & <World>"), "Hello & <World>"},
        {"a number is its text", "D2", CellValue::ofNumber(10), "10"},
        {"a name another column has takes a number", "B2", CellValue::ofText("hello & <world>"), "hello & <world>2"},
        {"so does a number as text", "B2", CellValue::ofText("10"), "102"},
        {"an empty header takes the first free ColumnN", "D2", CellValue::ofText(""), "Column1"},
        {"a header keeps its own name", "C2", CellValue::ofText("Hello & <World>"), "Hello & <World>"},
        {"a cell under the header is a value", "C3", CellValue::ofText("7"), ""},
        {"a table without a header row has no header cells", "F2", CellValue::ofNumber(9), ""},
        {"a name that XML cannot carry as it is", "B2", CellValue::ofText("Total_x0041_\x01"), "Total_x0041_\x01"},
    };
    // The steps run in order on one workbook, and each meets the names left by those before. After
    // "Hello & <World>" in C2, the same name in other letters collides in B2 and gets a 2. With D2
    // named "10", B2's "10" becomes "102". Clearing D2 then gives "Column1", as no other column
    // has that name. Rewriting C2 with its own name is no collision.
    for (const auto& step : steps) {
        const CellPosition at = *parseCellReference(step.cell);
        workbook->setValue("Orders", at.row, at.column, step.value);
        const Cell read = workbook->sheet("Orders").cell(at.row, at.column);
        // An empty expectation marks a cell that is no header; only its kind is checked, as the
        // written number must stay a number.
        if (*step.shown) {
            EXPECT_EQ(read.kind, CellKind::Text) << step.name;
            EXPECT_EQ(read.text, step.shown) << step.name;
        } else {
            EXPECT_EQ(read.kind, CellKind::Number) << step.name;
        }
    }
    // The cell that a write would make, without renaming anything.
    const Cell wouldBe = workbook->typedCell("Orders", 2, 2, CellValue::ofText("column1"));
    EXPECT_EQ(wouldBe.kind, CellKind::Text);
    EXPECT_EQ(wouldBe.text, "column12");
    const auto saved = path("tables.xlsx");
    workbook->saveAs(saved);

    // The column names in the table part must agree with the header cells. Their ids stay as they
    // were; only the names change. The underscore that begins "_x0041_" is written as _x005F_, so
    // that a reader does not turn the sequence into "A", and the control character becomes
    // _x0001_.
    const std::string orders = entryData(saved, "xl/tables/table1.xml");
    EXPECT_THAT(orders, HasSubstr(R"(<tableColumns count="3"><tableColumn id="2" name="Total_x005F_x0041__x0001_"/>)"
                                  R"(<tableColumn id="3" name="Hello &amp; &lt;World>"/>)"
                                  R"(<tableColumn id="4" name="Column1"/></tableColumns>)"));
    // F2 in the second table was written, but as a plain value, so that table's part must be
    // copied as stored.
    EXPECT_EQ(storedEntries(saved).at("xl/tables/table2.xml"), storedEntries(source).at("xl/tables/table2.xml"));

    const QString soffice = findSoffice();
    // The skip comes this late so that the checks above run on a machine without LibreOffice too;
    // a failure among them is still reported.
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    const std::vector<std::string> lines =
        firstSheetAsCsv(soffice, QString::fromStdString(saved.string()), m_folder.path());
    // An ASSERT, because the lines are indexed below and a short result would be read past its
    // end.
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], ",Total_x0041_\x01,Hello & <World>,Column1,,9,2");
    EXPECT_EQ(lines[5], ",,,,,14,"); // the total over the written C3
}

TEST_F(WorkbookWrite, CellsWrittenTogetherIntoATablesHeaderNameItsColumnsAsTheHeaderEndsUp)
{
    // fixtures/make_fixtures.py: the table Orders over B2:D5 with the header row Item, Qty, Price.
    using Names = std::vector<std::string>;
    // The names are judged by the header as it stands after the whole group. In the second case D2
    // may take "Item" because B2 gives it up, while B2's "Qty" meets C2, which is not written, and
    // becomes "Qty2". In the last case C3 lies below the header, so C2 keeps "Qty" there too.
    const struct {
        const char* name;
        std::vector<Workbook::CellWrite> cells;
        Names header; // B2:D2 afterwards, and the names of the table's columns
    } cases[] = {
        {"names moved around the header take no number",
         {{2, 2, CellValue::ofText("Price")}, {2, 3, CellValue::ofText("Item")}, {2, 4, CellValue::ofText("Qty")}},
         {"Price", "Item", "Qty"}},
        {"a name that a column left alone keeps takes one",
         {{2, 2, CellValue::ofText("Qty")}, {2, 4, CellValue::ofText("Item")}},
         {"Qty2", "Qty", "Item"}},
        {"of one name written twice the later cell takes one",
         {{2, 2, CellValue::ofText("Total")}, {2, 3, CellValue::ofText("TOTAL")}},
         {"Total", "TOTAL2", "Price"}},
        {"a cell under the header gives up no name",
         {{3, 3, CellValue::ofText("Total")}, {2, 2, CellValue::ofText("Qty")}},
         {"Qty2", "Qty", "Price"}},
    };
    int copy = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto workbook = Workbook::open(copyOf(fixture("openpyxl_table.xlsx"), std::to_string(++copy) + ".xlsx"));
        // Separate calls would end differently: "Price" written to B2 alone would meet the "Price"
        // still in D2 and become "Price2". Written as a group, the three names can change places.
        workbook->setValues("Orders", c.cells);
        const Sheet& orders = workbook->sheet("Orders");
        EXPECT_EQ((Names{orders.cell(2, 2).text, orders.cell(2, 3).text, orders.cell(2, 4).text}), c.header);
        const auto saved = path("saved" + std::to_string(copy) + ".xlsx");
        workbook->saveAs(saved);
        // One pattern for all columns in a row, so their order is checked as well as their names.
        // The ids may be any number. The names go into the pattern unescaped, so a new case must
        // avoid characters that mean something in a regular expression.
        std::string columns;
        for (const std::string& name : c.header)
            columns += R"(<tableColumn id="[0-9]+" name=")" + name + R"("/>)";
        EXPECT_THAT(entryData(saved, "xl/tables/table1.xml"), testing::ContainsRegex(columns));
    }
}

TEST_F(WorkbookWrite, CellsWrittenTogetherAreNotWrittenWhenOneWouldBeRefused)
{
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_table.xlsx")));
    // The first two writes are valid and come first; the third is one row past the sheet's limit
    // of 1048576. The group has to be refused before any of it takes effect, so B2 must still read
    // "Item".
    const std::vector<Workbook::CellWrite> cells = {{2, 2, CellValue::ofText("Price")},
                                                    {2, 4, CellValue::ofText("Item")},
                                                    {1048577, 2, CellValue::ofText("beyond the last row")}};
    EXPECT_THROW(workbook->setValues("Orders", cells), WorkbookError);
    EXPECT_EQ(workbook->sheet("Orders").cell(2, 2).text, "Item");
    // The header's names stand as they were: a cell written alone now is named against them.
    workbook->setValue("Orders", 2, 3, CellValue::ofText("price"));
    EXPECT_EQ(workbook->sheet("Orders").cell(2, 3).text, "price2");
}

TEST_F(WorkbookWrite, WritesThatCannotBeMadeThrow)
{
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    // One refusal each for an unknown sheet, a row below 1 (rows and columns count from 1), a
    // column past the last one, 16384, and a value that a cell cannot store as a number.
    EXPECT_THROW(workbook->setValue("Nowhere", 1, 1, CellValue::ofNumber(1)), WorkbookError);
    EXPECT_THROW(workbook->setValue("Report", 0, 1, CellValue::ofNumber(1)), WorkbookError);
    EXPECT_THROW(workbook->setValue("Report", 1, 16385, CellValue::ofNumber(1)), WorkbookError);
    EXPECT_THROW(workbook->setValue("Report", 1, 1, CellValue::ofNumber(std::nan(""))), WorkbookError);
}

// ---- a real spreadsheet program reads what we wrote

TEST_F(WorkbookWrite, LibreOfficeReadsTheWrittenValuesAndRecalculates)
{
    const QString soffice = findSoffice();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";

    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_template.xlsx")));
    workbook->setValue("Report", 2, 2, CellValue::ofNumber(12.5));
    workbook->setValue("Report", 3, 2, CellValue::ofText("7"));
    workbook->setValue("Report", 4, 2, CellValue::ofNumber(0.25));
    workbook->setValue("Report", 6, 1, CellValue::ofText("note, with \"quotes\""));
    workbook->setValue("Report", 7, 3, CellValue::ofText("Grüße"));
    const auto saved = path("report.xlsx");
    workbook->saveAs(saved);

    const std::vector<std::string> lines =
        firstSheetAsCsv(soffice, QString::fromStdString(saved.string()), m_folder.path());
    ASSERT_GE(lines.size(), 7u);
    // Six columns: the template's used range reaches F8.
    EXPECT_EQ(lines[1], "Sales,12.50,,50.0%,,");
    EXPECT_EQ(lines[2], "Costs,7.00,,,,");
    EXPECT_EQ(lines[3], "Other,0.25,,,,");
    // 12.5 + 7 + 0.25 = 19.75, which needs the "7" written as text to have been stored as a
    // number; a sum would pass over a text.
    EXPECT_EQ(lines[4], "Total,19.75,,,,"); // the total's formula was calculated again
    // CSV puts quotes around a field that contains a comma or a quote, and doubles the quotes
    // inside it.
    EXPECT_EQ(lines[5], "\"note, with \"\"quotes\"\"\",,,,,");
    EXPECT_EQ(lines[6], ",,Grüße,,,");
}

TEST_F(WorkbookWrite, LibreOfficeCalculatesFormulasOverWrittenCellsAndDatesAfresh)
{
    const QString soffice = findSoffice();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";

    // Summary: A1 1, A2 2, A3 =SUM(A1:A2) (3); B1 =Inputs!A1*10 (50); C1 =Rate*2 (8), Rate being
    // Inputs!B1; D1 formatted as text; D2 a date, D3 =D2+1; E3 =DAY(E2+1)*100+HOUR(E2).
    const auto workbook = Workbook::open(copyOf(fixture("libreoffice_formulas.xlsx")));
    workbook->setValue("Summary", 1, 1, CellValue::ofNumber(10));
    workbook->setValue("Inputs", 1, 1, CellValue::ofNumber(7));
    workbook->setValue("Inputs", 1, 2, CellValue::ofText("6"));
    workbook->setValue("Summary", 1, 4, CellValue::ofText("007"));
    workbook->setValue("Summary", 2, 4, CellValue::ofText("2024/05/01"));
    workbook->setValue("Summary", 2, 5, CellValue::ofText("2024/05/01 06:30:00"));
    const auto saved = path("report.xlsx");
    workbook->saveAs(saved);

    const std::vector<std::string> lines =
        firstSheetAsCsv(soffice, QString::fromStdString(saved.string()), m_folder.path());
    ASSERT_EQ(lines.size(), 3u);
    // A3 follows from the new A1, 10 + 2 = 12. B1 is 7 * 10 = 70 through the other sheet, and C1
    // is 6 * 2 = 12 through the defined name, so writes to Inputs must reach formulas on Summary.
    // D1 keeps its zeros as text.
    EXPECT_EQ(lines[0], "10,70,12,007,");
    EXPECT_EQ(lines[1], "2,,,2024/05/01,2024/05/01 06:30:00");
    // D3 is the day after the written date. E3 puts two results in one number: the day after May
    // 1st is 2, times 100, plus the hour 6, gives 206. A date stored with a wrong serial number or
    // without its time would change it.
    EXPECT_EQ(lines[2], "12,,,2024/05/02,206");
}

TEST_F(WorkbookWrite, LibreOfficeCountsWrittenTimesAsHoursAndLogicalsAsLogicals)
{
    const QString soffice = findSoffice();
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";

    // Typed: A4 =SUM(A1:A3)*24; B3 =ISLOGICAL(B1), B4 =AND(B1,NOT(B2)); C1 =ISNUMBER(A1),
    // C2 =ISTEXT(D1), C3 =IF(B1,1,0)+IF(B2,10,0); D1 formatted as text.
    const auto workbook = Workbook::open(copyOf(fixture("openpyxl_typed.xlsx")));
    // The three times add up to 6 + 8.5 + 16 = 30.5 hours, which A4 shows after multiplying by 24.
    // Had they been stored as texts, SUM would leave them out.
    workbook->setValue("Typed", 1, 1, CellValue::ofText("06:00"));
    workbook->setValue("Typed", 2, 1, CellValue::ofText("08:30:00"));
    workbook->setValue("Typed", 3, 1, CellValue::ofText("16:00"));
    workbook->setValue("Typed", 1, 2, CellValue::ofText("True"));
    workbook->setValue("Typed", 2, 2, CellValue::ofText("False"));
    // The same "06:00" as in A1, but D1 is formatted as text, so it stays text and ISTEXT in C2 is
    // true. Only A1 counts as a number.
    workbook->setValue("Typed", 1, 4, CellValue::ofText("06:00"));
    const auto saved = path("typed.xlsx");
    workbook->saveAs(saved);

    const std::vector<std::string> lines =
        firstSheetAsCsv(soffice, QString::fromStdString(saved.string()), m_folder.path());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "06:00:00,TRUE,TRUE,06:00");
    EXPECT_EQ(lines[1], "08:30:00,FALSE,TRUE,kept");
    // C3 is 1 + 0 = 1: B1 counts as true and B2 as false. The 10 would be added if B2 were taken
    // for true.
    EXPECT_EQ(lines[2], "16:00:00,TRUE,1,");
    EXPECT_EQ(lines[3], "30.5,TRUE,,");
}

} // namespace
