#include "reporter/core/ConditionString.h"
#include "reporter/definition/ReportPage.h"
#include "tests/reporter/definition/definition_support.h"

#include <gtest/gtest.h>

namespace reporter {
namespace {

using namespace area_field;

// A table page with every field set and Read/Refer axes.
ReportPage tablePage()
{
    ReportPage page;
    page.SingleArea = "A";
    page.WorkSheet = "Detail";
    page.TargetArea_from = "B2";
    page.TargetArea_to = "D9";
    page.DataFrom = "Sales.xlsx";
    page.DataName = "Qty";
    page.x = {true, false, false, 2, "-Parameter_X1-Month", "B1", "D1", "last month"};
    page.y = {false, true, false, 3, "Region", "A2", "A9", "NA"};
    page.conditions[0] = {"Region", "=", "North"};
    page.conditions[1] = {"-Parameter_Y2-Week", "includes", "05"};
    page.conditions[2] = {"Qty", ">", "10"};
    page.DataFunction = "Number of data";
    page.DateQuery_Data = "Day";
    page.DateQuery_Period = "last week";
    page.FillDirection = "RD";
    return page;
}

ReportPage singleCellPage()
{
    ReportPage page = tablePage();
    page.SingleArea = "S";
    page.TargetArea_to = "Z99"; // left over from a table frame: not written
    return page;
}

TEST(ReportPageRows, ATablePageWritesEveryFieldInItsStoredForm)
{
    const EntryRows rows = entryRows(tablePage(), 7, 3);
    EXPECT_EQ(rows.area.formId, 7);
    EXPECT_EQ(rows.area.dataNo, 3);
    const std::pair<int, const char*> expected[] = {
        {SingleArea, "A"},
        {WorkSheet, "Detail"},
        {TargetArea_from, "B2"},
        {TargetArea_to, "D9"},
        {DataFrom, "Sales.xlsx"},
        {DataName, "Qty"},
        {FillDirection, "RD"},
        {ParaX_ReadRefer, "Read"},
        {ParaX_Sort, "ASC"},
        {ParaX_Name, "-Parameter_X1-Month"},
        {ParaX_from, "B1"},
        {ParaX_to, "D1"},
        {ParaY_ReadRefer, "Refer"},
        {ParaY_Sort, "DESC"},
        {ParaY_Name, "Region"},
        {ParaY_from, "A2"},
        {ParaY_to, "A9"},
        {Query, R"([Region] = "North" AND [Qty] > "10")"},
        {ParameterQuery, R"([Parameter_Y2] like "%05%")"},
        {DataFunction, "COUNT"},
        {ParaX_Period, "last month"},
        {ParaY_Period, "NA"},
        {DateQuery_Data, "Day"},
        {DateQuery_Period, "last week"},
    };
    for (const auto& [field, text] : expected)
        EXPECT_EQ(rows.area.fields[static_cast<std::size_t>(field)], QString(text)) << dataAreaColumn(field);

    EXPECT_EQ(rows.queries.formId, 7);
    EXPECT_EQ(rows.queries.dataNo, 3);
    EXPECT_EQ(rows.queries.conditions[1],
              (QueriesRow::Condition{QString("-Parameter_Y2-Week"), QString("like"), QString("05")}))
        << "includes is stored as like, its value without wildcards";
    EXPECT_EQ(rows.queries.conditions[3], QueriesRow::Condition{});
}

TEST(ReportPageRows, ASingleCellWritesNoTableFieldsWhateverThePageHolds)
{
    const EntryRows rows = entryRows(singleCellPage(), 1, 1);
    EXPECT_EQ(rows.area.fields[TargetArea_to], QString("-"));
    for (const int field : {FillDirection, ParaX_ReadRefer, ParaX_Sort, ParaX_Name, ParaX_from, ParaX_to,
                            ParaY_ReadRefer, ParaY_Sort, ParaY_Name, ParaY_from, ParaY_to, ParaX_Period, ParaY_Period})
        EXPECT_EQ(rows.area.fields[static_cast<std::size_t>(field)], std::nullopt) << dataAreaColumn(field);
    EXPECT_EQ(rows.area.fields[DataFunction], QString("COUNT"));
    EXPECT_EQ(rows.area.fields[DateQuery_Period], QString("last week"));
}

TEST(ReportPageRows, EmptyAndUnchosenFieldsFollowTheirRules)
{
    const struct {
        const char* name;
        std::function<void(ReportPage&)> change;
        int field;
        std::optional<QString> stored;
    } cases[] = {
        {"an area left open ends in a dash", [](ReportPage& p) { p.TargetArea_to.clear(); }, TargetArea_to, "-"},
        {"an empty worksheet is written empty", [](ReportPage& p) { p.WorkSheet.clear(); }, WorkSheet, ""},
        {"an empty data form is written empty", [](ReportPage& p) { p.DataFrom.clear(); }, DataFrom, ""},
        {"an empty data name is written empty", [](ReportPage& p) { p.DataName.clear(); }, DataName, ""},
        {"no role chosen writes no role", [](ReportPage& p) { p.x.read = false; }, ParaX_ReadRefer, std::nullopt},
        {"the None role", [](ReportPage& p) { p.y = {false, false, true, 0, {}, {}, {}, {}}; }, ParaY_ReadRefer,
         "None"},
        {"sort code 1 is None", [](ReportPage& p) { p.x.sort = 1; }, ParaX_Sort, "None"},
        {"no sort chosen writes no sort", [](ReportPage& p) { p.y.sort = 0; }, ParaY_Sort, std::nullopt},
        {"an empty axis name", [](ReportPage& p) { p.x.name.clear(); }, ParaX_Name, std::nullopt},
        {"no fill order", [](ReportPage& p) { p.FillDirection.clear(); }, FillDirection, std::nullopt},
        {"Stdev", [](ReportPage& p) { p.DataFunction = "Stdev"; }, DataFunction, "SDV"},
        {"Average", [](ReportPage& p) { p.DataFunction = "Average"; }, DataFunction, "AVG"},
        {"a typed function is not stored", [](ReportPage& p) { p.DataFunction = "Median"; }, DataFunction,
         std::nullopt},
        {"a function of another case is not stored", [](ReportPage& p) { p.DataFunction = "sum"; }, DataFunction,
         std::nullopt},
        {"no conditions leave Query Null", [](ReportPage& p) { p.conditions = {}; }, Query, std::nullopt},
        {"no parameter rows leave ParameterQuery Null", [](ReportPage& p) { p.conditions[1] = {}; }, ParameterQuery,
         std::nullopt},
        {"a typed like is stored with wildcards",
         [](ReportPage& p) {
             p.conditions = {}, p.conditions[4] = {"Qty", "like", "7"};
         },
         Query, R"([Qty] like "%7%")"},
        {"an empty value gives two quotes",
         [](ReportPage& p) {
             p.conditions = {}, p.conditions[6] = {"Qty", "<>", ""};
         },
         Query, R"([Qty] <> "")"},
        {"no date query", [](ReportPage& p) { p.DateQuery_Data.clear(); }, DateQuery_Data, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportPage page = tablePage();
        c.change(page);
        EXPECT_EQ(entryRows(page, 1, 1).area.fields[static_cast<std::size_t>(c.field)], c.stored);
    }
}

TEST(ReportPageRows, AnEntryWithoutConditionsHasAnEmptyQueriesRow)
{
    ReportPage page = singleCellPage();
    page.conditions = {};
    const EntryRows rows = entryRows(page, 4, 2);
    EXPECT_EQ(rows.queries.formId, 4);
    EXPECT_EQ(rows.queries.dataNo, 2);
    for (const QueriesRow::Condition& condition : rows.queries.conditions)
        EXPECT_EQ(condition, QueriesRow::Condition{});
}

TEST(ReportPageRows, TheBuiltStringsReadBackThroughTheEnginesParser)
{
    const EntryRows rows = entryRows(tablePage(), 1, 1);
    EXPECT_EQ(parseConditionString(rows.area.text(Query), ConditionField::Query),
              (std::vector<ConditionPiece>{{"Region", "=", "North"}, {"Qty", ">", "10"}}));
    EXPECT_EQ(parseConditionString(rows.area.text(ParameterQuery), ConditionField::ParameterQuery),
              (std::vector<ConditionPiece>{{"Parameter_Y2", "like", "%05%"}}));
}

TEST(ReportPageRows, AConditionOutsideTheStoredFormIsRefused)
{
    ReportPage page = tablePage();
    page.conditions[5] = {"Qty", "=", R"(1" OR "1"="1)"};
    EXPECT_THROW(entryRows(page, 1, 1), ConditionError);
}

TEST(ReportPageLoad, StoredRowsBecomePagesWithEveryKeywordShownAgain)
{
    StoredDefinition stored;
    for (int k = 1; k <= 2; ++k) {
        const EntryRows rows = entryRows(k == 1 ? singleCellPage() : tablePage(), 5, k);
        stored.areas.push_back(rows.area);
        stored.queries.push_back(rows.queries);
    }
    const std::vector<ReportPage> pages = pagesFromDefinition(stored);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[1], tablePage());
    ReportPage single = singleCellPage();
    single.TargetArea_to = "-";
    single.x = single.y = {};
    single.FillDirection.clear();
    EXPECT_EQ(pages[0], single);
}

TEST(ReportPageLoad, UnknownStoredKeywordsShowAsNothingChosen)
{
    DataAreaRow area;
    area.dataNo = 1;
    area.fields[SingleArea] = QString("A");
    area.fields[ParaX_ReadRefer] = QString("read");
    area.fields[ParaY_ReadRefer] = QString("Both");
    area.fields[ParaX_Sort] = QString("asc");
    area.fields[DataFunction] = QString("MEDIAN");
    area.fields[ParaX_Period] = QString("last year");
    QueriesRow queries;
    queries.dataNo = 1;
    queries.conditions[2] = {QString("Qty"), QString("=="), std::nullopt};
    const std::vector<ReportPage> pages = pagesFromDefinition({{area}, {queries}});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].x, (AxisPage{false, false, false, 0, {}, {}, {}, "last year"}));
    EXPECT_EQ(pages[0].y, AxisPage{});
    EXPECT_EQ(pages[0].DataFunction, QString());
    EXPECT_EQ(pages[0].conditions[2], (ConditionTexts{"Qty", "==", ""}));
}

TEST(ReportPageLoad, ConditionRowsGoToThePageOfTheirDataNumber)
{
    StoredDefinition stored;
    for (int k = 1; k <= 3; ++k) {
        DataAreaRow area;
        area.dataNo = k * 10; // the areas fill pages by their order, whatever their numbers
        area.fields[SingleArea] = QString("S");
        stored.areas.push_back(area);
    }
    QueriesRow second;
    second.dataNo = 2;
    second.conditions[0] = {QString("Region"), QString("like"), QString("N")};
    QueriesRow outside;
    outside.dataNo = 4;
    outside.conditions[0] = {QString("Lost"), QString("="), QString("x")};
    stored.queries = {second, outside};
    const std::vector<ReportPage> pages = pagesFromDefinition(stored);
    EXPECT_EQ(pages[1].conditions[0], (ConditionTexts{"Region", "includes", "N"}));
    EXPECT_EQ(pages[0].conditions[0], ConditionTexts{});
    EXPECT_EQ(pages[2].conditions[0], ConditionTexts{});
}

} // namespace
} // namespace reporter
