// Axis tables: labels read from the form ("Refer") or written from the stored data ("Read"), data-name
// and parameter axes, and every crossing cell filled from the values that carry its labels.
#include "platform/workbook/ZipPackage.h"
#include "reporter/core/EntryFill.h"
#include "tests/reporter/core/ReportTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QRegularExpression>

#include <set>

namespace reporter::test {
namespace {

DataEntry table(const char* xMode, const char* xName, const char* xFrom, const char* xTo, const char* yMode,
                const char* yName, const char* yFrom, const char* yTo, const char* function = "SUM")
{
    DataEntry e;
    e.intDataNo = 1;
    e.strSingleArea = "A";
    e.strWorkSheet = "Table";
    e.strTargetArea_from = "B2";
    e.strTargetArea_to = "E5";
    e.strDataFrom = "Shop.xlsx";
    e.strDataName = "Value";
    e.strDataFunction = function;
    e.strParaX_ReadRefer = xMode;
    e.strParaX_Name = xName;
    e.strParaX_from = xFrom;
    e.strParaX_to = xTo;
    e.strParaY_ReadRefer = yMode;
    e.strParaY_Name = yName;
    e.strParaY_from = yFrom;
    e.strParaY_to = yTo;
    return e;
}

StoredCell valueCell(const char* data, const char* x1, const char* y1)
{
    return cell("Value", data, x1, y1);
}

// The form's Table sheet types X labels North, South, 7, north in B1:E1 and Y labels in A2:A5: a
// date, a date with a time, a time and the text Total.
class TableFill : public ReportLibrary {
protected:
    void SetUp() override
    {
        ReportLibrary::SetUp();
        addImport("Shop.xlsx", "2005/06/15 10:00:00",
                  {cell("Region", "North"), cell("Day", "2005/06/15"), valueCell("1", "North", "2005/06/15"),
                   valueCell("2", "South", "2005/06/15"), valueCell("3", "7", "2005/06/16")});
        addImport("Shop.xlsx", "2005/06/16 10:00:00",
                  {cell("Region", "South"), cell("Day", "2005/06/16"), valueCell("10", "North", "2005/06/15"),
                   valueCell("20", "NORTH", "2005/06/16"), valueCell("4", "north", "09:30:00")});
        addImport("Shop.xlsx", "2005/06/14 10:00:00",
                  {cell("Region", "north"), valueCell("100", "South", "Total"), valueCell("5", "East", "2005/06/15")});
    }

    // What one crossing holds, computed with plain SQL over the datafile: `function` of the values
    // whose X and Y conditions hold, "" when there are none.
    std::string expectedByQuery(const std::string& function, const std::string& where, const std::string& x,
                                const std::string& y)
    {
        platform::Database db = datafile("Shop.xlsx");
        platform::Statement q =
            db.prepare("SELECT " + function + ", COUNT(*) FROM [Data] WHERE [DataName]='Value' AND " + where);
        q.bind(1, x).bind(2, y);
        EXPECT_TRUE(q.step());
        if (q.integer(1) == 0)
            return "";
        return library::numberText(std::stod(q.text(0))).toStdString();
    }
};

TEST_F(TableFill, TwoParameterAxesMatchAnIndependentQuery)
{
    const auto workbook =
        runEntries({table("Refer", "-Parameter_X1-Region", "B1", "E1", "Refer", "-Parameter_Y1-Day", "A2", "A5")});
    ASSERT_TRUE(workbook);
    const char* columns[] = {"B", "C", "D", "E"};
    const char* labels[] = {"North", "South", "7", "north"};
    const char* days[] = {"2005/06/15", "2005/06/16", "09:30:00", "Total"};
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            const std::string reference = columns[c] + std::to_string(r + 2);
            const std::string expected =
                expectedByQuery("SUM([Data])", "[Parameter_X1]=? AND [Parameter_Y1]=?", labels[c], days[r]);
            EXPECT_EQ(value(*workbook, "Table", reference.c_str()), expected) << reference;
        }
    }
    EXPECT_EQ(value(*workbook, "Table", "B2"), "11"); // labels in other letter case match
    EXPECT_EQ(value(*workbook, "Table", "B3"), "20"); // a date with a time is its date
    EXPECT_EQ(value(*workbook, "Table", "E4"), "4");  // a time-only label is its time
    EXPECT_EQ(value(*workbook, "Table", "D3"), "3");  // a number label
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
}

TEST_F(TableFill, ADataNameAxisTakesTheImportsThatCarryItsLabel)
{
    // X: the data name Region (North, South, 7, north); Y: the parameter Y1.
    const auto workbook = runEntries({table("Refer", "Region", "B1", "E1", "Refer", "-Parameter_Y1-Day", "A2", "A5")});
    ASSERT_TRUE(workbook);
    const char* columns[] = {"B", "C", "E"};
    const char* labels[] = {"North", "South", "north"};
    const char* days[] = {"2005/06/15", "2005/06/16", "09:30:00", "Total"};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 4; ++r) {
            const std::string reference = columns[c] + std::to_string(r + 2);
            const std::string expected = expectedByQuery(
                "SUM([Data])",
                "[RegID] IN (SELECT [RegID] FROM [Data] WHERE [DataName]='Region' AND [Data]=?) AND [Parameter_Y1]=?",
                labels[c], days[r]);
            EXPECT_EQ(value(*workbook, "Table", reference.c_str()), expected) << reference;
        }
    }
    // No import carries the label 7: its crossing cells keep what the form holds.
    for (const char* reference : {"D2", "D3", "D4", "D5"})
        EXPECT_EQ(value(*workbook, "Table", reference), "") << reference;
}

TEST_F(TableFill, AxisKindsAndTheirFlagsCombine)
{
    const struct {
        const char* name;
        DataEntry entry;
        std::vector<std::pair<const char*, const char*>> cells;
    } cases[] = {
        {"two data-name axes",
         table("Refer", "Region", "B1", "C1", "Refer", "Day", "A2", "A3", "COUNT"),
         {{"B2", "3"}, {"B3", "0"}, {"C2", "0"}, {"C3", "3"}}},
        {"an X axis labelled by a Y parameter",
         table("Refer", "-Parameter_Y1-Day", "A2", "A2", "Refer", "-Parameter_X1-Region", "B1", "B1", "SUM"),
         {{"A1", "11"}}},
        {"X only: the target's row",
         table("Refer", "-Parameter_X1-Region", "B1", "C1", "None", "", "", "", "SUM"),
         {{"B2", "35"}, {"C2", "102"}}},
        {"Y only: the target's column",
         table("None", "", "", "", "Refer", "-Parameter_Y1-Day", "A2", "A3", "COUNT"),
         {{"B2", "4"}, {"B3", "2"}}},
        {"plain values: the newest import's",
         table("Refer", "-Parameter_X1-Region", "B1", "B1", "Refer", "-Parameter_Y1-Day", "A2", "A2", ""),
         {{"B2", "10"}}},
        {"plain values: a crossing without data becomes empty",
         table("Refer", "-Parameter_X1-Region", "D1", "D1", "Refer", "-Parameter_Y1-Day", "A2", "A2", ""),
         {{"D2", ""}}},
        {"summaries leave a crossing without data alone",
         table("Refer", "-Parameter_X1-Region", "D1", "D1", "Refer", "-Parameter_Y1-Day", "A5", "A5", "SUM"),
         {{"D5", ""}}},
        {"a last label cell before the first gives no labels",
         table("Refer", "-Parameter_X1-Region", "C1", "B1", "Refer", "-Parameter_Y1-Day", "A2", "A5", "COUNT"),
         {{"B2", ""}, {"C2", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto workbook = runEntries({c.entry});
        ASSERT_TRUE(workbook);
        for (const auto& [reference, expected] : c.cells)
            EXPECT_EQ(value(*workbook, "Table", reference), expected) << reference;
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    }
}

TEST_F(TableFill, ConditionsLimitEveryCellOfTheTable)
{
    DataEntry e = table("Refer", "-Parameter_X1-Region", "B1", "C1", "Refer", "-Parameter_Y1-Day", "A2", "A4", "SUM");
    e.strQuery = "[Region] = \"south\" AND [Value] > \"5\"";
    const auto workbook = runEntries({e});
    ASSERT_TRUE(workbook);
    EXPECT_EQ(value(*workbook, "Table", "B2"), "10");
    EXPECT_EQ(value(*workbook, "Table", "B3"), "20");
    // The import's only value there, 4, is not selected by the condition: the sum has no values and
    // writes nothing.
    EXPECT_EQ(value(*workbook, "Table", "B4"), "");
    EXPECT_EQ(value(*workbook, "Table", "C2"), ""); // only another import has values there
}

TEST_F(TableFill, ATextValueIsReportedOncePerArea)
{
    addImport("Shop.xlsx", "2005/06/17 10:00:00",
              {valueCell("n/a", "North", "2005/06/15"), valueCell("x", "South", "2005/06/15")});
    const auto workbook = runEntries(
        {table("Refer", "-Parameter_X1-Region", "B1", "C1", "Refer", "-Parameter_Y1-Day", "A2", "A3", "AVG")});
    ASSERT_TRUE(workbook);
    EXPECT_EQ(value(*workbook, "Table", "B2"), "");   // unwritten
    EXPECT_EQ(value(*workbook, "Table", "B3"), "20"); // written
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith(tableFunctionMessage())) << messages.shown[0].toStdString();
    EXPECT_TRUE(messages.shown[0].contains("data entry 1, worksheet \"Table\"")) << messages.shown[0].toStdString();
}

TEST_F(TableFill, AxesTooLargeForOneAreaSkipTheEntryWithAMessage)
{
    // 16384 x 1000 labels would be 16 million crossing cells: a typing error, not a table.
    const auto workbook =
        runEntries({table("Refer", "-Parameter_X1-Region", "A1", "XFD1", "Refer", "-Parameter_Y1-Day", "A2", "A1001")});
    ASSERT_TRUE(workbook);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("too many")) << messages.shown[0].toStdString();
}

TEST_F(TableFill, ATwoRowAxisFillsEachColumnTwiceTheLowerLabelLast)
{
    // X labels B1:C2: B1 North, B2 a date (no X1 value), C1 South, C2 empty; Y label A3.
    const auto workbook =
        runEntries({table("Refer", "-Parameter_X1-Region", "B1", "C2", "Refer", "-Parameter_Y1-Day", "A3", "A3", "")});
    ASSERT_TRUE(workbook);
    EXPECT_EQ(value(*workbook, "Table", "B3"), ""); // North had 20 there, then the lower label found nothing
}

// ---- Labels in "Read" mode, written on the Plain sheet's empty rows.

DataEntry readX(const char* name, const char* from, const char* to, const char* sort, const char* period = "NA")
{
    DataEntry e;
    e.intDataNo = 1;
    e.strWorkSheet = "Plain";
    e.strTargetArea_from = "C20";
    e.strTargetArea_to = "-";
    e.strDataFrom = "Labels.xlsx";
    e.strDataName = "Value";
    e.strDataFunction = "COUNT";
    e.strParaX_ReadRefer = "Read";
    e.strParaX_Name = name;
    e.strParaX_from = from;
    e.strParaX_to = to;
    e.strParaX_Sort = sort;
    e.strParaX_Period = period;
    e.strParaY_ReadRefer = "None";
    return e;
}

class ReadLabels : public ReportLibrary {
protected:
    void SetUp() override
    {
        ReportLibrary::SetUp();
        addImport("Labels.xlsx", "2005/06/10 10:00:00",
                  {cell("Num", "10"), cell("Num", "100"), cell("Num", "9"), cell("Num", "007"), cell("Num", "1.50"),
                   cell("Word", "pear"), cell("Word", "Apple"), cell("Word", "apple"), cell("Date", "2005/06/14"),
                   cell("Date", "2005/05/01"), cell("Date", "2005/06/09"), cell("Value", "1", "2005/06/14"),
                   cell("Value", "2", "2005/06/01"), cell("Value", "3", "2005/06/14"), cell("Value", "4")});
    }

    std::vector<std::string> row(platform::Workbook& workbook, const char* columns, int r)
    {
        std::vector<std::string> cells;
        for (const char* c = columns; *c; ++c)
            cells.push_back(value(workbook, "Plain", (std::string(1, *c) + std::to_string(r)).c_str()));
        return cells;
    }
};

TEST_F(ReadLabels, SortOrdersKeepTheStoredTexts)
{
    using Row = std::vector<std::string>;
    const struct {
        const char* name;
        DataEntry entry;
        Row expected; // C10:I10
    } cases[] = {
        {"numbers ascending by value", readX("Num", "C10", "I10", "ASC"), {"1.50", "007", "9", "10", "100", "", ""}},
        {"numbers descending by value", readX("Num", "C10", "I10", "DESC"), {"100", "10", "9", "007", "1.50", "", ""}},
        {"any other sort is ascending", readX("Num", "C10", "I10", ""), {"1.50", "007", "9", "10", "100", "", ""}},
        {"texts once each, without regard to case",
         readX("Word", "C10", "I10", "ASC"),
         {"Apple", "pear", "", "", "", "", ""}},
        {"dates in text order",
         readX("Date", "C10", "I10", "DESC"),
         {"2005/06/14", "2005/06/09", "2005/05/01", "", "", "", ""}},
        {"a period on a data name",
         readX("Date", "C10", "I10", "ASC", "last 7 days"),
         {"2005/06/09", "2005/06/14", "", "", "", "", ""}},
        {"an empty period takes every value",
         readX("Date", "C10", "I10", "ASC", ""),
         {"2005/05/01", "2005/06/09", "2005/06/14", "", "", "", ""}},
        {"fewer cells than labels", readX("Num", "C10", "D10", "ASC"), {"1.50", "007", "", "", "", "", ""}},
        {"an empty last cell is one cell", readX("Num", "C10", "", "DESC"), {"100", "", "", "", "", "", ""}},
        {"a last cell before the first", readX("Num", "D10", "C10", "ASC"), {"", "", "", "", "", "", ""}},
        {"a dash as the last cell", readX("Num", "C10", "-", "ASC"), {"", "", "", "", "", "", ""}},
        {"a parameter axis among the entry's values",
         readX("-Parameter_X1-Day", "C10", "I10", "ASC"),
         {"", "2005/06/01", "2005/06/14", "", "", "", ""}}, // a Null first, then no numeric sort
        {"a parameter axis with a period up to today",
         readX("-Parameter_X1-Day", "C10", "I10", "DESC", "last 7 days"),
         {"2005/06/14", "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto workbook = runEntries({c.entry});
        ASSERT_TRUE(workbook);
        EXPECT_EQ(row(*workbook, "CDEFGHI", 10), c.expected);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    }
}

TEST_F(ReadLabels, ARectangleIsFilledColumnByColumn)
{
    const auto workbook = runEntries({readX("Num", "C10", "D11", "ASC")});
    ASSERT_TRUE(workbook);
    EXPECT_EQ(row(*workbook, "CD", 10), (std::vector<std::string>{"1.50", "9"}));
    EXPECT_EQ(row(*workbook, "CD", 11), (std::vector<std::string>{"007", "10"}));
}

TEST_F(ReadLabels, APeriodThatIsNoKeywordIsReportedForADataNameAxis)
{
    const auto workbook = runEntries({readX("Date", "C10", "I10", "ASC", "last year")});
    ASSERT_TRUE(workbook);
    EXPECT_EQ(row(*workbook, "CD", 10), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(messages.shown, QStringList{"An error occured while filling X parameter (date) for a table. Please check "
                                          "if you properly specify period for Parameter X."});
}

TEST_F(ReadLabels, LabelsWrittenAreReadBackByTheTable)
{
    // X labels of the parameter X1 written into C10:E10, then the table counts under each one in row 20.
    DataEntry e = readX("-Parameter_X1-Day", "C10", "E10", "DESC");
    const auto workbook = runEntries({e});
    ASSERT_TRUE(workbook);
    EXPECT_EQ(row(*workbook, "CDE", 10), (std::vector<std::string>{"2005/06/14", "2005/06/01", ""}));
    EXPECT_EQ(row(*workbook, "CDE", 20), (std::vector<std::string>{"2", "1", "0"}));
}

TEST_F(ReadLabels, LabelsThatDifferInTheCaseOfALetterBeyondAToZAreOneLabel)
{
    // As names and conditions are matched: Über and über are one label, which finds the imports of both.
    addImport("Labels.xlsx", "2005/06/11 10:00:00", {cell("Word", "Über"), cell("Value", "1"), cell("Value", "2")});
    addImport("Labels.xlsx", "2005/06/12 10:00:00", {cell("Word", "über"), cell("Value", "3")});
    const auto workbook = runEntries({readX("Word", "C10", "F10", "ASC")});
    ASSERT_TRUE(workbook);
    const std::vector<std::string> labels = row(*workbook, "CDEF", 10);
    EXPECT_EQ(labels[0], "Apple");
    EXPECT_EQ(labels[1], "pear");
    EXPECT_EQ(QString::fromStdString(labels[2]).compare(u"über", Qt::CaseInsensitive), 0) << labels[2];
    EXPECT_EQ(labels[3], "");
    EXPECT_EQ(row(*workbook, "CDE", 20), (std::vector<std::string>{"4", "4", "3"}));
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
}

TEST_F(ReadLabels, NumberLabelsAreFoundAgainByTheirStoredText)
{
    // Labels 1.50, 007, 9, 10, 100 of the data name Num, then the Value count of the import that
    // carries each: a label rewritten as 1.5 or 7 would find no import and stay unfilled.
    const auto workbook = runEntries({readX("Num", "C10", "G10", "ASC")});
    ASSERT_TRUE(workbook);
    EXPECT_EQ(row(*workbook, "CDEFG", 10), (std::vector<std::string>{"1.50", "007", "9", "10", "100"}));
    EXPECT_EQ(row(*workbook, "CDEFG", 20), (std::vector<std::string>{"4", "4", "4", "4", "4"}));
}

TEST_F(ReadLabels, LabelsOfEveryKindAreFoundAgainByTheirStoredText)
{
    // A Y axis of the parameter Y1 read into the Plain sheet's B2:B7, the Qty sum of each label
    // beside it: every label, typed into its cell or kept as text, still finds its rows.
    addImport("Stock.xlsx", "2005/06/10 10:00:00",
              {cell("Qty", "5", "", "2005/06/01 10:30:00"), cell("Qty", "7", "", "2005/06/02"),
               cell("Qty", "9", "", "007"), cell("Qty", "11", "", "06:30:00"), cell("Qty", "13", "", "True"),
               cell("Qty", "17", "", "06:00")});
    DataEntry e = table("None", "", "", "", "Read", "-Parameter_Y1-When", "B2", "B7");
    e.strWorkSheet = "Plain";
    e.strTargetArea_from = "C2";
    e.strTargetArea_to = "C7";
    e.strDataFrom = "Stock.xlsx";
    e.strDataName = "Qty";
    e.strParaY_Sort = "ASC";
    e.strParaY_Period = "NA";
    const auto workbook = runEntries({e});
    ASSERT_TRUE(workbook);
    const std::map<std::string, std::string> sums = {
        {"2005/06/01 10:30:00", "5"}, {"2005/06/02", "7"}, {"007", "9"},
        {"06:30:00", "11"},           {"True", "13"},      {"06:00", "17"}};
    const platform::Sheet& sheet = workbook->sheet("Plain");
    std::set<std::string> seen;
    for (int r = 2; r <= 7; ++r) {
        const platform::Cell label = sheet.cell(r, 2);
        const std::string text = library::normaliseLabelValue(label, false).toStdString();
        ASSERT_TRUE(sums.count(text)) << "B" << r << " holds " << text;
        seen.insert(text);
        EXPECT_EQ(value(*workbook, "Plain", ("C" + std::to_string(r)).c_str()), sums.at(text)) << text;
        // Typed where it reads back as stored, as text otherwise.
        const bool typed = text == "2005/06/02" || text == "06:30:00" || text == "True";
        EXPECT_EQ(label.kind != platform::CellKind::Text, typed) << text;
    }
    EXPECT_EQ(seen.size(), sums.size());
}

TEST_F(ReadLabels, ReadLabelsOnBothAxesFeedTheCrossings)
{
    DataEntry e = readX("Word", "C10", "D10", "ASC");
    e.strDataName = "Word";
    e.strParaY_ReadRefer = "Read";
    e.strParaY_Name = "Word";
    e.strParaY_from = "B11";
    e.strParaY_to = "B12";
    e.strParaY_Sort = "DESC";
    e.strParaY_Period = "NA";
    const auto workbook = runEntries({e});
    ASSERT_TRUE(workbook);
    EXPECT_EQ(row(*workbook, "BCD", 10), (std::vector<std::string>{"", "Apple", "pear"}));
    EXPECT_EQ(row(*workbook, "BCD", 11), (std::vector<std::string>{"pear", "3", "3"}));
    EXPECT_EQ(row(*workbook, "BCD", 12), (std::vector<std::string>{"Apple", "3", "3"}));
}

// ---- "Read" axes over label cells whose format or table would make another label of what is written

// The column names of a table part of the saved report, in order (the fixture's names need no decoding).
std::vector<std::string> tableColumnNames(const QString& report, const std::string& part)
{
    const std::string xml = platform::ZipPackage(library::toPath(report)).read(part);
    static const QRegularExpression column(QStringLiteral("<tableColumn [^>]*name=\"([^\"]*)\""));
    std::vector<std::string> names;
    for (const QRegularExpressionMatch& match : column.globalMatch(QString::fromStdString(xml)))
        names.push_back(match.captured(1).toStdString());
    return names;
}

class ReadAxes : public ReportLibrary {
protected:
    void SetUp() override
    {
        ReportLibrary::SetUp();
        addAxisImports();
    }

    // The texts of the Axes sheet's cells from one cell to another along a row or a column ("C2:C4").
    std::vector<std::string> texts(platform::Workbook& workbook, const std::string& range)
    {
        const auto colon = range.find(':');
        const platform::CellPosition first = *platform::parseCellReference(range.substr(0, colon));
        const platform::CellPosition last = *platform::parseCellReference(range.substr(colon + 1));
        std::vector<std::string> cells;
        for (std::int32_t r = first.row; r <= last.row; ++r) {
            for (std::int32_t c = first.column; c <= last.column; ++c)
                cells.push_back(value(workbook, "Axes", platform::cellReference(r, c).c_str()));
        }
        return cells;
    }
};

TEST_F(ReadAxes, EveryLabelWrittenFindsItsValuesWhateverItsCellMakesOfIt)
{
    // AxisForm.xlsx: label cells formatted as dates (C, G), as dates with times (E) and as times (I),
    // each with 0 in the column beside it; the tables Months (B7:D8, header Jan, Feb, Mar) and
    // Quarter (F7:I8, header Jan, Feb, Mar, Apr) with 0 under their headers.
    using Texts = std::vector<std::string>;
    const struct {
        const char* name;
        DataEntry entry;
        std::vector<std::pair<std::string, Texts>> cells; // as the saved report reads them
    } cases[] = {
        {"date-time labels in cells formatted as dates",
         readAxisEntry(1, "Stamped", false, "C2", "C4", "ASC", "D2"),
         {{"C2:C4", {"2005/06/01 10:30:00", "2005/06/02", "2005/06/03"}}, {"D2:D4", {"5", "7", "9"}}}},
        {"date-time labels in cells formatted as dates with times",
         readAxisEntry(1, "Stamped", false, "E2", "E4", "DESC", "F2"),
         {{"E2:E4", {"2005/06/03", "2005/06/02", "2005/06/01 10:30:00"}}, {"F2:F4", {"9", "7", "5"}}}},
        {"a number, a text and a logical in cells formatted as dates",
         readAxisEntry(1, "Mixed", false, "G2", "G4", "ASC", "H2"),
         {{"G2:G4", {"12", "abc", "True"}}, {"H2:H4", {"11", "17", "13"}}}},
        {"a number, a text and a logical in cells formatted as times",
         readAxisEntry(1, "Mixed", false, "I2", "I4", "DESC", "J2"),
         {{"I2:I4", {"True", "abc", "12"}}, {"J2:J4", {"13", "17", "11"}}}},
        {"a header whose old label lies after the cell that takes it",
         readAxisEntry(1, "Sold", true, "B7", "D7", "DESC", "B8"),
         {{"B7:D7", {"Mar", "Feb", "Apr"}}, {"B8:D8", {"5", "2", "3"}}}},
        {"a header whose old labels stay in their cells",
         readAxisEntry(1, "Sold", true, "B7", "D7", "ASC", "B8"),
         {{"B7:D7", {"Apr", "Feb", "Mar"}}, {"B8:D8", {"3", "2", "5"}}}},
        {"part of a header, a column beyond the axis keeping a label of the axis",
         readAxisEntry(1, "Sold", true, "F7", "H7", "DESC", "F8"),
         {{"F7:I7", {"Mar", "Feb", "Apr2", "Apr"}}, {"F8:I8", {"5", "2", "3", "0"}}}},
        {"part of a header in the other order",
         readAxisEntry(1, "Sold", true, "F7", "H7", "ASC", "F8"),
         {{"F7:I7", {"Apr2", "Feb", "Mar", "Apr"}}, {"F8:I8", {"3", "2", "5", "0"}}}},
    };
    const QString form = reportFormFixture("AxisForm.xlsx");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto workbook = runEntries({c.entry}, form);
        ASSERT_TRUE(workbook);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
        for (const auto& [range, expected] : c.cells)
            EXPECT_EQ(texts(*workbook, range), expected) << range;
        // Every table column is named as its header cell reads.
        EXPECT_EQ(tableColumnNames(lastSaved(), "xl/tables/table1.xml"), texts(*workbook, "B7:D7"));
        EXPECT_EQ(tableColumnNames(lastSaved(), "xl/tables/table2.xml"), texts(*workbook, "F7:I7"));
    }
}

} // namespace
} // namespace reporter::test
