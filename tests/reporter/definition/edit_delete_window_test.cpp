// Editing and deleting a registered report as a user meets them, with scripted dialogs: the choice
// of a report, the stored definition loaded into the edit wizard and written back, its page removal,
// a failing edit Finish, and the deletion with its question.
#include "reporter/definition/FormDeleteRep.h"
#include "reporter/definition/FormEditRep.h"
#include "reporter/definition/FormRepDetail.h"
#include "tests/reporter/definition/definition_support.h"
#include "tests/support/FileContents.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/ScriptedDialogsForTest.h"
#include "tests/support/WindowActions.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace reporter {
namespace {

using platform::Answer;
using testing::at;
using testing::TestLibrary;

// Keeps the order and any duplicates of the box, so a comparison with a QStringList checks the
// order of the list as well as its contents.
QStringList items(QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Three entries: a single cell, a table read along both axes, a plain area right then down; with
// keywords of every kind.
std::vector<ReportPage> storedPages()
{
    // The single cell, shown as page 1. Conditions 0 and 3 are filled with a gap between them, so
    // an entry must keep its slot and may not move up.
    ReportPage cell;
    cell.SingleArea = "S";
    cell.WorkSheet = "Summary";
    cell.TargetArea_from = "B2";
    cell.TargetArea_to = "-";
    cell.DataFrom = "Sales.xlsx";
    cell.DataName = "Qty";
    // The value is the word shown to the user. It is stored as like, and the edit wizard has to
    // turn it back into includes.
    cell.conditions[0] = {"Region", "includes", "or"};
    cell.conditions[3] = {"-Parameter_Y1-Region", "<>", ""};
    cell.DataFunction = "Stdev";
    cell.DateQuery_Data = "Qty";
    cell.DateQuery_Period = "last 7 days";

    // The table, shown as page 2: 3 columns by 2 rows from B2 to D3, with the X names in B1 to D1
    // and the Y names in A2 to A3.
    ReportPage table;
    table.SingleArea = "A";
    table.WorkSheet = "Detail";
    table.TargetArea_from = "B2";
    table.TargetArea_to = "D3";
    table.DataFrom = "Sales.xlsx";
    table.DataName = "Qty";
    table.x = {true, false, false, 3, "-Parameter_X1-Month", "B1", "D1", "last month"};
    table.y = {false, true, false, 1, "Region", "A2", "A3", "NA"};
    // Page 2 of the wizard shows this condition in Combo3_13, which is why the list tests below
    // open that box.
    table.conditions[6] = {"Qty", ">=", "10"};
    table.DataFunction = "Max";
    table.DateQuery_Period = "NA";

    // The plain area, shown as page 3, starts as a copy of the table. Worksheet, data form,
    // condition 6 and the period NA therefore carry over, and just the fields assigned below
    // differ.
    ReportPage plain = table;
    plain.TargetArea_from = "F2";
    plain.TargetArea_to = "G9";
    // Both axes are set to None with empty names and no period. That is what leaves Combo17
    // enabled on page 3, while the period of the table's X axis locks it on page 2.
    plain.x = {false, false, true, 0, {}, {}, {}, {}};
    plain.y = {false, false, true, 0, {}, {}, {}, {}};
    plain.FillDirection = "RD";
    plain.DataFunction = "Number of data";
    return {cell, table, plain};
}

// Gives each test a library with two registered reports, and owns the steps that open the edit and
// delete windows. Scripted answers have to be queued before the click that raises the dialog, and
// a window's pointer turns null once the window has been closed and deleted.
class EditAndDelete : public ::testing::Test {
protected:
    // The order matters: the reports are registered first because their ids go into the entry
    // rows, and the module's list is reloaded last because the windows offer the reports found in
    // that list.
    void SetUp() override
    {
        library.addDataForm("Sales.xlsx", {{"Qty", {"Month", "Region", "", "", "", ""}}, {"Region", {}}});
        library.addDataForm("Costs.xlsx", {{"Amount", {}}});
        id = library.catalogue().addForm("Report.xlsx", at("2026-04-01 10:30:00"));
        other = library.catalogue().addForm("Other.xlsx", at("2026-04-01 10:30:00"));
        // Both reports use a copy of the same fixture as template, stored under their own names.
        QFile::copy(testing::fixture("Report.xlsx"), library.paths().reportForm("Report.xlsx"));
        QFile::copy(testing::fixture("Report.xlsx"), library.paths().reportForm("Other.xlsx"));
        write(id, storedPages());
        write(other, {storedPages()[0]});
        reloadReportList(library.module);
    }

    // The windows were built on the library's module and the dialogs, so they have to go before
    // those members are destroyed. Closing merely schedules the deletion, and running the events
    // carries it out.
    void TearDown() override
    {
        // A pointer is null here when the test opened no such window or when the window has
        // already closed itself.
        for (QWidget* window : {static_cast<QWidget*>(edit.data()), static_cast<QWidget*>(remove.data())})
            if (window)
                window->close();
        runEvents();
        // An answer left in the script means that a dialog the test expected did not appear.
        EXPECT_TRUE(dialogs.allAnswered());
    }

    // Stores the pages as entries numbered from 1, so pages[0] becomes entry 1. The last argument
    // replaces what the id held before, which lets a loop put the stored definition back for its
    // next case.
    void write(std::int64_t formId, const std::vector<ReportPage>& pages) const
    {
        StoredDefinition definition;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            EntryRows rows = entryRows(pages[k], formId, static_cast<std::int64_t>(k + 1));
            definition.areas.push_back(rows.area);
            definition.queries.push_back(rows.queries);
        }
        library.catalogue().writeDefinition(formId, definition, true);
    }

    // FormEditRep with `report` typed or chosen and OK pressed; the edit wizard it opened, if any.
    FormRepDetail* editReport(const QString& report)
    {
        // The window has no parent and is not deleted by the fixture. The delete-on-close
        // attribute makes it free itself, and the QPointer notices.
        edit = new FormEditRep(library.module, dialogs);
        edit->setAttribute(Qt::WA_DeleteOnClose);
        edit->show();
        // Sets the text without choosing an index, so a test can also enter a name that is not in
        // the list or is spelt in another case.
        edit->findChild<QComboBox*>("Combo1")->setEditText(report);
        click(edit, "Command1");
        runEvents();
        // The events just run may have closed and deleted the window, so the pointer is tested
        // before the wizard is asked for.
        return edit ? edit->wizard() : nullptr;
    }

    // Opens the window without choosing or pressing anything. The tests still have to set the
    // report and queue their answers before they click.
    FormDeleteRep* openDelete()
    {
        remove = new FormDeleteRep(library.module, dialogs);
        remove->setAttribute(Qt::WA_DeleteOnClose);
        remove->show();
        return remove;
    }

    TestLibrary library;
    ScriptedDialogsForTest dialogs;
    // The report that the tests edit or delete, Report.xlsx.
    std::int64_t id = 0;
    // Other.xlsx, a second report with a single entry, there to show that a change to Report.xlsx
    // does not reach its neighbour.
    std::int64_t other = 0;
    // The tests read this pointer as the state of the window: null means closed and deleted, set
    // means still open.
    QPointer<FormEditRep> edit;
    QPointer<FormDeleteRep> remove;
};

// An empty choice and an unknown name get different messages, and in both cases no wizard opens.
// The unknown name looks like a path, and is still just compared with the registered names.
TEST_F(EditAndDelete, TheEditChoiceListsTheReportsAndRefusesWhatItCannotOpen)
{
    const struct {
        const char* name;
        QString typed;
        QString message;
    } cases[] = {
        {"nothing chosen", "", "Please choose a report to edit."},
        {"a typed name that is not registered", "../forms.mdb",
         "The report \"../forms.mdb\" is not registered. Please choose a report from the list."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Queued before editReport because the message is raised and answered inside its click on
        // OK.
        dialogs.answer(Answer::Ok);
        EXPECT_EQ(editReport(c.typed), nullptr);
        EXPECT_EQ(dialogs.shown().back().text, c.message);
        EXPECT_EQ(dialogs.shown().back().icon, platform::Icon::Exclamation);
        ASSERT_TRUE(edit) << "the window stays for another choice";
        EXPECT_EQ(edit->windowTitle(), "Tabularix - Edit registered report");
        EXPECT_EQ(items(edit->findChild<QComboBox*>("Combo1")), (QStringList{"Other.xlsx", "Report.xlsx"}));
        // The next case opens a window of its own, so this one is closed here. It deletes itself
        // when the events run again.
        edit->close();
    }
}

// The module's list was read in SetUp and still holds the report, so the name passes as a choice.
// The refusal has to come from the catalogue itself, and its message says "any more" to tell the
// two cases apart.
TEST_F(EditAndDelete, AReportDeletedMeanwhileOpensNoWizard)
{
    library.catalogue().deleteReport(id); // by another window or PC, after the list was read
    dialogs.answer(Answer::Ok);
    EXPECT_EQ(editReport("Report.xlsx"), nullptr);
    EXPECT_EQ(dialogs.shown().back().text, "The report \"Report.xlsx\" is not registered any more.");
    EXPECT_TRUE(edit);
}

TEST_F(EditAndDelete, TheEditWizardOpensOnTheStoredDefinition)
{
    // Typed in lower case, yet it opens Report.xlsx: the choice is matched without regard to case.
    FormRepDetail* wizard = editReport("report.xlsx");
    ASSERT_TRUE(wizard);
    EXPECT_EQ(wizard->windowTitle(), "Tabularix_Reporter - Edit registered form");
    EXPECT_EQ(wizard->wizard().pageCount(), 3);
    EXPECT_TRUE(wizard->findChild<QRadioButton*>("Option1")->isChecked());
    EXPECT_FALSE(wizard->findChild<QPushButton*>("Command1")->isEnabled());
    EXPECT_EQ(wizard->findChild<QComboBox*>("Combo3_0")->currentText(), "Region");
    EXPECT_EQ(wizard->findChild<QComboBox*>("Combo4_0")->currentText(), "includes") << "like is shown as includes";
    EXPECT_EQ(wizard->findChild<QComboBox*>("Combo20")->currentText(), "Stdev");
    // The list holds both data names of Sales.xlsx and not just the stored Qty, so the wizard has
    // read the data form again on opening.
    EXPECT_EQ(items(wizard->findChild<QComboBox*>("Combo2")), (QStringList{"Qty", "Region"})) << "refilled";
    // After the data names come the parameters registered with Qty, here Month and Region. The
    // four empty names registered beside them add no item.
    EXPECT_EQ(items(wizard->findChild<QComboBox*>("Combo3_0")),
              (QStringList{"Qty", "Region", "-Parameter_X1-Month", "-Parameter_Y1-Region"}));
    EXPECT_EQ(wizard->findChild<QComboBox*>("Combo5_0")->toolTip(), "Refresh list by clicking data name");

    // Goes on to page 2, the table, which shows other controls than the single cell.
    click(wizard, "Command2");
    EXPECT_TRUE(wizard->findChild<QRadioButton*>("Option2")->isChecked());
    EXPECT_TRUE(wizard->findChild<QRadioButton*>("Option7")->isChecked()) << "DESC selects Z -> A";
    EXPECT_TRUE(wizard->findChild<QRadioButton*>("Option11")->isChecked());
    // The entry's own DateQuery_Period is NA, so the lock comes from the X axis period "last
    // month".
    EXPECT_FALSE(wizard->findChild<QComboBox*>("Combo17")->isEnabled()) << "an X period limits the labels";
    // Goes on to page 3, the plain area with both axes at None and the fill direction RD.
    click(wizard, "Command2");
    EXPECT_TRUE(wizard->findChild<QGroupBox*>("Frame11")->isVisibleTo(wizard));
    EXPECT_TRUE(wizard->findChild<QRadioButton*>("Option16")->isChecked());
    EXPECT_TRUE(wizard->findChild<QComboBox*>("Combo17")->isEnabled()) << "axes set to None lock nothing";
    EXPECT_EQ(wizard->findChild<QComboBox*>("Combo19")->currentText(), "Number of data");
}

// A round trip through the wizard must lose nothing. Pages 1 and 2 are shown before Finish and
// page 3 is not, so both a page read back from its boxes and a page left unopened are covered.
TEST_F(EditAndDelete, FinishWithoutChangesWritesTheSameDefinitionUnderTheSameId)
{
    const StoredDefinition before = library.catalogue().readDefinition(id);
    FormRepDetail* wizard = editReport("Report.xlsx");
    ASSERT_TRUE(wizard);
    click(wizard, "Command2");
    // Finish. The windows close while the events run, so the pointer is checked after that.
    click(wizard, "Command3");
    runEvents();
    EXPECT_FALSE(edit) << "the edit choice closes with the wizard";
    const StoredDefinition after = library.catalogue().readDefinition(id);
    EXPECT_EQ(after.areas, before.areas);
    EXPECT_EQ(after.queries, before.queries);
    // The neighbouring report still has its single entry, so the rewrite was limited to the edited
    // id.
    EXPECT_EQ(library.catalogue().readDefinition(other).areas.size(), 1u);
}

// Runs 11 lists with 3 actions each, 33 rounds in all. Every round compares the boxes before and
// after the action and then the stored definition after Finish, because a box could be refilled
// without any visible sign until the report is written.
TEST_F(EditAndDelete, AListOpenedOrItsItemChosenAgainLeavesEveryBoxAsItWas)
{
    const StoredDefinition before = library.catalogue().readDefinition(id);
    const struct {
        int page;
        bool conditionTab;
        const char* box;
    } lists[] = {
        {1, false, "Combo1"},   {1, false, "Combo2"},  {1, true, "Combo3_0"}, {1, true, "Combo3_3"},
        {2, false, "Combo11"},  {2, false, "Combo12"}, {2, false, "Combo15"}, {2, false, "Combo16"},
        {2, true, "Combo3_13"}, {3, false, "Combo11"}, {3, false, "Combo12"},
    };
    // Choosing the item already shown still counts as a choice for a combo box and sends its
    // activated signal. A handler that refills the boxes below would therefore run although
    // nothing changed.
    const struct {
        const char* name;
        std::function<void(QComboBox*)> act;
    } actions[] = {
        {"opened and closed with Escape", [](QComboBox* box) { openAndCloseList(box); }},
        {"the item shown chosen again", [](QComboBox* box) { chooseInList(box, box->currentText()); }},
        {"the item shown clicked", [](QComboBox* box) { clickInList(box, box->currentText()); }},
    };
    for (const auto& list : lists) {
        for (const auto& action : actions) {
            SCOPED_TRACE(QString("page %1, %2 %3").arg(list.page).arg(list.box, action.name).toStdString());
            write(id, storedPages()); // each case starts from the stored definition
            FormRepDetail* wizard = editReport("Report.xlsx");
            ASSERT_TRUE(wizard);
            // The actions send keys and open lists, which need the wizard to be the active window.
            wizard->activateWindow();
            // The wizard opens on page 1, so page 3 takes two clicks.
            for (int page = 1; page < list.page; ++page)
                click(wizard, "Command2");
            // The single-cell page has its tabs in SSTab2 and the area pages have theirs in
            // SSTab1. In both, tab 1 holds the conditions.
            wizard->findChild<QTabWidget*>(list.page == 1 ? "SSTab2" : "SSTab1")
                ->setCurrentIndex(list.conditionTab ? 1 : 0);
            runEvents();
            // Taken after the page and tab have settled, so the comparison shows the effect of the
            // action alone.
            const QStringList shown = listsOf(wizard);

            action.act(wizard->findChild<QComboBox*>(list.box));
            EXPECT_EQ(changedLines(shown, listsOf(wizard)), QStringList{});

            click(wizard, "Command3");
            runEvents();
            // Without this check a Finish that was refused would pass unnoticed: the old rows
            // would still be there and would equal the expected ones.
            ASSERT_FALSE(edit) << "Finish writes the definition";
            const StoredDefinition after = library.catalogue().readDefinition(id);
            EXPECT_TRUE(after.areas == before.areas && after.queries == before.queries)
                << "the stored definition, and so the report, changed";
        }
    }
}

// The stored pages with every name spelt in another case than its list spells it, as when a data
// form's names were registered again in other cases.
std::vector<ReportPage> pagesInAnotherCase()
{
    std::vector<ReportPage> pages = storedPages();
    // Page 1 and page 2 get names in another case. The third page is left alone, so its names
    // still match their lists exactly.
    ReportPage& cell = pages[0];
    cell.WorkSheet = "SUMMARY";
    cell.DataFrom = "sales.xlsx";
    cell.DataName = "QTY";
    cell.conditions[0].dataName = "region";
    cell.DateQuery_Data = "qty";
    ReportPage& table = pages[1];
    table.DataFrom = "SALES.XLSX";
    table.DataName = "qty";
    // Parameter names are covered too: both the fixed part and the data name inside it differ in
    // case.
    table.x.name = "-parameter_x1-MONTH";
    table.conditions[6].dataName = "QTY";
    return pages;
}

// A stored name that differs from its list item in case alone must not be taken for a new choice.
// Opening a list or passing through it changes no box, and clicking the list's own spelling
// changes that one box without clearing the boxes that depend on it.
TEST_F(EditAndDelete, ANameStoredInAnotherCaseThanItsListIsNoChoiceAndKeepsWhatFollowsIt)
{
    // One full round: store the pages, open the wizard, go to the page and tab, act on the box,
    // then Finish. It returns the box lines that the action changed and the definition as stored
    // afterwards.
    const auto finishAfter = [this](int page, bool conditionTab, const char* box,
                                    const std::function<void(QComboBox*)>& act) {
        write(id, pagesInAnotherCase());
        FormRepDetail* wizard = editReport("Report.xlsx");
        // ASSERT_TRUE cannot be used here, since it returns without a value and this lambda
        // returns a pair. The check below leaves with empty results instead.
        EXPECT_TRUE(wizard);
        if (!wizard)
            return std::pair{QStringList{}, StoredDefinition{}};
        wizard->activateWindow();
        for (int shown = 1; shown < page; ++shown)
            click(wizard, "Command2");
        wizard->findChild<QTabWidget*>(page == 1 ? "SSTab2" : "SSTab1")->setCurrentIndex(conditionTab ? 1 : 0);
        runEvents();
        const QStringList shown = listsOf(wizard);
        // An empty function means no action at all, which gives the baseline the other rounds are
        // compared with.
        if (act)
            act(wizard->findChild<QComboBox*>(box));
        const QStringList changed = changedLines(shown, listsOf(wizard));
        click(wizard, "Command3");
        runEvents();
        EXPECT_FALSE(edit) << "Finish writes the definition";
        return std::pair{changed, library.catalogue().readDefinition(id)};
    };
    // Finish writes each name as its list spells it, the one change that the edit makes here.
    const StoredDefinition untouched = finishAfter(1, false, "", {}).second;
    // Also stops the test when the wizard did not open, because the lambda then returns an empty
    // definition and the next line would read past its end.
    ASSERT_EQ(untouched.areas.size(), 3u);
    // Stored as QTY, written back as Qty.
    EXPECT_EQ(untouched.areas[0].text(area_field::DataName), "Qty");

    const struct {
        int page;
        bool conditionTab;
        const char* box;
        QString listSpelling;
    } lists[] = {
        {1, false, "Combo9", "Summary"}, {1, false, "Combo1", "Sales.xlsx"},
        {1, false, "Combo2", "Qty"},     {1, true, "Combo3_0", "Region"},
        {1, true, "Combo21", "Qty"},     {2, false, "Combo11", "Sales.xlsx"},
        {2, false, "Combo12", "Qty"},    {2, false, "Combo13", "-Parameter_X1-Month"},
        {2, true, "Combo3_13", "Qty"},
    };
    for (const auto& list : lists) {
        const QString item = list.listSpelling;
        // Built anew for each list because the last action and its expected line use that list's
        // own item. The lambda holds the item by reference, which is valid as both live for the
        // same round of the loop.
        const struct {
            const char* name;
            std::function<void(QComboBox*)> act;
            QStringList changed; // the lines of listsOf that the action changes
        } actions[] = {
            {"opened with its arrow and closed with Escape", [](QComboBox* box) { openAndCloseList(box); }, {}},
            {"given the keys and left with Tab",
             [](QComboBox* box) { leaveWithTab(box); },
             {}},
            {"the list's own spelling clicked",
             [&item](QComboBox* box) { clickInList(box, item); },
             {QStringLiteral("%1: \"%2\"").arg(list.box, item)}},
        };
        for (const auto& action : actions) {
            SCOPED_TRACE(QString("page %1, %2 %3").arg(list.page).arg(list.box, action.name).toStdString());
            const auto [changed, after] = finishAfter(list.page, list.conditionTab, list.box, action.act);
            // A changed line is cut at " of " so that just the box and its text are compared. For
            // Combo2 the expected start is the box name, a colon and "Qty" in quotes.
            QStringList changedStarts;
            for (const QString& line : changed)
                changedStarts << line.left(line.indexOf(" of "));
            EXPECT_EQ(changedStarts, action.changed) << "every other box stays as it was";
            // The comparison is with the baseline and not with the pages as stored, because Finish
            // brings the names to their list spelling even when nothing was touched.
            EXPECT_TRUE(after.areas == untouched.areas && after.queries == untouched.queries)
                << "the stored definition, and so the report, changed";
        }
    }
}

// Two kinds of unknown keyword are told apart. An unknown function or sort order is dropped and
// stored as Null, while an unknown period stops Finish until the user has chosen a known one.
TEST_F(EditAndDelete, UnknownStoredKeywordsAreNotWrittenBack)
{
    {
        // The block closes this connection before the wizard reads the catalogue.
        platform::Database db(library.catalogue().file());
        // The condition names no report, but Other.xlsx has just entry 1, so entry 2 of
        // Report.xlsx is the one row changed.
        db.exec("UPDATE [DataArea] SET [DataFunction] = 'MEDIAN', [ParaY_Sort] = 'Random', [ParaX_Period] = "
                "'last year' WHERE [DataNo] = 2");
    }
    FormRepDetail* wizard = editReport("Report.xlsx");
    ASSERT_TRUE(wizard);
    // A stored period that the engine reads as none would limit nothing at every run: Finish shows
    // its page and asks for a period instead of writing it back.
    dialogs.answer(Answer::Ok);
    // Finish is pressed on page 1. The faulty period is on page 2, so the wizard has to move there
    // by itself.
    click(wizard, "Command3");
    runEvents();
    // A single message: the unknown function and sort order raise none.
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "The X axis period \"last year\" is not a period. Please choose one from the "
                                       "list.");
    EXPECT_EQ(wizard->findChild<QLineEdit*>("Text3")->text(), "2");
    auto* period = wizard->findChild<QComboBox*>("Combo15");
    // The focus is on the box to correct, and the unknown text is still in it for the user to see.
    EXPECT_EQ(QApplication::focusWidget(), period);
    EXPECT_EQ(period->currentText(), "last year");
    period->setCurrentIndex(period->findText("last week"));
    // Setting the index in code does not send activated, so the test sends it to have the change
    // handled as a user's choice.
    emit period->activated(period->currentIndex());
    click(wizard, "Command3");
    runEvents();
    const DataAreaRow second = library.catalogue().readDefinition(id).areas.at(1);
    EXPECT_EQ(second.fields[area_field::DataFunction], std::nullopt);
    EXPECT_EQ(second.fields[area_field::ParaY_Sort], std::nullopt);
    EXPECT_EQ(second.fields[area_field::ParaX_Period], QString("last week"));
}

// Deleting works on the wizard's own pages. The pages shift up after each deletion, and the
// catalogue keeps its three entries until Finish writes what is left.
TEST_F(EditAndDelete, DeletingPagesInTheWizardReachesTheCatalogueAtFinishOnly)
{
    FormRepDetail* wizard = editReport("Report.xlsx");
    ASSERT_TRUE(wizard);
    click(wizard, "Command2");
    click(wizard, "Command4"); // the table page 2
    // With the table gone the wizard shows the page before it. The single cell has its page number
    // in Text1, the area pages in Text3.
    EXPECT_EQ(wizard->findChild<QLineEdit*>("Text1")->text(), "1");
    EXPECT_EQ(wizard->wizard().pageCount(), 2);
    click(wizard, "Command5"); // the single cell, page 1: the new page 1 is shown
    EXPECT_EQ(wizard->findChild<QLineEdit*>("Text3")->text(), "1");
    EXPECT_EQ(wizard->findChild<QLineEdit*>("Text4")->text(), "F2");
    EXPECT_EQ(library.catalogue().readDefinition(id).areas.size(), 3u) << "nothing written yet";

    click(wizard, "Command3");
    runEvents();
    const StoredDefinition after = library.catalogue().readDefinition(id);
    ASSERT_EQ(after.areas.size(), 1u);
    // The remaining plain area was entry 3 and is now entry 1: Finish numbers the entries anew
    // from the pages left.
    EXPECT_EQ(after.areas[0].dataNo, 1);
    EXPECT_EQ(after.areas[0].text(area_field::TargetArea_from), "F2");
    EXPECT_EQ(after.queries.size(), 1u);
}

TEST_F(EditAndDelete, AFailingEditFinishLeavesTheOldDefinitionWhole)
{
    const StoredDefinition before = library.catalogue().readDefinition(id);
    FormRepDetail* wizard = editReport("Report.xlsx");
    ASSERT_TRUE(wizard);
    // A page is deleted first, so a half-finished write would differ from the old definition and
    // be noticed.
    click(wizard, "Command5");
    {
        platform::Database db(library.catalogue().file());
        // The trigger refuses new rows in Queries, so the write fails partway and has to be undone
        // as a whole.
        db.exec("CREATE TRIGGER [refuse] BEFORE INSERT ON [Queries] BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    dialogs.answer(Answer::Ok);
    click(wizard, "Command3");
    runEvents();
    // Checks the ending alone, the part that tells the user what became of the stored definition.
    EXPECT_TRUE(dialogs.shown().back().text.endsWith("The stored definition was left as it was."));
    EXPECT_TRUE(edit && edit->wizard()) << "the wizard stays open with the pages";
    EXPECT_EQ(library.catalogue().readDefinition(id).areas, before.areas);
    EXPECT_EQ(library.catalogue().readDefinition(id).queries, before.queries);
}

// Moving between pages is no change and closes without a question. Deleting a page is one, and the
// question must be answered with Yes before the wizard goes.
TEST_F(EditAndDelete, ClosingTheEditWizardAsksOnlyWhenItWouldDropAChangeAndLeavesTheCatalogueUnchanged)
{
    const StoredDefinition before = library.catalogue().readDefinition(id);
    FormRepDetail* wizard = editReport("Report.xlsx");
    ASSERT_TRUE(wizard);
    click(wizard, "Command2");
    click(wizard, "Command2");
    click(wizard, "Command1");
    wizard->close();
    runEvents();
    EXPECT_FALSE(edit) << "looked through, changed nothing: closed without a question";
    EXPECT_TRUE(dialogs.shown().empty());

    wizard = editReport("Report.xlsx");
    ASSERT_TRUE(wizard);
    click(wizard, "Command5");
    dialogs.answer(Answer::Yes);
    wizard->close();
    runEvents();
    // Index 0 is the first dialog of the whole test, which confirms again that the earlier close
    // asked nothing.
    EXPECT_EQ(dialogs.shown().at(0).text, FormRepDetail::closeQuestion);
    EXPECT_FALSE(edit);
    EXPECT_EQ(library.catalogue().readDefinition(id).areas, before.areas);
}

// The question lists the schedules of this report in their stored order and leaves out the one
// that runs Other.xlsx, placed between them on purpose.
TEST_F(EditAndDelete, TheDeleteQuestionNamesTheSchedulesThatRunTheReportAndDefaultsToNo)
{
    ScheduleEntry daily;
    daily.strFileName = "Report.xlsx";
    daily.strFreq = "Everyday";
    daily.strTime = "08:00";
    daily.intID = id;
    // Copied from daily, so file name and id stay the same. The day it adds appears in brackets in
    // the question, while daily, which has none, shows just its frequency and time.
    ScheduleEntry weekly = daily;
    weekly.strFreq = "Every week";
    weekly.strDay = "Mon";
    weekly.strTime = "09:30";
    ScheduleEntry otherReport = daily;
    otherReport.strFileName = "Other.xlsx";
    otherReport.intID = other;
    library.module.schedules.entries = {daily, otherReport, weekly};

    openDelete();
    remove->findChild<QComboBox*>("Combo1")->setEditText("Report.xlsx");
    dialogs.answer(Answer::No);
    // Return in the box has to do the same as the delete button, and must still pass through the
    // question.
    QTest::keyClick(remove->findChild<QComboBox*>("Combo1"), Qt::Key_Return);
    runEvents();
    ASSERT_EQ(dialogs.shown().size(), 1u) << "Enter deletes, after the question";
    EXPECT_EQ(dialogs.shown().at(0).text,
              "You are attempting to delete report 'Report.xlsx' permanently. It is run by these schedules, which "
              "will fail until they are changed or deleted: Everyday 08:00; Every week (Mon) 09:30. Continue? ");
    EXPECT_EQ(dialogs.shown().at(0).buttons, platform::Buttons::YesNoDefaultNo);
    EXPECT_EQ(library.catalogue().newestId("Report.xlsx"), id);
}

// Sales.xlsx exists in the library, but as a data form, so the delete window has to refuse it. One
// window serves both cases, which shows that it stays usable after a refusal.
TEST_F(EditAndDelete, DeleteRefusesAnEmptyOrUnknownChoiceAndKeepsTheWindow)
{
    const struct {
        const char* name;
        QString typed;
        QString message;
    } cases[] = {
        {"nothing chosen", "", "Please choose a report to delete."},
        {"a typed name that is not registered", "Sales.xlsx",
         "The report \"Sales.xlsx\" is not registered. Please choose a report from the list."},
    };
    openDelete();
    EXPECT_EQ(remove->windowTitle(), "Tabularix - Delete registered report");
    EXPECT_EQ(items(remove->findChild<QComboBox*>("Combo1")), (QStringList{"Other.xlsx", "Report.xlsx"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        remove->findChild<QComboBox*>("Combo1")->setEditText(c.typed);
        dialogs.answer(Answer::Ok);
        click(remove, "Command1");
        runEvents();
        EXPECT_EQ(dialogs.shown().back().text, c.message);
        EXPECT_TRUE(remove);
    }
    EXPECT_EQ(library.module.reports.size(), 2u);
}

// With no schedule for the report the question is the short one. Answering No closes the window,
// unlike a refused choice, which keeps it open.
TEST_F(EditAndDelete, DeleteAsksAndNoClosesWithNothingDeleted)
{
    openDelete();
    remove->findChild<QComboBox*>("Combo1")->setEditText("Report.xlsx");
    dialogs.answer(Answer::No);
    click(remove, "Command1");
    runEvents();
    EXPECT_EQ(dialogs.shown().back().text, "You are attempting to delete report 'Report.xlsx' permanently. Continue? ");
    EXPECT_EQ(dialogs.shown().back().buttons, platform::Buttons::YesNoDefaultNo) << "a deletion is not the default";
    EXPECT_EQ(dialogs.shown().back().icon, platform::Icon::Exclamation);
    EXPECT_FALSE(remove);
    EXPECT_EQ(library.catalogue().newestId("Report.xlsx"), id);
    EXPECT_EQ(library.module.reports.size(), 2u);
}

TEST_F(EditAndDelete, YesRemovesTheNewestRowAndItsDefinitionAndKeepsTheTemplate)
{
    // Added last, so its id is higher than that of the first Report.xlsx row, but its date is a
    // month earlier. The newest row is therefore decided by date, not by id.
    const std::int64_t older = library.catalogue().addForm("Report.xlsx", at("2026-03-01 08:00:00"));
    write(older, {storedPages()[2]});
    reloadReportList(library.module);
    openDelete();
    // Both rows show the same text, so the row is picked by index: 0 is Other.xlsx, 1 the older
    // and 2 the newest Report.xlsx.
    remove->findChild<QComboBox*>("Combo1")->setCurrentIndex(2); // the newest Report.xlsx row
    dialogs.answer(Answer::Yes);
    click(remove, "Command1");
    runEvents();
    EXPECT_FALSE(remove);
    for (const char* table : {"DataArea", "Queries"}) {
        EXPECT_EQ(library.countRows(table, "FormID", id), 0) << table;
        EXPECT_EQ(library.countRows(table, "FormID", older), 1) << table;
        EXPECT_EQ(library.countRows(table, "FormID", other), 1) << table;
    }
    EXPECT_EQ(library.countRows("Form", "ID", id), 0);
    ASSERT_EQ(library.module.reports.size(), 2u);
    EXPECT_EQ(library.module.reports[1].strFile, "Report.xlsx");
    EXPECT_EQ(library.module.reports[1].intID, older) << "the name stays with the older row";
    // The template is found by the report's name, which the older row still uses, so the file has
    // to outlive the deleted row.
    EXPECT_TRUE(QFile::exists(library.paths().reportForm("Report.xlsx")));
}

// The window is opened before the row goes, so its list still offers the report. Two dialogs
// follow: the question, answered with Yes, and then the message that the report is gone.
TEST_F(EditAndDelete, DeletingAReportGoneMeanwhileSaysSoAndReloadsTheList)
{
    openDelete();
    library.catalogue().deleteReport(id);
    remove->findChild<QComboBox*>("Combo1")->setEditText("Report.xlsx");
    dialogs.answer(Answer::Yes);
    dialogs.answer(Answer::Ok);
    click(remove, "Command1");
    runEvents();
    EXPECT_EQ(dialogs.shown().back().text, "The report \"Report.xlsx\" is not registered any more.");
    // The list held two reports when the window opened, so the failed deletion has reloaded it.
    ASSERT_EQ(library.module.reports.size(), 1u);
    EXPECT_EQ(library.module.reports[0].strFile, "Other.xlsx");
}

} // namespace
} // namespace reporter
