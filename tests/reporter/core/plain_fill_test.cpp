// Plain areas: which imports a data entry's conditions leave, which of their values qualify, and how
// they are written: raw values in "RD" or "DR" order, the newest one into a single cell, or a summary.
#include "reporter/core/EntryFill.h"
#include "tests/reporter/core/ReportTestSupport.h"
#include "tests/support/QtPrinters.h"

namespace reporter::test {
namespace {

// A data entry for the sheet "Plain" with both axes set to "None", which is what leads to a plain
// fill. A "-" as the last cell means a single target cell, and a function name turns the fill into
// a summary. The number 1 is what the messages checked below begin with.
DataEntry entry(const char* dataName, const char* from, const char* to = "-", const char* function = "")
{
    DataEntry e;
    e.intDataNo = 1;
    e.strWorkSheet = "Plain";
    e.strTargetArea_from = from;
    e.strTargetArea_to = to;
    e.strDataFrom = "Sales.xlsx";
    e.strDataName = dataName;
    e.strDataFunction = function;
    e.strParaX_ReadRefer = "None";
    e.strParaY_ReadRefer = "None";
    return e;
}

// Takes the entry by value, so a shared base entry can be varied row by row without being changed.
// It sets the four condition fields together: a second call on its result would blank what the
// first one set.
DataEntry with(DataEntry e, const char* query, const char* parameterQuery = "", const char* dateData = "",
               const char* datePeriod = "")
{
    e.strQuery = query;
    e.strParameterQuery = parameterQuery;
    e.strDateQuery_Data = dateData;
    e.strDateQuery_Period = datePeriod;
    return e;
}

// Five imports of one data form, on 2005/06/10 to 2005/06/14 (the fixed clock's today is 06/15).
class PlainFill : public ReportLibrary {
protected:
    void SetUp() override
    {
        // The base class must set up its library before imports can be added to it.
        ReportLibrary::SetUp();
        // RegIDs 1..5; the import dates are not in RegID order, so that "newest" is tested.
        addImport("Sales.xlsx", "2005/06/12 09:00:00",
                  {cell("Qty", "10", "A"), cell("Region", "North"), cell("Day", "2005/06/12"), cell("Score", "25"),
                   cell("Score", "50"), cell("COLOR", "NORTH")});
        // The newest import by date, though the second by RegID. In RegID order the Qty values are
        // 10, 95, 8.5 and 3, with a sum of 116.5.
        addImport("Sales.xlsx", "2005/06/14 09:00:00",
                  {cell("Qty", "95", "B"), cell("Region", "South"), cell("Day", "2005/06/14"), cell("Score", "10"),
                   cell("COLOR", "red")});
        // The import date lies within the last 7 days but the stored Day does not, so a period on
        // Day that went by the import date would wrongly take this 8.5.
        addImport("Sales.xlsx", "2005/06/10 09:00:00",
                  {cell("Qty", "8.5", "A"), cell("Region", "north"), cell("Day", "2005/06/01"), cell("Score", "40")});
        // Has no Qty, so it can meet a condition without adding anything to a sum.
        addImport("Sales.xlsx", "2005/06/11 09:00:00", {cell("Note", "abc"), cell("Region", "West")});
        // Has a Qty but no Day and no Score: a condition on either of these drops its 3.
        addImport("Sales.xlsx", "2005/06/13 09:00:00", {cell("Qty", "3", "B"), cell("Region", "Northern")});
    }
};

struct SumCase {
    const char* name;
    DataEntry entry;
    const char* expected; // the SUM written into B2, "" when nothing
};

// The sum tells which values were taken, because no two selections out of 10, 95, 8.5 and 3 add up
// to the same number. Conditions on other data names choose imports, while conditions on the
// entry's own name choose among the values of those imports.
TEST_F(PlainFill, ConditionsChooseTheImportsAndTheValues)
{
    const DataEntry sum = entry("Qty", "B2", "-", "SUM");
    // For [Qty] > "9" AND [Region] = "north" the region leaves the imports with 10 and 8.5, and
    // the own-data condition keeps the 10. For [Score] > "30" the first import passes by its 50
    // although it also holds 25, the third by its 40: 10 + 8.5 = 18.5. No import has both the
    // regions North and South, so those two joined by OR leave nothing.
    const SumCase cases[] = {
        {"no condition takes every value", sum, "116.5"},
        {"own-data ordering compares numbers", with(sum, "[Qty] > \"9\""), "105"},
        {"own-data condition and another", with(sum, "[Qty] > \"9\" AND [Region] = \"north\""), "10"},
        {"another data name, without regard to case", with(sum, "[Region] = \"NORTH\""), "18.5"},
        {"<> compares text", with(sum, "[Region] <> \"North\""), "98"},
        {"like", with(sum, "[Region] like \"%orth%\""), "21.5"},
        {"an import meets a condition through any of its values", with(sum, "[Score] > \"30\""), "18.5"},
        {"names and values holding OR", with(sum, "[COLOR] = \"NORTH\""), "10"},
        {"a date period on a data name", with(sum, "", "", "Day", "last 7 days"), "105"},
        {"a date period and a condition", with(sum, "[Region] = \"North\"", "", "Day", "last 7 days"), "10"},
        {"a set that is empty leaves nothing", with(sum, "[Region] = \"East\"", "", "Day", "last 7 days"), ""},
        {"a period that is no keyword limits nothing", with(sum, "", "", "Day", "last year"), "116.5"},
        {"an empty period limits nothing", with(sum, "", "", "Day", ""), "116.5"},
        {"a parameter condition", with(sum, "", "[Parameter_X1] = \"a\""), "18.5"},
        {"a parameter condition and an own-data one", with(sum, "[Qty] < \"9\"", "[Parameter_X1] = \"A\""), "8.5"},
        {"conditions of both kinds", with(sum, "[Region] like \"North%\"", "[Parameter_X1] = \"B\""), "3"},
        // A conjunction plays no part: conditions joined by OR must all hold, as with AND.
        {"OR between an own-data condition and another", with(sum, "[Qty] > \"9\" OR [Region] = \"north\""), "10"},
        {"OR between two sets leaves the imports in both",
         with(sum, "[Region] = \"North\" OR [Region] = \"South\""), ""},
        {"OR between parameter conditions", with(sum, "", "[Parameter_X1] = \"A\" OR [Parameter_X1] = \"B\""), ""},
        {"OR in both strings", with(sum, "[Region] like \"North%\" OR [Qty] < \"9\"", "[Parameter_X1] = \"B\" OR [Parameter_X1] like \"%\""), "3"},
    };
    for (const SumCase& c : cases) {
        // Puts the row's name on failures, including those raised inside the helpers called below.
        SCOPED_TRACE(c.name);
        const auto workbook = runEntries({c.entry});
        // Stops the test here, since the workbook is dereferenced next.
        ASSERT_TRUE(workbook);
        EXPECT_EQ(value(*workbook, "Plain", "B2"), c.expected);
        // An empty result is an ordinary outcome and must not be reported as a fault.
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    }
}

// F5 holds the text "template" in the form, so finding it afterwards shows that the cell was not
// written. Three outcomes are kept apart: no value selected leaves the cell alone, values selected
// but none qualifying give 0 or "NoData", and qualifying values give the figure. COUNT writes a
// number in each case.
TEST_F(PlainFill, SummariesOverEmptyAndUnqualifiedResults)
{
    // [Qty] > "1000" selects 95, 8.5 and 3 by text order, but no number among them is greater, so
    // SUM writes 0 and AVG "NoData". AVG over everything is 116.5 / 4 = 29.125. SDV divides by the
    // count less one: 8.5 and 3 lie 2.75 from their mean 5.75, which gives the root of 15.125 / 1,
    // about 3.889. With one value that divisor would be 0, hence "NoData".
    const struct {
        const char* function;
        const char* query;
        const char* expected;
    } cases[] = {
        // An empty result: nothing is written, COUNT writes 0.
        {"SUM", "[Region] = \"East\"", "template"},
        {"AVG", "[Region] = \"East\"", "template"},
        {"MIN", "[Region] = \"East\"", "template"},
        {"MAX", "[Region] = \"East\"", "template"},
        {"SDV", "[Region] = \"East\"", "template"},
        {"COUNT", "[Region] = \"East\"", "0"},
        // Own-data conditions that select no value leave the result empty too.
        {"SUM", "[Qty] = \"1000\"", "template"},
        {"AVG", "[Qty] like \"%x%\"", "template"},
        {"MIN", "[Qty] < \"1\"", "template"},
        {"MAX", "[Qty] <> \"Qty\" AND [Qty] = \"7\"", "template"},
        {"SDV", "[Qty] = \"1000\"", "template"},
        {"COUNT", "[Qty] = \"1000\"", "0"},
        // Values that no own-data condition passes.
        {"SUM", "[Qty] > \"1000\"", "0"},
        {"AVG", "[Qty] > \"1000\"", "NoData"},
        {"MIN", "[Qty] > \"1000\"", "NoData"},
        {"MAX", "[Qty] > \"1000\"", "NoData"},
        {"SDV", "[Qty] > \"1000\"", "NoData"},
        {"COUNT", "[Qty] > \"1000\"", "0"},
        // One value.
        {"SUM", "[Qty] = \"95\"", "95"},
        {"AVG", "[Qty] = \"95\"", "95"},
        {"MIN", "[Qty] = \"95\"", "95"},
        {"MAX", "[Qty] = \"95\"", "95"},
        {"SDV", "[Qty] = \"95\"", "NoData"},
        {"COUNT", "[Qty] = \"95\"", "1"},
        // Several values: 10, 95, 8.5, 3.
        {"AVG", "", "29.125"},
        {"MIN", "", "3"},
        {"MAX", "", "95"},
        {"COUNT", "", "4"},
        {"SDV", "[Qty] < \"9\"", "3.88908729652601"},
        {"SDV", "[Qty] = \"10\" AND [Qty] = \"10\"", "NoData"},
        {"sum", "", "template"}, // no function of that name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.query);
        const auto workbook = runEntries({with(entry("Qty", "F5", "-", c.function), c.query)});
        ASSERT_TRUE(workbook);
        EXPECT_EQ(value(*workbook, "Plain", "F5"), c.expected);
    }
}

// A missing label is Null and not an empty text. It fails <> as well as =, and even the pattern
// "%", so a negative condition does not bring in values without the label.
TEST_F(PlainFill, ANullParameterMeetsNoCondition)
{
    // Units 5 has no Y1 and no Y2 label (both Null); Units 7 has Y1 "North" and the Y2 date 2005/06/14.
    addImport("Sales.xlsx", "2005/06/14 10:00:00",
              {cell("Units", "5"), StoredCell{"Units", "7", {"", "", "", "North", "2005/06/14", ""}}});
    // COUNT with <> "South" gives 1 because the unlabelled 5 is left out. "North" does not come
    // before "M", so that SUM selects nothing and the template text stays.
    const struct {
        const char* function;
        const char* parameterQuery;
        const char* dateData;
        const char* expected;
    } cases[] = {
        {"COUNT", "[Parameter_Y1] <> \"South\"", "", "1"},
        {"SUM", "[Parameter_Y1] < \"M\"", "", "template"}, // no value selected: nothing written
        {"COUNT", "[Parameter_Y1] = \"\"", "", "0"},
        {"SUM", "[Parameter_Y1] like \"%\"", "", "7"},
        {"SUM", "", "-Parameter_Y2-Day", "7"}, // a period on a parameter column
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + c.parameterQuery + c.dateData);
        // The period is passed in every row but takes effect just where dateData names what it
        // applies to; elsewhere it must limit nothing.
        const auto workbook =
            runEntries({with(entry("Units", "F5", "-", c.function), "", c.parameterQuery, c.dateData, "last 7 days")});
        ASSERT_TRUE(workbook);
        EXPECT_EQ(value(*workbook, "Plain", "F5"), c.expected);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    }
}

// 0.1 has no exact binary form, so a mean worked out from a running sum can miss it by a rounding
// error. The deviation of equal values must still come out as exactly 0, not as a tiny number.
TEST_F(PlainFill, EqualValuesHaveNoDeviation)
{
    addImport("Sales.xlsx", "2005/06/14 10:00:00", {cell("Same", "0.1"), cell("Same", "0.1"), cell("Same", "0.1")});
    const auto workbook = runEntries({entry("Same", "B2", "-", "SDV")});
    ASSERT_TRUE(workbook);
    EXPECT_EQ(value(*workbook, "Plain", "B2"), "0");
}

// One value that is no number stops the whole summary: the 4 is not summed on its own, and the
// cell keeps its text. COUNT does not read the values as numbers, so both are counted.
TEST_F(PlainFill, ATextValueStopsTheNumericSummariesButIsCounted)
{
    addImport("Sales.xlsx", "2005/06/14 10:00:00", {cell("Mixed", "4"), cell("Mixed", "n/a")});
    for (const char* function : {"SUM", "AVG", "MIN", "MAX", "SDV"}) {
        SCOPED_TRACE(function);
        const auto workbook = runEntries({entry("Mixed", "F5", "-", function)});
        ASSERT_TRUE(workbook);
        EXPECT_EQ(value(*workbook, "Plain", "F5"), "template");
        // Exactly one message in each round, so the list must not carry over messages from the run
        // before.
        EXPECT_EQ(messages.shown, QStringList{plainFunctionMessage()});
    }
    const auto counted = runEntries({entry("Mixed", "F5", "-", "COUNT")});
    ASSERT_TRUE(counted);
    EXPECT_EQ(value(*counted, "Plain", "F5"), "2");
    EXPECT_TRUE(messages.shown.isEmpty());
}

// Newest goes by import date, not by RegID. B2 takes 95 from RegID 2, although RegID 5 also holds
// a Qty.
TEST_F(PlainFill, ASingleCellTakesTheNewestImportsValue)
{
    // For B3 the pattern leaves the imports of 06/12, 06/10 and 06/13, and the last of these gives
    // 3. The three entries share one run but have a target cell each.
    const auto workbook = runEntries({entry("Qty", "B2"), with(entry("Qty", "B3"), "[Region] like \"North%\""),
                                      with(entry("Qty", "B4"), "[Region] = \"East\"")});
    ASSERT_TRUE(workbook);
    EXPECT_EQ(value(*workbook, "Plain", "B2"), "95"); // 2005/06/14
    EXPECT_EQ(value(*workbook, "Plain", "B3"), "3");  // 2005/06/13
    EXPECT_EQ(value(*workbook, "Plain", "B4"), "");   // nothing qualifies: an empty text
}

// Case is folded beyond A to Z, which SQLite's own NOCASE does not do: accented Latin and Greek
// names must match as well. Folding does not strip accents, so "Umsatz" finds nothing.
TEST_F(PlainFill, ADataNameIsFoundInAnotherCaseOfAnyLetter)
{
    addImport("Sales.xlsx", "2005/06/14 10:00:00", {cell("Ümsatz", "7"), cell("Σύνολο", "9"), cell("été", "11")});
    const struct {
        const char* dataName;
        const char* target;
        const char* expected;
    } cases[] = {
        {"ümsatz", "B2", "7"}, {"ÜMSATZ", "B3", "7"}, {"ΣΎΝΟΛΟ", "B4", "9"},
        {"ÉTÉ", "B5", "11"},   {"Umsatz", "B6", ""}, // another letter is another name
    };
    // One run fills all the names, each into its own cell, so a wrong match shows in the cell of
    // that name.
    std::vector<DataEntry> entries;
    for (const auto& c : cases)
        entries.push_back(entry(c.dataName, c.target));
    const auto workbook = runEntries(entries);
    ASSERT_TRUE(workbook);
    for (const auto& c : cases)
        EXPECT_EQ(value(*workbook, "Plain", c.target), c.expected) << c.dataName;
}

// "RD" fills a row to its end before going down, "DR" fills a column to its end before going
// across. The values come in RegID order, 10, 95, 8.5, 3, and not in order of date.
TEST_F(PlainFill, AreasTakeTheValuesInImportOrderAndFillDirection)
{
    const struct {
        const char* name;
        const char* from;
        const char* to;
        const char* direction;
        // The cells to look at and what they must hold. Some rows add the cell after the last
        // value, or one just outside the area, expected empty, to show that the fill stopped
        // there.
        std::vector<std::pair<const char*, const char*>> cells;
    } cases[] = {
        {"RD across then down", "G1", "I2", "RD", {{"G1", "10"}, {"H1", "95"}, {"I1", "8.5"}, {"G2", "3"}, {"H2", ""}}},
        {"DR down then across", "G1", "I2", "DR", {{"G1", "10"}, {"G2", "95"}, {"H1", "8.5"}, {"H2", "3"}, {"I1", ""}}},
        {"no direction is DR", "G1", "H2", "", {{"G1", "10"}, {"G2", "95"}, {"H1", "8.5"}, {"H2", "3"}}},
        {"an area smaller than the values", "G1", "H1", "RD", {{"G1", "10"}, {"H1", "95"}, {"G2", ""}}},
        {"two-letter columns", "AY3", "BA3", "RD", {{"AY3", "10"}, {"AZ3", "95"}, {"BA3", "8.5"}}},
        {"a last cell before the first fills nothing", "H2", "G1", "RD", {{"H2", ""}, {"G1", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "AY3" row crosses from AZ to BA, where the column letters carry over. In the last
        // row the end lies before the start, and the corners are not swapped to make an area of
        // it.
        DataEntry e = entry("Qty", c.from, c.to);
        e.strFillDirection = c.direction;
        const auto workbook = runEntries({e});
        ASSERT_TRUE(workbook);
        for (const auto& [reference, expected] : c.cells)
            EXPECT_EQ(value(*workbook, "Plain", reference), expected) << reference;
    }
}

// This differs from a summary without values, which leaves its cell alone: here an empty text
// replaces the "template" in F5. E1 lies outside the area and shows that the rest of the sheet
// stays.
TEST_F(PlainFill, AnAreaWithoutValuesEmptiesItsFirstCellOnly)
{
    const auto workbook = runEntries({with(entry("Qty", "F5", "F6"), "[Region] = \"East\"")});
    ASSERT_TRUE(workbook);
    EXPECT_EQ(value(*workbook, "Plain", "F5"), "");
    EXPECT_EQ(value(*workbook, "Plain", "F6"), "");
    EXPECT_EQ(value(*workbook, "Plain", "E1"), "kept");
}

TEST_F(PlainFill, AnAreaHoldingACellThatCannotBeWrittenIsNotFilledAtAll)
{
    // The form's C2:D2 is one array formula, which no cell of it can be changed apart from.
    const std::int64_t id = registerReport("Array.xlsx", reportFormFixture("ArrayForm.xlsx"));
    // B2 could be written on its own and comes first in the fill. That it keeps its text shows
    // that the whole area is checked before anything is written.
    DataEntry area = entry("Qty", "B2", "D2");
    area.strFillDirection = "RD";
    addEntry(id, area);
    DataEntry next = entry("Qty", "F5", "-", "COUNT");
    // A number of its own: the message is checked for entry 1, and this one must still be filled.
    next.intDataNo = 2;
    addEntry(id, next);

    const RunResult result = runScheduled();
    ASSERT_TRUE(result.saved) << result.failure.toStdString();
    const auto workbook = saved();
    EXPECT_EQ(value(*workbook, "Plain", "B2"), "template");
    EXPECT_EQ(value(*workbook, "Plain", "F5"), "4"); // the run goes on with the next entry
    // An assertion that stops the test, since the first message is read next.
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith("Data entry 1 (worksheet \"Plain\") of Array.xlsx was not filled: "))
        << messages.shown[0].toStdString();
    EXPECT_TRUE(messages.shown[0].contains("the cell C2 is part of the array formula over C2:D2"))
        << messages.shown[0].toStdString();
}

// A condition string is read by a strict grammar, and a string that does not fit it fails as a
// whole: the valid comparison at its start is not used by itself.
TEST_F(PlainFill, HostileConditionStringsFailTheirEntryAndChangeNothing)
{
    // The rows break the grammar in different places: text after a complete comparison, an unknown
    // operator, a quotation mark or bracket left open, a doubled quotation mark inside a value,
    // and a column that is no parameter column in a parameter condition.
    const struct {
        const char* query;
        const char* parameterQuery;
    } cases[] = {
        {"[Qty] = \"1\"; DELETE FROM [Data]", ""},
        {"[Qty] = \"1\" -- comment", ""},
        {"[Qty] ~ \"1\"", ""},
        {"[Qty] = \"1", ""},
        {"[Qty = \"1\"", ""},
        {"[Qty] = \"a\"\"b\"", ""},
        {"[Qty]) = \"1\"", ""},
        {"", "[Parameter_X1] = \"A\" AND [DataName] = \"Qty\""},
        {"", "[Parameter_X9] = \"A\""},
        {"", "[Parameter_X1] = \"A\"; DROP TABLE [Data]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.query) + c.parameterQuery);
        const auto workbook = runEntries({with(entry("Qty", "F5", "-", "SUM"), c.query, c.parameterQuery)});
        ASSERT_TRUE(workbook);
        EXPECT_EQ(value(*workbook, "Plain", "F5"), "template");
        ASSERT_EQ(messages.shown.size(), 1);
        // The message must repeat the string in full, so that it can be found in the definition.
        // One of the two strings is empty in each row, and the other is the one looked for.
        const QString quoted = QString::fromUtf8(*c.query ? c.query : c.parameterQuery);
        EXPECT_TRUE(messages.shown[0].startsWith("Data entry 1 ")) << messages.shown[0].toStdString();
        EXPECT_TRUE(messages.shown[0].contains(quoted)) << messages.shown[0].toStdString();
    }
    platform::Database data = datafile("Sales.xlsx");
    platform::Statement count = data.prepare("SELECT COUNT(*) FROM [Data]");
    ASSERT_TRUE(count.step());
    // The cells of the five imports: 6 + 5 + 4 + 2 + 2 = 19. Any other number would mean that a
    // string had reached the data.
    EXPECT_EQ(count.integer(0), 19);
}

} // namespace
} // namespace reporter::test
