/*
 * Drives the definition wizard through its public calls and checks what it shows, refuses, stores
 * and finally returns. A Screen carries a single cell frame and a table frame together with the
 * kind that picks between them, while the wizard itself keeps the page number and the stored
 * pages. Tests build a Screen with the helpers below, pass it to next, prev, finish or
 * deleteCurrent, and go on with the Screen that comes back. Catalogue names come from a small set
 * of lists made anew for each wizard. The finish tests also pass pages through entryRows, to check
 * the texts that reach the written rows.
 */
#include "reporter/definition/DefinitionWizard.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <functional>

namespace reporter {
namespace {

// Many expected messages and spellings below rest on these lists. Sales.xlsx offers the data names
// Qty and Region; Costs.xlsx offers none, so a data name combined with it is refused. Changing an
// entry here changes which names count as list items throughout the tests.
PageLists lists()
{
    PageLists lists;
    lists.sheetNames = {"Summary", "Detail"};
    lists.dataForms = {"Sales.xlsx", "Costs.xlsx"};
    // Compares without case, so a form typed as "sales.XLSX" still gets Qty and Region. For an
    // unknown or empty form the list is empty, and then no name can be found in it.
    lists.dataNames = [](const QString& form) {
        return form.compare("Sales.xlsx", Qt::CaseInsensitive) == 0 ? QStringList{"Qty", "Region"} : QStringList{};
    };
    // Compares exactly, unlike the data names above, and depends on both arguments: the two items
    // exist for Qty of Sales.xlsx, and Region of the same form has none.
    lists.parameterItems = [](const QString& form, const QString& dataName) {
        return form == "Sales.xlsx" && dataName == "Qty" ? QStringList{"-Parameter_X1-Region", "-Parameter_Y1-Month"}
                                                         : QStringList{};
    };
    return lists;
}

// The opening screen with a single cell at `target` on it.
Screen cellScreen(const QString& target, const QString& dataName = "Qty")
{
    // The kind is left as the opening screen has it, and pages made from this screen are stored
    // with SingleArea "S". Fields not set here keep their opening values.
    Screen screen = DefinitionWizard::openingScreen();
    screen.cell.WorkSheet = "Summary";
    screen.cell.TargetArea_from = target;
    screen.cell.DataFrom = "Sales.xlsx";
    screen.cell.DataName = dataName;
    return screen;
}

// A table on the sheet Detail with both axes in their opening role, Read. No data form is set, so
// any axis, condition or period name added to it has no list to be found in until DataFrom is
// filled.
Screen tableScreen(const QString& from, const QString& to)
{
    Screen screen = DefinitionWizard::openingScreen();
    screen.kind = "A";
    screen.table.WorkSheet = "Detail";
    screen.table.TargetArea_from = from;
    screen.table.TargetArea_to = to;
    return screen;
}

// A table of Qty of Sales.xlsx, whose axes and conditions choose from Qty, Region and the items
// "-Parameter_X1-Region" and "-Parameter_Y1-Month".
Screen salesTable()
{
    // B2 to D9 spans three columns and eight rows. Setting a single axis to None on it would
    // therefore be refused for its shape; tests that need that role shorten the area first.
    Screen screen = tableScreen("B2", "D9");
    screen.table.DataFrom = "Sales.xlsx";
    screen.table.DataName = "Qty";
    return screen;
}

// One screen is taken through the roles in sequence, so each block starts from what the one before
// it left. Moving a block changes the starting state of those after it.
TEST(DefinitionWizardOptions, AxisRolesEnableClearAndPreselectAsTheHandlersDo)
{
    Screen screen = tableScreen("B2", "C9");
    screen.table.x.name = "Region";
    screen.table.x.from = "A2";
    screen.table.x.period = "last week";

    DefinitionWizard::chooseAxisRole(screen, Axis::X, AxisRole::None); // Y stays Read
    // The braces of an AxisPage hold the Read, Refer and None flags, the sort code, then name,
    // from, to and period. None has emptied the name, the first cell and the period set above, and
    // the sort code is 1.
    EXPECT_EQ(screen.table.x, (AxisPage{false, false, true, 1, {}, {}, {}, {}}));
    EXPECT_FALSE(DefinitionWizard::axisEnabled(screen, Axis::X));
    EXPECT_FALSE(DefinitionWizard::sortEnabled(screen, Axis::X));
    EXPECT_FALSE(DefinitionWizard::fillOrderVisible(screen));
    EXPECT_EQ(screen.table.FillDirection, QString());

    // The fill order needs both axes on None: with X alone on None it was hidden above, and this
    // second None brings it up with "DR" chosen.
    DefinitionWizard::chooseAxisRole(screen, Axis::Y, AxisRole::None);
    EXPECT_TRUE(DefinitionWizard::fillOrderVisible(screen));
    EXPECT_EQ(screen.table.FillDirection, QString("DR")) << "Down then Right is preselected";
    // Picks the order that is not preselected, so that the check after the next role change covers
    // a choice made by the user as well.
    screen.table.FillDirection = "RD";

    DefinitionWizard::chooseAxisRole(screen, Axis::X, AxisRole::Refer);
    EXPECT_FALSE(DefinitionWizard::fillOrderVisible(screen));
    EXPECT_EQ(screen.table.FillDirection, QString()) << "both fill orders are cleared";
    EXPECT_TRUE(DefinitionWizard::axisEnabled(screen, Axis::X));
    EXPECT_FALSE(DefinitionWizard::sortEnabled(screen, Axis::X)) << "only Read sorts";
    EXPECT_EQ(screen.table.x.name, QString()) << "enabled again, still empty";
    EXPECT_EQ(screen.table.x.period, QString("NA")) << "the blank period that None left limits nothing again";

    DefinitionWizard::chooseAxisRole(screen, Axis::X, AxisRole::Read);
    EXPECT_TRUE(DefinitionWizard::sortEnabled(screen, Axis::X));

    // A role change writes "NA" only over a blank period. Here the period is "last week" when Read
    // becomes Refer, so it has to survive.
    screen.table.x.period = "last week";
    DefinitionWizard::chooseAxisRole(screen, Axis::X, AxisRole::Refer);
    EXPECT_EQ(screen.table.x.period, QString("last week")) << "a period chosen stays";
    // Y was on None since the second block and its period is blank, so coming back to Read gives
    // it "NA" just as Refer did for X.
    DefinitionWizard::chooseAxisRole(screen, Axis::Y, AxisRole::Read);
    EXPECT_EQ(screen.table.y.period, QString("NA"));
}

TEST(DefinitionWizardOptions, TheDateQueryTakesInputWhileNoAxisPeriodLimits)
{
    // Only the exact text "NA" and an empty text count as no limit. "na" in small letters
    // therefore locks the date query, in line with the checks below, which refuse it as an axis
    // period.
    const struct {
        const char* x;
        const char* y;
        bool enabled;
    } cases[] = {
        {"NA", "NA", true},        {"last week", "NA", false}, {"NA", "last day", false},
        {"na", "NA", false},       {"", "NA", true},           {"", "", true},
        {"last month", "", false},
    };
    // Periods are assigned straight to the fields rather than through chooseAxisRole, so
    // combinations such as two blank periods can be tried while both axes are still Read.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " / " + c.y);
        Screen screen = tableScreen("B2", "C9");
        screen.table.x.period = c.x;
        screen.table.y.period = c.y;
        EXPECT_EQ(DefinitionWizard::dateQueryEnabled(screen), c.enabled);
    }
    // Choosing None for an axis empties its period; the date query stays usable.
    Screen screen = tableScreen("B2", "C9");
    // Leaves X with "" and Y with "NA", the pair that the fourth row of the table tries by hand.
    DefinitionWizard::chooseAxisRole(screen, Axis::X, AxisRole::None);
    EXPECT_TRUE(DefinitionWizard::dateQueryEnabled(screen));
}

// Each row puts one screen through Next on page 1. Several rows hold two faults on purpose, and
// the expected message then fixes the order of the checks: cells before the worksheet, a
// condition's name before its operator, condition names before the period's name, a period's text
// before its name, and axis periods before the date query.
TEST(DefinitionWizardChecks, NextRefusesWhatCannotBeKept)
{
    const struct {
        const char* name;
        // Receives the opened screen and usually replaces it whole with one of the helpers. The
        // comma operator runs its parts from left to right, so the fields set after the helper
        // call are not overwritten by it.
        std::function<void(Screen&)> setUp;
        QString message; // "" when the page is accepted
        // The control a refusal points to. A shape refusal is expected to name none, since the
        // fault lies between two cells and a role. For accepted rows this value is not compared.
        Focus focus;
        // Counts from 0 while the message counts from 1: conditions[2] gives row 2 and the text
        // "condition row 3". Refusals with another focus are expected to report 0, even the
        // operator refusal raised by conditions[3].
        int row = 0; // of a ConditionName refusal
    } cases[] = {
        {"an empty single cell", [](Screen& s) { s = cellScreen(""); }, DefinitionWizard::fillNecessaryInformation,
         Focus::Text2},
        {"a table without its last cell", [](Screen& s) { s = tableScreen("B2", ""); },
         DefinitionWizard::fillNecessaryInformation, Focus::Text7},
        {"a table without either cell", [](Screen& s) { s = tableScreen("", ""); },
         DefinitionWizard::fillNecessaryInformation, Focus::Text4},
        {"a table without its first cell", [](Screen& s) { s = tableScreen("", "C9"); },
         DefinitionWizard::fillNecessaryInformation, Focus::Text4},
        {"X None over two columns",
         [](Screen& s) { s = tableScreen("B2", "C9"), DefinitionWizard::chooseAxisRole(s, Axis::X, AxisRole::None); },
         DefinitionWizard::xAxisNotSame, Focus::None},
        {"X None down one column",
         [](Screen& s) { s = tableScreen("B2", "B9"), DefinitionWizard::chooseAxisRole(s, Axis::X, AxisRole::None); },
         "", Focus::None},
        {"Y None along one row",
         [](Screen& s) { s = tableScreen("B2", "F2"), DefinitionWizard::chooseAxisRole(s, Axis::Y, AxisRole::None); },
         "", Focus::None},
        {"Y None over two rows",
         [](Screen& s) { s = tableScreen("B2", "F3"), DefinitionWizard::chooseAxisRole(s, Axis::Y, AxisRole::None); },
         DefinitionWizard::yAxisNotSame, Focus::None},
        {"both None take any shape",
         [](Screen& s) {
             // B2 to F9 is five columns by eight rows, which would break the rule for X and the
             // rule for Y if either axis were on None alone. With both on None neither rule
             // applies.
             s = tableScreen("B2", "F9");
             DefinitionWizard::chooseAxisRole(s, Axis::X, AxisRole::None);
             DefinitionWizard::chooseAxisRole(s, Axis::Y, AxisRole::None);
         },
         "", Focus::None},
        {"both set take any shape", [](Screen& s) { s = tableScreen("B2", "F9"); }, "", Focus::None},
        {"AA1 to AA9 is one column",
         [](Screen& s) { s = tableScreen("AA1", "AA9"), DefinitionWizard::chooseAxisRole(s, Axis::X, AxisRole::None); },
         "", Focus::None},
        {"A1 to AA1 are two columns",
         [](Screen& s) { s = tableScreen("A1", "AA9"), DefinitionWizard::chooseAxisRole(s, Axis::X, AxisRole::None); },
         DefinitionWizard::xAxisNotSame, Focus::None},
        {"b2 to B9 is one column",
         [](Screen& s) { s = tableScreen("b2", "B9"), DefinitionWizard::chooseAxisRole(s, Axis::X, AxisRole::None); },
         "", Focus::None},
        {"a blank target cell", [](Screen& s) { s = cellScreen(" "); },
         "The cell reference \" \" cannot be read. Please type one or two column letters and a row number, such as "
         "B7.",
         Focus::Text2},
        {"a range as the first cell", [](Screen& s) { s = tableScreen("A1:B2", "C3"); },
         "The cell reference \"A1:B2\" cannot be read. Please type one or two column letters and a row number, such "
         "as B7.",
         Focus::Text4},
        {"a row beyond 32767", [](Screen& s) { s = tableScreen("B2", "C40000"); },
         "The cell reference \"C40000\" cannot be read. Please type one or two column letters and a row number, "
         "such as B7.",
         Focus::Text7},
        {"a lone letter as an axis cell", [](Screen& s) { s = tableScreen("B2", "C9"), s.table.y.to = "A"; },
         "The cell reference \"A\" cannot be read. Please type one or two column letters and a row number, such as "
         "B7.",
         Focus::AxisToY},
        {"a table without a worksheet", [](Screen& s) { s = tableScreen("B2", "C9"), s.table.WorkSheet.clear(); },
         DefinitionWizard::selectWorksheetName, Focus::WorkSheet},
        {"a table's worksheet is checked after its cells",
         [](Screen& s) { s = tableScreen("B2", ""), s.table.WorkSheet.clear(); },
         DefinitionWizard::fillNecessaryInformation, Focus::Text7},
        {"a typed worksheet", [](Screen& s) { s = cellScreen("B2"), s.cell.WorkSheet = "Sheet9"; },
         "The worksheet \"Sheet9\" is not a sheet of the report form. Please choose one from the list.",
         Focus::WorkSheet},
        {"a worksheet of another case", [](Screen& s) { s = cellScreen("B2"), s.cell.WorkSheet = "summary"; }, "",
         Focus::None},
        {"a typed data form", [](Screen& s) { s = cellScreen("B2"), s.cell.DataFrom = "../forms"; },
         "\"../forms\" is not a registered data form. Please choose one from the list.", Focus::DataFrom},
        {"a data name of another data form", [](Screen& s) { s = cellScreen("B2"), s.cell.DataFrom = "Costs.xlsx"; },
         "\"Qty\" is not a data name of the data form \"Costs.xlsx\". Please choose one from the list.",
         Focus::DataName},
        {"empty names are left to the user",
         [](Screen& s) { s = cellScreen("B2", ""), s.cell.DataFrom.clear(), s.cell.WorkSheet.clear(); }, "",
         Focus::None},
        {"an operator outside the list",
         [](Screen& s) {
             // "=>" has the characters of ">=" in the wrong order, so the operator is compared as
             // a whole text. The name Qty is a list item, which lets the check get as far as the
             // operator.
             s = cellScreen("B2"), s.cell.conditions[3] = {"Qty", "=>", "1"};
         },
         "The condition on \"Qty\" needs one of the operators =, >, <, >=, <=, <>, like.", Focus::Conditions},
        {"a condition without an operator",
         [](Screen& s) {
             // A row with a name must also have an operator. Rows left entirely empty are not
             // conditions and pass, as the other accepted screens show.
             s = cellScreen("B2"), s.cell.conditions[0] = {"Qty", "", "1"};
         },
         "The condition on \"Qty\" needs one of the operators =, >, <, >=, <=, <>, like.", Focus::Conditions},
        {"a quote in a value",
         [](Screen& s) {
             // The name is listed and "includes" is accepted, so the double quote inside the value
             // is the only ground for refusal.
             s = cellScreen("B2"), s.cell.conditions[6] = {"Qty", "includes", "a\"b"};
         },
         "The condition on \"Qty\" cannot be stored: names and values may not hold a double quote, \"[\" or \"]\".",
         Focus::Conditions},
        {"includes and a parameter item are fine",
         [](Screen& s) {
             // The item is on offer because the form is Sales.xlsx and the data name is Qty, the
             // one pair for which the lists hold parameter items.
             s = cellScreen("B2"), s.cell.conditions[6] = {"-Parameter_Y1-Month", "includes", "05"};
         },
         "", Focus::None},
        {"an X axis named by its parameter's name alone", [](Screen& s) { s = salesTable(), s.table.x.name = "Month"; },
         "The X axis name \"Month\" is not a data name or parameter item of the data form \"Sales.xlsx\". Please "
         "choose one from the list.",
         Focus::AxisNameX},
        {"a Y axis name that the data form does not hold",
         [](Screen& s) { s = salesTable(), s.table.y.name = "Product"; },
         "The Y axis name \"Product\" is not a data name or parameter item of the data form \"Sales.xlsx\". Please "
         "choose one from the list.",
         Focus::AxisNameY},
        {"a Refer axis is checked as well",
         [](Screen& s) {
             // "Qty." differs from a listed name by its last character alone, so the whole text
             // has to match. Y on Refer uses its name just as a reading axis does, and only None
             // exempts it.
             s = salesTable(), DefinitionWizard::chooseAxisRole(s, Axis::Y, AxisRole::Refer), s.table.y.name = "Qty.";
         },
         "The Y axis name \"Qty.\" is not a data name or parameter item of the data form \"Sales.xlsx\". Please "
         "choose one from the list.",
         Focus::AxisNameY},
        {"an axis name with no data form to choose from",
         [](Screen& s) { s = tableScreen("B2", "D9"), s.table.x.name = "Qty"; },
         "The X axis name \"Qty\" is not a data name or parameter item of the data form \"\". Please choose one "
         "from the list.",
         Focus::AxisNameX},
        {"axis names from the list, in any case",
         [](Screen& s) { s = salesTable(), s.table.x.name = "-parameter_y1-MONTH", s.table.y.name = "region"; }, "",
         Focus::None},
        {"an axis set to None uses no name",
         [](Screen& s) {
             // Shortens the area to B2 to B9, a single column, because X goes to None on the next
             // line and three columns would be refused for the shape before anything else could be
             // seen.
             s = salesTable(), s.table.TargetArea_to = "B9";
             // Written straight into the fields because chooseAxisRole would empty the name. This
             // leaves "Month", which is no list item, on an axis set to None, and the page must
             // still be accepted.
             s.table.x = {false, false, true, 1, "Month", {}, {}, {}};
         },
         "", Focus::None},
        {"a condition on a name that is no list item",
         [](Screen& s) {
             // "Month" is only the tail of the item "-Parameter_Y1-Month". A name has to match a
             // complete list entry, not the readable part of it.
             s = cellScreen("B2"), s.cell.conditions[2] = {"Month", "=", "05"};
         },
         "The name \"Month\" of condition row 3 is not a data name or parameter item of the data form "
         "\"Sales.xlsx\". Please choose one from the list.",
         Focus::ConditionName, 2},
        {"a table's condition on a parameter item of another data name",
         [](Screen& s) {
             // Region is a valid data name, but the lists give it no parameter items. The item
             // belongs to Qty, so changing DataName alone is enough to make the condition's name
             // unknown.
             s = salesTable(), s.table.DataName = "Region", s.table.conditions[0] = {"-Parameter_X1-Region", "=", "N"};
         },
         "The name \"-Parameter_X1-Region\" of condition row 1 is not a data name or parameter item of the data form "
         "\"Sales.xlsx\". Please choose one from the list.",
         Focus::ConditionName, 0},
        {"a condition name is checked before its operator",
         [](Screen& s) {
             // Holds two faults, a name that is not listed and an empty operator. The message
             // about the name is expected, with index 6 told to the user as row 7.
             s = cellScreen("B2"), s.cell.conditions[6] = {"Colour", "", "Red"};
         },
         "The name \"Colour\" of condition row 7 is not a data name or parameter item of the data form "
         "\"Sales.xlsx\". Please choose one from the list.",
         Focus::ConditionName, 6},
        {"condition names from the list, in any case",
         [](Screen& s) {
             // Needs the form and data name that salesTable sets: REGION is found among the data
             // names of the form, and the second condition's name among the parameter items of
             // Qty.
             s = salesTable();
             s.table.conditions[0] = {"REGION", "=", "North"};
             s.table.conditions[1] = {"-Parameter_X1-region", "<>", "South"};
         },
         "", Focus::None},
        {"a single cell's period on a name that is no list item",
         [](Screen& s) { s = cellScreen("B2"), s.cell.DateQuery_Data = "Day", s.cell.DateQuery_Period = "last week"; },
         "The name \"Day\" of the period is not a data name or parameter item of the data form \"Sales.xlsx\". "
         "Please choose one from the list.",
         Focus::DateQueryData},
        {"a table's period on its parameter's name alone",
         [](Screen& s) { s = salesTable(), s.table.DateQuery_Data = "Month", s.table.DateQuery_Period = "last day"; },
         "The name \"Month\" of the period is not a data name or parameter item of the data form \"Sales.xlsx\". "
         "Please choose one from the list.",
         Focus::DateQueryData},
        {"a period on a name with no data form to choose from",
         [](Screen& s) {
             // Both axis periods are still "NA", so the date query is in use, and "last month" is
             // a known period. That leaves the name as the only fault: with no form there is no
             // list that could hold Qty.
             s = tableScreen("B2", "D9"), s.table.DateQuery_Data = "Qty", s.table.DateQuery_Period = "last month";
         },
         "The name \"Qty\" of the period is not a data name or parameter item of the data form \"\". Please choose "
         "one from the list.",
         Focus::DateQueryData},
        {"a period's name is checked after the condition rows",
         [](Screen& s) {
             // Both the period's name "Day" and the condition's name "Colour" are unknown. The
             // condition row is the one reported, so the rows are checked first.
             s = cellScreen("B2"), s.cell.DateQuery_Data = "Day", s.cell.DateQuery_Period = "last week";
             s.cell.conditions[0] = {"Colour", "=", "Red"};
         },
         "The name \"Colour\" of condition row 1 is not a data name or parameter item of the data form "
         "\"Sales.xlsx\". Please choose one from the list.",
         Focus::ConditionName, 0},
        {"period names from the list, in any case",
         [](Screen& s) { s = cellScreen("B2"), s.cell.DateQuery_Data = "qTY", s.cell.DateQuery_Period = "last week"; },
         "", Focus::None},
        {"a period on a parameter item of the data name, in any case",
         [](Screen& s) {
             // The period's name may be a parameter item as well as a data name, again compared
             // without case. "last 7 days" is a known period, while "last 2 days" is refused
             // further down: the number of days is not free.
             s = salesTable(), s.table.DateQuery_Data = "-parameter_Y1-month", s.table.DateQuery_Period = "last 7 days";
         },
         "", Focus::None},
        {"a period of NA uses no name",
         [](Screen& s) { s = cellScreen("B2"), s.cell.DateQuery_Data = "Day", s.cell.DateQuery_Period = "NA"; }, "",
         Focus::None},
        {"an empty period uses no name",
         [](Screen& s) { s = salesTable(), s.table.DateQuery_Data = "Day", s.table.DateQuery_Period = ""; }, "",
         Focus::None},
        {"an empty period name is left to the user",
         [](Screen& s) { s = cellScreen("B2"), s.cell.DateQuery_Period = "last week"; }, "", Focus::None},
        {"a table's period locked by an axis period is not checked",
         [](Screen& s) {
             // The name "Day" would be refused by itself. The period set for Y on the next line
             // locks the date query, and what a locked query holds is not checked.
             s = salesTable(), s.table.DateQuery_Data = "Day", s.table.DateQuery_Period = "last week";
             s.table.y.period = "last month";
         },
         "", Focus::None},
        {"the other frame's period is not the page's",
         [](Screen& s) { s = salesTable(), s.cell.DateQuery_Data = "Day", s.cell.DateQuery_Period = "last week"; }, "",
         Focus::None},
        {"a single cell's period the engine reads as none",
         [](Screen& s) {
             // The name is valid here, so that the refusal can come only from the period text.
             s = cellScreen("B2"), s.cell.DateQuery_Data = "Qty", s.cell.DateQuery_Period = "last 2 days";
         },
         "The text \"last 2 days\" of the period is not a period. Please choose one from the list.",
         Focus::DateQueryPeriod},
        {"a specific date whose dates cannot be read",
         [](Screen& s) {
             // A specific date carries two dates parted by a colon. Neither side can be read here:
             // the first has a month of 13 and the second is "x".
             s = salesTable(), s.table.DateQuery_Data = "Qty", s.table.DateQuery_Period = "specific date=2005/13/01:x";
         },
         "The text \"specific date=2005/13/01:x\" of the period is not a period. Please choose one from the list.",
         Focus::DateQueryPeriod},
        {"a period's text is checked before its name",
         [](Screen& s) { s = cellScreen("B2"), s.cell.DateQuery_Data = "Day", s.cell.DateQuery_Period = "weekly"; },
         "The text \"weekly\" of the period is not a period. Please choose one from the list.", Focus::DateQueryPeriod},
        {"a period with no name is refused too",
         [](Screen& s) { s = cellScreen("B2"), s.cell.DateQuery_Period = "last 2 days"; },
         "The text \"last 2 days\" of the period is not a period. Please choose one from the list.",
         Focus::DateQueryPeriod},
        {"an X axis period the engine reads as none",
         [](Screen& s) { s = salesTable(), s.table.x.name = "Region", s.table.x.period = "last 2 weeks"; },
         "The X axis period \"last 2 weeks\" is not a period. Please choose one from the list.", Focus::AxisPeriodX},
        {"NA in another case is not NA to the engine",
         [](Screen& s) { s = salesTable(), s.table.y.name = "-Parameter_Y1-Month", s.table.y.period = "na"; },
         "The Y axis period \"na\" is not a period. Please choose one from the list.", Focus::AxisPeriodY},
        {"a Refer axis's period is checked as well",
         [](Screen& s) {
             // Only None takes an axis out of the period check. "month" is part of a known period
             // such as "last month" but is not one itself.
             s = salesTable(), DefinitionWizard::chooseAxisRole(s, Axis::Y, AxisRole::Refer);
             s.table.y.period = "month";
         },
         "The Y axis period \"month\" is not a period. Please choose one from the list.", Focus::AxisPeriodY},
        {"an axis period is checked before the date query it locks",
         [](Screen& s) { s = salesTable(), s.table.x.period = "lastweek", s.table.DateQuery_Period = "lastmonth"; },
         "The X axis period \"lastweek\" is not a period. Please choose one from the list.", Focus::AxisPeriodX},
        {"periods in another case are the list's",
         [](Screen& s) {
             // List periods match in any case and are accepted here, unlike "na" above, which must
             // be written "NA" exactly.
             s = salesTable(), s.table.x.period = "Last Week", s.table.y.period = "LAST 31 DAYS";
             s.table.DateQuery_Data = "Qty", s.table.DateQuery_Period = "Last Month";
         },
         "", Focus::None},
        {"a single cell's period in another case",
         [](Screen& s) { s = cellScreen("B2"), s.cell.DateQuery_Data = "Qty", s.cell.DateQuery_Period = "Last Day"; },
         "", Focus::None},
        {"a specific date the engine reads",
         [](Screen& s) {
             // The accepted form: a first and a last day, each as year/month/day, joined by a
             // colon after "specific date=".
             s = cellScreen("B2"), s.cell.DateQuery_Data = "Qty";
             s.cell.DateQuery_Period = "specific date=2005/06/01:2005/06/30";
         },
         "", Focus::None},
        {"an axis set to None has no period to check",
         [](Screen& s) {
             // The role is chosen first because None empties the period; in the other order
             // "whenever" would be gone and the row would show nothing. B2 to B9 is one column,
             // which X on None requires.
             s = tableScreen("B2", "B9"), DefinitionWizard::chooseAxisRole(s, Axis::X, AxisRole::None);
             s.table.x.period = "whenever";
         },
         "", Focus::None},
        {"a table's period text locked by an axis period is not checked",
         [](Screen& s) { s = salesTable(), s.table.y.period = "last week", s.table.DateQuery_Period = "whenever"; }, "",
         Focus::None},
        {"the other frame's period text is not the page's",
         [](Screen& s) { s = salesTable(), s.cell.DateQuery_Period = "whenever"; }, "", Focus::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wizard for each row keeps the page numbers below meaningful: an accepted screen
        // leads from page 1 to page 2, and a refused one leaves page 1 with nothing stored.
        DefinitionWizard wizard(lists());
        Screen screen = wizard.open();
        // Runs after open so that the changes land on the screen handed to Next. Rows that replace
        // the screen still count as page 1, because the page number is held by the wizard.
        c.setUp(screen);
        const DefinitionWizard::Step step = wizard.next(screen);
        if (c.message.isEmpty()) {
            // The text after << is evaluated only when the expectation fails, that is when a
            // refusal exists, so the refusal is not read while it is empty.
            EXPECT_FALSE(step.refusal) << step.refusal->message.toStdString();
            EXPECT_EQ(wizard.pageNo(), 2);
            continue;
        }
        // Ends the whole test when the refusal is absent, since the lines after it read through
        // it; the remaining rows are then not run.
        ASSERT_TRUE(step.refusal);
        EXPECT_EQ(step.refusal->message, c.message);
        EXPECT_EQ(step.refusal->focus, c.focus);
        EXPECT_EQ(step.refusal->row, c.row);
        EXPECT_EQ(wizard.pageNo(), 1);
        EXPECT_EQ(wizard.pageCount(), 0);
        // Asking for page 1 while the count is 0 is expected to give a default page, which makes
        // the comparison possible without a stored entry.
        EXPECT_EQ(wizard.page(1), ReportPage()) << "nothing is kept";
    }
}

// Fills both frames of one screen and checks that the stored page takes its fields from the frame
// of the chosen kind alone.
TEST(DefinitionWizardPages, EachKindKeepsItsOwnFields)
{
    DefinitionWizard wizard(lists());
    Screen screen = cellScreen("B2");
    screen.table.TargetArea_to = "Z9"; // the other frame keeps its own controls
    screen.table.x.name = "Region";
    screen.cell.conditions[0] = {"Region", "includes", "N"};
    screen.cell.DataFunction = "Sum";
    screen = wizard.next(screen).screen;
    const ReportPage& single = wizard.page(1);
    EXPECT_EQ(single.SingleArea, QString("S"));
    EXPECT_EQ(single.TargetArea_from, QString("B2"));
    EXPECT_EQ(single.TargetArea_to, QString()) << "a single cell saves no last cell";
    EXPECT_EQ(single.x, AxisPage{});
    EXPECT_EQ(single.conditions[0], (ConditionTexts{"Region", "includes", "N"})) << "kept as shown";
    EXPECT_EQ(single.DataFunction, QString("Sum"));

    // Switches page 2 to a table. The axis name "Region" was typed in the table frame before page
    // 1 was stored and is not set again here, so the expectation on table.x below also shows that
    // Next carries the other frame along on screen.
    screen.kind = "A";
    screen.table.WorkSheet = "Detail";
    screen.table.TargetArea_from = "B2";
    screen.table.TargetArea_to = "D9";
    screen.table.DataFrom = "Sales.xlsx"; // whose data names the axis name is chosen from
    screen.table.x.sort = 0;              // no sort option selected: the page keeps its code
    screen = wizard.next(screen).screen;
    const ReportPage& table = wizard.page(2);
    EXPECT_EQ(table.SingleArea, QString("A"));
    EXPECT_EQ(table.TargetArea_to, QString("D9"));
    // Sort code 0 is stored as it stands and not turned into the usual 1, which Y, left untouched,
    // still has. Both periods are the "NA" of an axis that limits nothing.
    EXPECT_EQ(table.x, (AxisPage{true, false, false, 0, "Region", {}, {}, "NA"}));
    EXPECT_EQ(table.y, (AxisPage{true, false, false, 1, {}, {}, {}, "NA"}));
}

TEST(DefinitionWizardPages, NextFromTheLastPageOpensACopyWithAnEmptyTarget)
{
    DefinitionWizard wizard(lists());
    Screen screen = wizard.open();
    EXPECT_EQ(wizard.pageNo(), 1);
    // Replaces the opened screen with one built by hand. That works because a Screen holds only
    // the fields, and the wizard stores them under its own current page number.
    screen = cellScreen("B2");
    screen.cell.conditions[2] = {"Region", "=", "North"};
    screen = wizard.next(screen).screen;
    EXPECT_EQ(wizard.pageNo(), 2);
    EXPECT_EQ(wizard.pageCount(), 1);
    // The target is the one field that must differ between entries, so the copy comes without it
    // while the data name and the condition rows are carried over.
    EXPECT_EQ(screen.cell.TargetArea_from, QString());
    EXPECT_EQ(screen.cell.DataName, QString("Qty"));
    EXPECT_EQ(screen.cell.conditions[2], (ConditionTexts{"Region", "=", "North"}));

    // The copied page starts without a target, so one must be filled in before Next or the page
    // would be refused.
    screen.cell.TargetArea_from = "B3";
    screen = wizard.next(screen).screen;
    screen.cell.TargetArea_from = "B4";
    screen = wizard.next(screen).screen;
    EXPECT_EQ(wizard.pageCount(), 3);

    // Back from page 4 to 3 and 2, forward to the stored 3, then on to a new page 4.
    screen.cell.TargetArea_from = "B5"; // typed on the new page 4
    // Page 4 is not stored yet. Going back from it does not add it, although its target is filled:
    // the count is still 3 at the end of the test.
    screen = wizard.prev(screen);
    EXPECT_EQ(screen.cell.TargetArea_from, QString("B4"));
    screen = wizard.prev(screen);
    EXPECT_EQ(screen.cell.TargetArea_from, QString("B3"));
    // From page 2 there is a stored page ahead, so Next shows page 3 with its own target B4 and
    // does not make a copy with an empty one.
    screen = wizard.next(screen).screen;
    EXPECT_EQ(wizard.pageNo(), 3);
    EXPECT_EQ(screen.cell.TargetArea_from, QString("B4"));
    // Page 3 is the last stored one, so this step makes page 4 again from a copy of page 3. The
    // "B5" typed earlier was dropped on the way back.
    screen = wizard.next(screen).screen;
    EXPECT_EQ(wizard.pageNo(), 4);
    EXPECT_EQ(screen.cell.TargetArea_from, QString()) << "a fresh copy, not what was typed";
    EXPECT_EQ(wizard.pageCount(), 3) << "until page 4 is left by Next";
}

// Covers stored pages, where going back writes the screen over the page if the target is filled
// and otherwise leaves the page as it was.
TEST(DefinitionWizardPages, PrevKeepsAPageOnlyWhenItsTargetIsFilled)
{
    DefinitionWizard wizard(lists());
    Screen screen = wizard.next(cellScreen("B2")).screen;
    screen = wizard.next(cellScreen("B3")).screen; // page 3 is new
    screen = wizard.prev(screen);                  // page 2 shown
    // Clearing the target is what makes the change on the next line disappear; with the target
    // still there, Region would replace Qty in page 2.
    screen.cell.TargetArea_from.clear();
    screen.cell.DataName = "Region";
    screen = wizard.prev(screen);
    EXPECT_EQ(wizard.page(2).DataName, QString("Qty")) << "an empty target drops what was typed";
    EXPECT_EQ(wizard.pageNo(), 1);
    EXPECT_EQ(wizard.prev(screen), screen) << "nothing before page 1";

    // A table page with its first cell only goes in without a message.
    screen = wizard.next(screen).screen;
    // Stands in for page 2, which the wizard now shows. Next would refuse a table without its last
    // cell, but going back applies no such check; Finish has to catch the page later.
    screen = tableScreen("C3", "");
    screen = wizard.prev(screen);
    EXPECT_EQ(wizard.page(2).TargetArea_from, QString("C3"));
    EXPECT_EQ(wizard.page(2).SingleArea, QString("A"));
}

// Loads pages from a list instead of typing them, then steps forward, to check that every choice
// on screen is rebuilt from the stored fields.
TEST(DefinitionWizardPages, ShowingAStoredPageSelectsItsKindRolesSortsAndFillOrder)
{
    DefinitionWizard wizard(lists());
    Screen table = tableScreen("B2", "B9");
    DefinitionWizard::chooseAxisRole(table, Axis::X, AxisRole::None);
    DefinitionWizard::chooseAxisRole(table, Axis::Y, AxisRole::None);
    // Has to follow the role choices, because the second None preselects "DR" and would overwrite
    // a value set earlier.
    table.table.FillDirection = "RD";
    table.table.DateQuery_Data = "Day";
    table.table.y.period = ""; // None empties it
    ReportPage single;
    single.SingleArea = "S";
    single.TargetArea_from = "A1";
    std::vector<ReportPage> pages(3);
    pages[0] = single;
    pages[1] = table.table;
    // A loaded page tells its kind by SingleArea. The helper sets only the kind of the screen, so
    // the field is filled by hand before the page goes into the list.
    pages[1].SingleArea = "A";
    pages[2] = pages[1];
    // X refers with sort code 3 and a period, Y reads with sort code 2. This page is only shown
    // and never sent through Next, so it needs no data form for its names.
    pages[2].x = {false, true, false, 3, "Region", "A2", "A9", "last week"};
    pages[2].y = {true, false, false, 2, "Month", "B1", "D1", "NA"};
    pages[2].FillDirection = "";

    Screen screen = wizard.openWith(pages);
    EXPECT_EQ(screen.kind, QString("S"));
    EXPECT_EQ(screen.cell.TargetArea_from, QString("A1"));
    // Next checks and stores the page being left even when it was loaded from a list. Page 1
    // passes without a worksheet because a single cell may leave it empty.
    screen = wizard.next(screen).screen;
    EXPECT_EQ(screen.kind, QString("A"));
    EXPECT_TRUE(DefinitionWizard::fillOrderVisible(screen));
    EXPECT_EQ(screen.table.FillDirection, QString("RD"));
    EXPECT_TRUE(DefinitionWizard::dateQueryEnabled(screen));
    screen = wizard.next(screen).screen;
    EXPECT_EQ(screen.table.x, pages[2].x);
    EXPECT_EQ(screen.table.y, pages[2].y);
    EXPECT_EQ(screen.table.FillDirection, QString()) << "an axis that reads hides the fill order";
    // X brings the period "last week" from storage, and that alone is enough to lock the date
    // query on this page.
    EXPECT_FALSE(DefinitionWizard::dateQueryEnabled(screen));
}

TEST(DefinitionWizardPages, NextOnTheLastPageTheCatalogueHoldsIsRefused)
{
    // Starts from a full list, which needs no typing. Every page gets a kind and a target, since
    // each one is checked when Next leaves it.
    DefinitionWizard wizard(lists());
    std::vector<ReportPage> pages(DefinitionWizard::maxPages);
    for (ReportPage& page : pages)
        page.SingleArea = "S", page.TargetArea_from = "A1";
    Screen screen = wizard.openWith(pages);
    // Starting on page 1, 999 steps lead to page 1000. Each of them goes to a page that is already
    // stored, so the limit is not met on the way.
    for (int k = 1; k < DefinitionWizard::maxPages; ++k)
        screen = wizard.next(screen).screen;
    EXPECT_EQ(wizard.pageNo(), 1000);
    // A further step would need page 1001. It is refused, the wizard stays on page 1000, and
    // Finish still returns all 1000 pages.
    const DefinitionWizard::Step step = wizard.next(screen);
    ASSERT_TRUE(step.refusal);
    EXPECT_EQ(step.refusal->message, DefinitionWizard::tooManyPages);
    EXPECT_EQ(wizard.pageNo(), 1000);
    EXPECT_EQ(wizard.finish(screen).pages.size(), 1000u);
}

// Four separate wizards, each ending with Finish in a different state: nothing stored, a new page
// with a target, a new page without one, and a stored page whose target was cleared.
TEST(DefinitionWizardFinish, TakesInThePageShownOnlyWithATarget)
{
    {
        DefinitionWizard wizard(lists());
        const DefinitionWizard::Finish finish = wizard.finish(wizard.open());
        EXPECT_FALSE(finish.refusal);
        EXPECT_TRUE(finish.pages.empty()) << "page 1 without a target writes nothing";
    }
    {
        DefinitionWizard wizard(lists());
        Screen screen = wizard.next(cellScreen("B2")).screen;
        screen.cell.TargetArea_from = "B3";
        EXPECT_EQ(wizard.finish(screen).pages.size(), 2u) << "a new page with a target is the last entry";
    }
    {
        DefinitionWizard wizard(lists());
        const Screen screen = wizard.next(cellScreen("B2")).screen;
        const DefinitionWizard::Finish finish = wizard.finish(screen);
        ASSERT_EQ(finish.pages.size(), 1u) << "a new page without a target is not written";
        EXPECT_EQ(wizard.finish(screen).pages.size(), 1u) << "a second Finish gives the same";
    }
    {
        DefinitionWizard wizard(lists());
        Screen screen = wizard.next(cellScreen("B2")).screen;
        screen.cell.TargetArea_from = "B3";
        screen = wizard.next(screen).screen;
        // The inner call runs first: from the new page 3 to page 2, then to page 1. Neither step
        // adds page 3, as it has no target and is not stored.
        screen = wizard.prev(wizard.prev(screen));
        screen.cell.TargetArea_from.clear(); // a stored page whose target was cleared on screen
        const DefinitionWizard::Finish finish = wizard.finish(screen);
        ASSERT_EQ(finish.pages.size(), 2u);
        EXPECT_EQ(finish.pages[0].TargetArea_from, QString("B2")) << "written as the store holds it";
    }
}

// Wraps both list functions with counters and builds a definition whose pages all use the same
// form and data name, so that any repeated reading shows up in the counts.
TEST(DefinitionWizardFinish, ReadsEachDataFormsNamesOnceAStep)
{
    // A definition holds up to 1,000 pages, and each read of the names is a query of the catalogue.
    int reads = 0;
    int itemReads = 0;
    PageLists counted = lists();
    // The capture copies the original function before the assignment replaces it. Calling
    // counted.dataNames inside the lambda instead would call the lambda itself without end.
    counted.dataNames = [&reads, names = counted.dataNames](const QString& form) {
        ++reads;
        return names(form);
    };
    counted.parameterItems = [&itemReads, items = counted.parameterItems](const QString& form, const QString& name) {
        ++itemReads;
        return items(form, name);
    };
    DefinitionWizard wizard(counted);
    Screen screen = cellScreen("B2");
    // A condition on a parameter item makes the wizard consult parameterItems too. The copies made
    // by Next carry it along, so every page needs both lists.
    screen.cell.conditions[0] = {"-Parameter_X1-Region", "=", "North"};
    // Runs 20 times for rows 3 to 22. Each pass stores the page before it and fills the new one,
    // leaving 20 stored pages and the one on screen, 21 in all.
    for (int row = 3; row <= 22; ++row) {
        screen = wizard.next(screen).screen;
        screen.cell.TargetArea_from = QString("B%1").arg(row);
    }
    // The Next calls of the loop have read the lists as well. Setting the counters back to zero
    // leaves only what Finish reads.
    reads = 0;
    itemReads = 0;
    const DefinitionWizard::Finish finish = wizard.finish(screen);
    ASSERT_FALSE(finish.refusal);
    EXPECT_EQ(finish.pages.size(), 21u);
    EXPECT_EQ(reads, 1) << "checks and spellings of 21 pages of one data form";
    EXPECT_EQ(itemReads, 1) << "and of their conditions on one data name";
    // The counter is not set back here, so 2 means one read in each Finish. Names kept from one
    // step to the next would leave it at 1.
    wizard.finish(screen);
    EXPECT_EQ(reads, 2) << "the next step reads them anew: the catalogue may have changed";
}

TEST(DefinitionWizardFinish, NamesTypedInAnotherCaseAreWrittenAsTheirListsSpellThem)
{
    // The datafile is opened by the written data form name, and file names tell cases apart.
    const struct {
        const char* name;
        // The first three texts are typed by the user, the three on the next line are what Finish
        // must return. Empty names are accepted for a single cell and come back empty.
        QString sheet, dataFrom, dataName;
        QString writtenSheet, writtenDataFrom, writtenDataName;
    } cases[] = {
        {"as listed", "Summary", "Sales.xlsx", "Qty", "Summary", "Sales.xlsx", "Qty"},
        {"other cases", "SUMMARY", "sales.XLSX", "qty", "Summary", "Sales.xlsx", "Qty"},
        {"left empty", "", "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefinitionWizard wizard(lists());
        Screen screen = cellScreen("B2");
        screen.cell.WorkSheet = c.sheet;
        screen.cell.DataFrom = c.dataFrom;
        screen.cell.DataName = c.dataName;
        screen = wizard.next(screen).screen; // kept by "Next  >>" as typed
        screen = wizard.prev(screen);
        screen.cell.TargetArea_from = "C3"; // and the page shown, taken in by Finish
        const DefinitionWizard::Finish finish = wizard.finish(screen);
        ASSERT_FALSE(finish.refusal) << finish.refusal->message.toStdString();
        // One page, not two: the copy that Next opened as page 2 had no target and was left by
        // going back.
        ASSERT_EQ(finish.pages.size(), 1u);
        EXPECT_EQ(finish.pages[0].WorkSheet, c.writtenSheet);
        EXPECT_EQ(finish.pages[0].DataFrom, c.writtenDataFrom);
        EXPECT_EQ(finish.pages[0].DataName, c.writtenDataName);
        // Shows that the page on screen was really taken in: the stored page 1 still had B2 until
        // Finish.
        EXPECT_EQ(finish.pages[0].TargetArea_from, QString("C3"));
    }
}

// Checks the spelling twice, in the returned page and in the query texts built from it, since a
// condition goes to a different field depending on whether it names a data name or a parameter
// item.
TEST(DefinitionWizardFinish, ConditionNamesTypedInAnotherCaseAreWrittenAsTheirListSpellsThem)
{
    // The engine takes a condition on the entry's own data name, and a parameter item, by its exact
    // text: "qty" on the data name Qty would pick imports rather than values, and "-parameter_x1-"
    // would be looked up as a data name and select nothing. Values are free text and stay as typed.
    const struct {
        const char* name;
        QString dataName, conditionName, conditionValue;
        // A data name gives a Query such as [Region] = "north". The item "-Parameter_X1-Region"
        // gives a ParameterQuery that keeps only its tag, [Parameter_X1] = "north", and leaves the
        // Query empty.
        QString writtenDataName, writtenConditionName, query, parameterQuery;
    } cases[] = {
        {"data name as listed", "Qty", "Region", "north", "Qty", "Region", "[Region] = \"north\"", ""},
        {"data name in another case", "Qty", "REGION", "north", "Qty", "Region", "[Region] = \"north\"", ""},
        {"own data name, both in other cases", "qty", "QTY", "7", "Qty", "Qty", "[Qty] = \"7\"", ""},
        {"parameter item as listed", "Qty", "-Parameter_X1-Region", "north", "Qty", "-Parameter_X1-Region", "",
         "[Parameter_X1] = \"north\""},
        {"parameter item in another case", "Qty", "-parameter_x1-REGION", "north", "Qty", "-Parameter_X1-Region", "",
         "[Parameter_X1] = \"north\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefinitionWizard wizard(lists());
        Screen screen = cellScreen("B2", c.dataName);
        // Uses the second row and leaves the first one empty, so the test also covers that an
        // empty row is neither given a name nor turned into a query.
        screen.cell.conditions[1] = {c.conditionName, "=", c.conditionValue};
        const DefinitionWizard::Finish finish = wizard.finish(screen);
        ASSERT_FALSE(finish.refusal) << finish.refusal->message.toStdString();
        ASSERT_EQ(finish.pages.size(), 1u);
        const ReportPage& page = finish.pages[0];
        EXPECT_EQ(page.DataName, c.writtenDataName);
        EXPECT_EQ(page.conditions[1].dataName, c.writtenConditionName);
        // Expects "north" in small letters even beside a name that was respelled: only texts that
        // come from a list are corrected.
        EXPECT_EQ(page.conditions[1].value, c.conditionValue);
        EXPECT_EQ(page.conditions[0].dataName, QString()) << "an empty row stays empty";
        const EntryRows rows = entryRows(page, 1, 1);
        EXPECT_EQ(rows.area.text(area_field::Query), c.query);
        EXPECT_EQ(rows.area.text(area_field::ParameterQuery), c.parameterQuery);
    }
}

// Covers both kinds of axis name. The data form and data name are given as listed, so the axis
// names are the only texts that Finish has to respell.
TEST(DefinitionWizardFinish, AxisNamesTypedInAnotherCaseAreWrittenAsTheirListSpellsThem)
{
    // An axis named "-parameter_x1-..." would be read as a data name's axis and find no label.
    const struct {
        const char* name;
        QString axisName, written;
    } cases[] = {
        {"parameter item as listed", "-Parameter_X1-Region", "-Parameter_X1-Region"},
        {"parameter item in another case", "-PARAMETER_X1-region", "-Parameter_X1-Region"},
        {"data name in another case", "region", "Region"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefinitionWizard wizard(lists());
        Screen screen = tableScreen("B2", "D4");
        screen.table.DataFrom = "Sales.xlsx";
        screen.table.DataName = "Qty";
        screen.table.x.name = c.axisName;
        // Both axes take the same typed name, which checks the respelling of X and of Y in one
        // run. Using one name on both axes is not refused.
        screen.table.y.name = c.axisName;
        const DefinitionWizard::Finish finish = wizard.finish(screen);
        ASSERT_FALSE(finish.refusal) << finish.refusal->message.toStdString();
        ASSERT_EQ(finish.pages.size(), 1u);
        EXPECT_EQ(finish.pages[0].x.name, c.written);
        EXPECT_EQ(finish.pages[0].y.name, c.written);
    }
}

// Runs the same check for a single cell and for a table, because each kind has its own frame with
// its own period fields.
TEST(DefinitionWizardFinish, PeriodNamesTypedInAnotherCaseAreWrittenAsTheirListSpellsThem)
{
    // The engine limits the values of the data name it is given by its exact text, and takes a
    // parameter item's column from its exact tag: "qty" or "-parameter_y1-" would limit nothing.
    const struct {
        const char* name;
        // A name is respelled only when a period uses it. With "NA" the text "day" is neither
        // looked up nor changed, although no list holds it.
        QString kind, dateName, period, written;
    } cases[] = {
        {"a single cell's data name in another case", "S", "qTY", "last week", "Qty"},
        {"a table's data name in another case", "A", "REGION", "last day", "Region"},
        {"a parameter item in another case", "A", "-PARAMETER_Y1-month", "last month", "-Parameter_Y1-Month"},
        {"a name that no period uses stays as typed", "S", "day", "NA", "day"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefinitionWizard wizard(lists());
        Screen screen = c.kind == "S" ? cellScreen("B2") : salesTable();
        // Refers to the frame of the chosen kind inside screen, so the two assignments below
        // change what Finish reads. A copy here would leave the screen unchanged.
        ReportPage& shown = c.kind == "S" ? screen.cell : screen.table;
        shown.DateQuery_Data = c.dateName;
        shown.DateQuery_Period = c.period;
        const DefinitionWizard::Finish finish = wizard.finish(screen);
        ASSERT_FALSE(finish.refusal) << finish.refusal->message.toStdString();
        ASSERT_EQ(finish.pages.size(), 1u);
        EXPECT_EQ(finish.pages[0].DateQuery_Data, c.written);
        // Compares the written row as well as the page, so the corrected name is seen to reach the
        // text that the engine is given.
        EXPECT_EQ(entryRows(finish.pages[0], 1, 1).area.text(area_field::DateQuery_Data), c.written);
    }
}

TEST(DefinitionWizardFinish, PeriodsTypedInAnotherCaseAreWrittenAsTheirListSpellsThem)
{
    // The engine reads a period keyword by its exact text: "Last Week" would limit nothing.
    DefinitionWizard wizard(lists());
    Screen screen = wizard.open();
    screen = cellScreen("B2");
    screen.cell.DateQuery_Data = "Qty";
    screen.cell.DateQuery_Period = "Last Week";
    // Only the refusal matters, so the returned screen is dropped. The wizard has stored page 1
    // and stands on page 2, which the table built next fills.
    ASSERT_FALSE(wizard.next(screen).refusal);
    screen = salesTable();
    // The two axis periods take different keywords, so an exchange of X and Y in the written row
    // would be noticed.
    screen.table.x.period = "LAST MONTH";
    screen.table.y.period = "Last 3 Days";
    const DefinitionWizard::Finish finish = wizard.finish(screen);
    ASSERT_FALSE(finish.refusal) << finish.refusal->message.toStdString();
    // Page 1 comes from the store and page 2 from the screen: Finish respells the periods of both,
    // whichever way a page was taken in.
    ASSERT_EQ(finish.pages.size(), 2u);
    EXPECT_EQ(entryRows(finish.pages[0], 1, 1).area.text(area_field::DateQuery_Period), "last week");
    const EntryRows table = entryRows(finish.pages[1], 1, 2);
    EXPECT_EQ(table.area.text(area_field::ParaX_Period), "last month");
    EXPECT_EQ(table.area.text(area_field::ParaY_Period), "last 3 days");
}

// Finish checks the stored pages as well as the one on screen. Here the page shown is in order and
// the faulty one lies above it.
TEST(DefinitionWizardFinish, APageThatFailsTheChecksIsShownAndNothingIsReturned)
{
    DefinitionWizard refused(lists());
    Screen s = refused.next(cellScreen("B2")).screen;
    s = refused.next(cellScreen("B3")).screen;
    // Page 3 was a new copy without a target, so this returns to the stored page 2 and leaves two
    // pages in the store.
    s = refused.prev(s);
    s = refused.prev(tableScreen("C3", "")); // "<<  Prev" keeps page 2 as an area without its last cell
    EXPECT_EQ(refused.pageNo(), 1);
    const DefinitionWizard::Finish finish = refused.finish(s);
    ASSERT_TRUE(finish.refusal);
    EXPECT_EQ(finish.refusal->message, DefinitionWizard::fillNecessaryInformation);
    // A refusal gives back no pages at all, not even the valid page 1, so a caller has no partial
    // definition to write.
    EXPECT_TRUE(finish.pages.empty());
    // The wizard moves from page 1 to the page at fault, and the returned screen shows that page,
    // so the user can correct it where it stands.
    EXPECT_EQ(refused.pageNo(), 2);
    EXPECT_EQ(finish.screen.kind, QString("A"));
    EXPECT_EQ(finish.screen.table.TargetArea_from, QString("C3"));
}

TEST(DefinitionWizardFinish, AStoredTablePageWithoutAWorksheetIsShownAndRefused)
{
    // Stored so before the wizard asked for it: every run skips the entry.
    DefinitionWizard wizard(lists());
    // Takes only the single cell frame out of the screen, since openWith expects pages. SingleArea
    // must then be set by hand, because the page no longer has the screen's kind beside it.
    ReportPage cell = cellScreen("B2").cell;
    cell.SingleArea = "S";
    ReportPage table = salesTable().table;
    table.SingleArea = "A";
    table.WorkSheet.clear();
    // Loading applies no refusal: the table without a worksheet is let in, page 1 is shown, and
    // the fault comes up when Finish checks the pages.
    const Screen opened = wizard.openWith({cell, table});
    const DefinitionWizard::Finish finish = wizard.finish(opened);
    ASSERT_TRUE(finish.refusal);
    EXPECT_EQ(finish.refusal->message, DefinitionWizard::selectWorksheetName);
    EXPECT_EQ(finish.refusal->focus, Focus::WorkSheet);
    EXPECT_TRUE(finish.pages.empty());
    EXPECT_EQ(wizard.pageNo(), 2);
    EXPECT_EQ(finish.screen.kind, QString("A"));
}

// Each row walks to a page, deletes it, and compares the pages left, the page number and the
// target shown.
TEST(DefinitionWizardDelete, RemovingAPageMovesThoseAboveDown)
{
    const auto pagesWith = [](std::initializer_list<const char*> targets) {
        std::vector<ReportPage> pages;
        for (const char* target : targets) {
            ReportPage page;
            page.SingleArea = "S";
            page.TargetArea_from = target;
            pages.push_back(page);
        }
        return pages;
    };
    // Pages are numbered from 1 up to and including pageCount; the list is read through the wizard
    // and not from a returned screen.
    const auto targets = [](const DefinitionWizard& wizard) {
        QStringList list;
        for (int k = 1; k <= wizard.pageCount(); ++k)
            list << wizard.page(k).TargetArea_from;
        return list;
    };
    // The page before the deleted one is shown, but never one below 1: deleting page 2 shows 1,
    // page 4 shows 3, and page 1 shows the old second page under number 1. Four clicks lead to the
    // unstored page 5, whose deletion removes nothing from the store and shows page 4.
    const struct {
        const char* name;
        int nexts; // "Next  >>" clicks from data number 1 before the removal
        QStringList kept;
        int shown;
        QString shownTarget;
    } cases[] = {
        {"the second of four", 1, {"A1", "A3", "A4"}, 1, "A1"},
        {"the highest of four", 3, {"A1", "A2", "A3"}, 3, "A3"},
        {"a new page above four", 4, {"A1", "A2", "A3", "A4"}, 4, "A4"},
        {"the first of four shows the new first", 0, {"A2", "A3", "A4"}, 1, "A2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DefinitionWizard wizard(lists());
        Screen screen = wizard.openWith(pagesWith({"A1", "A2", "A3", "A4"}));
        // The loaded pages have a kind and a target, so Next accepts each of them and the number
        // of clicks alone decides which page is deleted.
        for (int k = 0; k < c.nexts; ++k)
            screen = wizard.next(screen).screen;
        screen = wizard.deleteCurrent(screen);
        EXPECT_EQ(targets(wizard), c.kept);
        EXPECT_EQ(wizard.pageNo(), c.shown);
        EXPECT_EQ(screen.cell.TargetArea_from, c.shownTarget);
    }

    // Deleting the only page leaves an empty store with the wizard still on page 1. The screen has
    // no target, so Finish does not bring the deleted entry back.
    DefinitionWizard only(lists());
    Screen screen = only.deleteCurrent(only.openWith(pagesWith({"A1"})));
    EXPECT_EQ(only.pageCount(), 0);
    EXPECT_EQ(only.pageNo(), 1);
    EXPECT_EQ(screen.cell.TargetArea_from, QString()) << "what stays on screen is a new page";
    EXPECT_TRUE(only.finish(screen).pages.empty()) << "Finish then writes no entry";
}

} // namespace
} // namespace reporter
