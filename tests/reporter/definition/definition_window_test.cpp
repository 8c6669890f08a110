// The definition wizard as a user meets it, with scripted dialogs: a three-page definition walked
// through the window and written by Finish, the lists that follow each choice, the refusals of
// "Next  >>", a Finish that cannot write, and the close without Finish.
#include "platform/ui/WindowKeys.h"
#include "reporter/core/ConditionString.h"
#include "reporter/definition/FormRepDetail.h"
#include "tests/reporter/definition/definition_support.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/ScriptedDialogsForTest.h"
#include "tests/support/TestScreens.h"
#include "tests/support/WindowActions.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace reporter {
namespace {

using namespace area_field;
using platform::Answer;
using testing::at;
using testing::TestLibrary;

// Reads the entries of the drop-down list, not the text in the edit field, so a text typed with
// typeInto() that the list does not offer never appears here. An empty list gives an empty
// QStringList.
QStringList items(QComboBox* box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Each test starts with a fresh library that holds one data form, its datafile and one registered
// report form, and drives one wizard at a time. Dialog answers are queued in `dialogs` before the
// step that raises the box, and TearDown checks that none was left unused.
class DefinitionWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Region is both a data name and the display name of Qty's parameter Y1. The lists keep
        // the two apart as "Region" and "-Parameter_Y1-Region". The data name Region has no
        // parameters of its own.
        library.addDataForm("Sales.xlsx", {{"Qty", {"Month", "Region", "", "", "", ""}}, {"Region", {}}});
        // These rows feed the value lists of the conditions: Region offers North and South, Qty
        // offers 5, and Qty's parameter X1 offers Jan. The parameters not given here are Null.
        library.addDatafile("Sales.xlsx", {{"Region", "North", {}}, {"Region", "South", {}}, {"Qty", "5", {"Jan"}}});
        // The key under which the tests look up in report.mdb what Finish stored, or check that
        // nothing was stored.
        id = library.catalogue().addForm("Report.xlsx", at("2026-04-01 10:30:00"));
    }

    void TearDown() override
    {
        // Closed as its owner closes it: nothing is asked.
        if (window)
            window->done(QDialog::Rejected);
        // A dialog with WA_DeleteOnClose is deleted by a deferred event. Running the events here
        // lets it go before `library` and `dialogs`, which it was given, are destroyed.
        runEvents();
        EXPECT_TRUE(dialogs.allAnswered());
    }

    // The wizard deletes itself when it closes, so nobody else may delete it. Before a second call
    // in the same test the first wizard must be closed and the events run, because `window` is
    // overwritten here.
    FormRepDetail* open(FormRepDetail::Mode mode = FormRepDetail::Mode::NewReport, QScreen* screen = nullptr)
    {
        // The two sheet lists differ by Notes. The worksheet box is expected to offer the first
        // one only: Summary and Detail.
        ReportTemplate form{"Report.xlsx",
                            library.paths().reportForm("Report.xlsx"),
                            {"Summary", "Detail"},
                            {"Summary", "Detail", "Notes"}};
        window = new FormRepDetail(library.module, dialogs, form, mode);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Done before show(), so that the window is already on the given screen when it first
        // appears.
        if (screen)
            putOn(window, screen);
        window->show();
        // QApplication::focusWidget() names a widget only while a window of the program is active,
        // and several tests check where the keys go.
        window->activateWindow();
        runEvents();
        return window;
    }

    // ASSERT_NE cannot be used in a function that returns a value, so a wrong name or widget type
    // is recorded as a failure and the null pointer is handed on to the caller.
    template <typename Widget = QComboBox> Widget* find(const QString& name) const
    {
        auto* widget = window->findChild<Widget*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // A user's choice of an item of a list: its handler runs.
    void choose(const QString& name, const QString& item)
    {
        QComboBox* box = find(name);
        const int index = box->findText(item);
        // findText() compares the whole text with its case and gives -1 when the item is absent.
        // The ASSERT leaves only this method; the calling test goes on.
        ASSERT_GE(index, 0) << item.toStdString() << " in " << name.toStdString();
        box->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated, which Qt keeps for a user's action, so it is
        // emitted by hand. It goes out even when the item was already the current one.
        emit box->activated(index);
    }

    // Changes the edit text only: the items stay and activated is not emitted. This is how a test
    // enters a text the list does not offer, or skips the handler that a choice would run.
    void typeInto(const QString& name, const QString& text) { find(name)->setEditText(text); }
    // Clicks into the box named `name` and types `text` with the keys, where the system sends them.
    void typeKeys(const QString& name, const QString& text)
    {
        auto* box = find<QWidget>(name);
        auto* combo = qobject_cast<QComboBox*>(box);
        // The typing part of an editable combo box is a child line edit, so the click is sent
        // there. A plain line edit is clicked itself.
        QTest::mouseClick(combo ? static_cast<QWidget*>(combo->lineEdit()) : box, Qt::LeftButton);
        runEvents();
        // Asked for after the click has been handled, and not assumed to be the named box: if the
        // click did not bring the keys to the box, the text does not land in it by accident.
        QTest::keyClicks(keysGoTo(), text);
        runEvents();
    }
    void typeLine(const QString& name, const QString& text) { find<QLineEdit>(name)->setText(text); }
    void press(const char* name) { click(window, name); }
    // click() does nothing on a disabled button, so an option that is locked stays unchecked and
    // the expectations after it fail.
    void select(const QString& option) { find<QRadioButton>(option)->click(); }

    TestLibrary library;
    ScriptedDialogsForTest dialogs;
    std::int64_t id = 0;
    // Becomes null when the wizard is deleted. Tests use that to see that it has closed, and
    // TearDown to know whether there is still something to close.
    QPointer<FormRepDetail> window;
};

// The state before any choice: the single cell option is on with its frame Frame2 shown, and the
// table's frame Frame4 is hidden. Other tests start from here and call select("Option2") to reach
// the table.
TEST_F(DefinitionWindow, OpensOnDataNumberOneWithTheDataFormsAndSheets)
{
    open();
    EXPECT_EQ(window->windowTitle(), "Tabularix - Register new report form");
    EXPECT_TRUE(find<QRadioButton>("Option1")->isChecked());
    EXPECT_TRUE(find<QGroupBox>("Frame2")->isVisible());
    EXPECT_FALSE(find<QGroupBox>("Frame4")->isVisible());
    EXPECT_EQ(find<QLineEdit>("Text1")->text(), "1");
    // This is the button that goes back a page, and page 1 has none before it. It becomes enabled
    // on page 2.
    EXPECT_FALSE(find<QPushButton>("Command1")->isEnabled());
    EXPECT_EQ(items(find("Combo1")), QStringList{"Sales.xlsx"});
    EXPECT_EQ(items(find("Combo11")), QStringList{"Sales.xlsx"});
    EXPECT_EQ(items(find("Combo9")), (QStringList{"Summary", "Detail"}));
    EXPECT_EQ(find("Combo15")->currentText(), "NA");
    EXPECT_EQ(find("Combo22")->currentText(), "NA");
    EXPECT_EQ(items(find("Combo4_3")), (QStringList{"=", ">", "<", ">=", "<=", "<>", "includes"}));
    EXPECT_EQ(items(find("Combo19")), (QStringList{"Sum", "Average", "Stdev", "Min", "Max", "Number of data"}));
    EXPECT_TRUE(find<QRadioButton>("Option3")->isChecked());
    EXPECT_TRUE(find<QRadioButton>("Option5")->isChecked());
    EXPECT_FALSE(find<QGroupBox>("Frame11")->isVisibleTo(window));
}

TEST_F(DefinitionWindow, ListsFollowEachChoiceAndEmptyWhatDependsOnIt)
{
    open();
    // Combo3, Combo4 and Combo5 hold the name, the operator and the value of a condition row, and
    // the suffix picks the row. The single cell's rows start at 0 and the table's at 7, so
    // Combo3_2 is row 3 of the cell and Combo3_9 row 3 of the table.
    typeInto("Combo3_2", "typed");
    typeInto("Combo4_2", ">");
    typeInto("Combo5_2", "7");
    choose("Combo1", "Sales.xlsx");
    EXPECT_EQ(items(find("Combo2")), (QStringList{"Qty", "Region"}));
    EXPECT_EQ(find("Combo3_2")->currentText(), "") << "the condition names are emptied";
    EXPECT_EQ(find("Combo4_2")->currentText(), ">") << "operators and values stay";
    EXPECT_EQ(find("Combo5_2")->currentText(), "7");

    choose("Combo2", "Qty");
    EXPECT_EQ(items(find("Combo21")), (QStringList{"Qty", "Region"}));
    // The data names of the form come first, then the parameters of the chosen data name as
    // "-Parameter_", position and display name. Qty names two of its six parameters, and the four
    // empty ones are left out.
    EXPECT_EQ(items(find("Combo3_0")), (QStringList{"Qty", "Region", "-Parameter_X1-Month", "-Parameter_Y1-Region"}));
    choose("Combo3_0", "Region");
    EXPECT_EQ(items(find("Combo5_0")), (QStringList{"North", "South"}));
    choose("Combo3_1", "-Parameter_X1-Month");
    // Only the Qty row has a value for X1. The two Region rows hold Null there and add no entry.
    EXPECT_EQ(items(find("Combo5_1")), QStringList{"Jan"});

    select("Option2");
    choose("Combo11", "Sales.xlsx");
    choose("Combo12", "Qty");
    EXPECT_EQ(items(find("Combo13")), (QStringList{"Qty", "Region", "-Parameter_X1-Month", "-Parameter_Y1-Region"}));
    EXPECT_EQ(items(find("Combo17")), (QStringList{"Qty", "Region"}));
    EXPECT_EQ(items(find("Combo3_0")).size(), 4) << "the other frame keeps its lists";
}

TEST_F(DefinitionWindow, APageShownAgainRefillsWhatFollowsAListOnlyWhenItsChoiceChanges)
{
    // A second form with one data name and no parameters, so that a change of form or data name at
    // the end of the test gives visibly different lists.
    library.addDataForm("Costs.xlsx", {{"Amount", {}}});
    open();
    chooseInList(find("Combo9"), "Summary");
    typeLine("Text2", "B2");
    chooseInList(find("Combo1"), "Sales.xlsx");
    EXPECT_EQ(items(find("Combo2")), (QStringList{"Qty", "Region"}));
    chooseInList(find("Combo2"), "Qty");
    find<QTabWidget>("SSTab2")->setCurrentIndex(1);
    chooseInList(find("Combo3_0"), "Region");
    EXPECT_EQ(items(find("Combo5_0")), (QStringList{"North", "South"}));
    chooseInList(find("Combo4_0"), "=");
    chooseInList(find("Combo5_0"), "North");
    // Next keeps page 1 and Command1 loads it again. From here on the boxes are filled from a kept
    // page and not by the user's choices, and that is the state in which a needless refill would
    // do harm.
    press("Command2");
    press("Command1");
    ASSERT_EQ(find<QLineEdit>("Text1")->text(), "1");
    find<QTabWidget>("SSTab2")->setCurrentIndex(1);
    runEvents();

    // Taken after the page and the tab have settled, so that a difference found later can only
    // come from the steps in the loop.
    const QStringList shown = listsOf(window);
    for (const char* name : {"Combo1", "Combo2", "Combo3_0"}) {
        SCOPED_TRACE(name);
        openAndCloseList(find(name));
        EXPECT_EQ(changedLines(shown, listsOf(window)), QStringList{}) << "opened and closed";
        // The user acts on the list but the choice stays the same. A refill here would empty the
        // lists and boxes that depend on it, as a real change does further down.
        chooseInList(find(name), find(name)->currentText());
        EXPECT_EQ(changedLines(shown, listsOf(window)), QStringList{}) << "the item shown chosen again";
    }

    chooseInList(find("Combo2"), "Region");
    EXPECT_EQ(find("Combo3_0")->currentText(), "") << "another data name: the condition names are filled afresh";
    EXPECT_EQ(items(find("Combo3_0")), (QStringList{"Qty", "Region"}));
    // A new form empties the chosen data name as well. Without a data name there is nothing to
    // build the condition names from, so that list ends up with no items until one is chosen.
    chooseInList(find("Combo1"), "Costs.xlsx");
    EXPECT_EQ(find("Combo2")->currentText(), "");
    EXPECT_EQ(items(find("Combo2")), QStringList{"Amount"});
    EXPECT_EQ(items(find("Combo3_0")), QStringList{});
}

TEST_F(DefinitionWindow, AxisOptionsAndPeriodsSetTheOtherControls)
{
    open();
    select("Option2");
    // Gives the box a text, so that the check below shows that None empties it and does not merely
    // lock it.
    typeInto("Combo13", "Qty");
    select("Option13"); // X None while Y reads
    EXPECT_FALSE(find("Combo13")->isEnabled());
    EXPECT_EQ(find("Combo13")->currentText(), "");
    EXPECT_FALSE(find<QGroupBox>("Frame8")->isEnabled());
    // isVisibleTo(window) asks whether the frame would show whenever the window does, so the
    // answer does not depend on the window's own state. The fill order appears only when both axes
    // are None.
    EXPECT_FALSE(find<QGroupBox>("Frame11")->isVisibleTo(window));
    EXPECT_TRUE(find("Combo17")->isEnabled()) << "an empty period limits nothing";
    select("Option14");
    EXPECT_TRUE(find<QGroupBox>("Frame11")->isVisibleTo(window));
    EXPECT_TRUE(find<QRadioButton>("Option15")->isChecked());
    // Taking one axis away from None hides the fill order and clears both of its options, so no
    // order chosen earlier stays set behind the hidden frame.
    select("Option4"); // X Refer
    EXPECT_FALSE(find<QGroupBox>("Frame11")->isVisibleTo(window));
    EXPECT_FALSE(find<QRadioButton>("Option15")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("Option16")->isChecked());
    EXPECT_TRUE(find("Combo13")->isEnabled());

    // A period on an axis locks the name and the period of the table's own date query, Combo17 and
    // Combo18. Going back to NA opens them again.
    choose("Combo15", "last week");
    EXPECT_FALSE(find("Combo17")->isEnabled());
    EXPECT_FALSE(find("Combo18")->isEnabled());
    EXPECT_TRUE(find("Combo21")->isEnabled()) << "the single cell's date query is never locked";
    choose("Combo15", "NA");
    EXPECT_TRUE(find("Combo17")->isEnabled());
}

TEST_F(DefinitionWindow, NextRefusesAnIncompletePageWithTheFirstTabShown)
{
    open();
    // Puts the second tab in front first; otherwise the check below that tab 0 is shown would hold
    // even if the refusal did nothing.
    find<QTabWidget>("SSTab2")->setCurrentIndex(1);
    // Must come before the press: the box is raised inside it and takes its answer from the queue.
    dialogs.answer(Answer::Ok);
    press("Command2");
    EXPECT_EQ(dialogs.shown().at(0).text, "Please fill necessary information.");
    EXPECT_EQ(dialogs.shown().at(0).icon, platform::Icon::Exclamation);
    EXPECT_EQ(find<QTabWidget>("SSTab2")->currentIndex(), 0);
    EXPECT_EQ(find<QLineEdit>("Text1")->text(), "1");

    typeLine("Text2", "B2");
    // With the target filled, the page passes the first check and is stopped by the next one, for
    // a form name that is not in the list.
    typeInto("Combo1", "Typed.xlsx");
    dialogs.answer(Answer::Ok);
    press("Command2");
    // shown() collects the boxes of the whole test, so the second refusal stands at index 1.
    EXPECT_EQ(dialogs.shown().at(1).text, "\"Typed.xlsx\" is not a registered data form. Please choose one from the "
                                          "list.");
    EXPECT_EQ(find<QLineEdit>("Text1")->text(), "1");
}

TEST_F(DefinitionWindow, NextRefusesATypedAxisOrConditionNameWithTheKeysInItsBox)
{
    open();
    select("Option2");
    choose("Combo10", "Detail");
    typeLine("Text4", "B2");
    typeLine("Text7", "D3");
    choose("Combo11", "Sales.xlsx");
    choose("Combo12", "Qty");
    typeInto("Combo13", "Month"); // the list offers "-Parameter_X1-Month"
    dialogs.answer(Answer::Ok);
    press("Command2");
    runEvents();
    EXPECT_EQ(dialogs.shown().at(0).text, "The X axis name \"Month\" is not a data name or parameter item of the data "
                                          "form \"Sales.xlsx\". Please choose one from the list.");
    EXPECT_EQ(QApplication::focusWidget(), find("Combo13"));
    EXPECT_EQ(find<QLineEdit>("Text3")->text(), "1");

    choose("Combo13", "-Parameter_X1-Month");
    // With the axis name corrected, the check gets as far as the condition names. The table's rows
    // start at suffix 7, so suffix 9 is reported as row 3.
    typeInto("Combo3_9", "Product");
    dialogs.answer(Answer::Ok);
    press("Command2");
    runEvents();
    EXPECT_EQ(dialogs.shown().at(1).text, "The name \"Product\" of condition row 3 is not a data name or parameter "
                                          "item of the data form \"Sales.xlsx\". Please choose one from the list.");
    EXPECT_EQ(find<QTabWidget>("SSTab1")->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), find("Combo3_9"));
    EXPECT_EQ(find<QLineEdit>("Text3")->text(), "1");
    EXPECT_EQ(window->wizard().pageCount(), 0) << "nothing is kept";

    typeInto("Combo3_9", "");
    // No answer is queued for this press, because no box is expected.
    press("Command2");
    EXPECT_EQ(find<QLineEdit>("Text3")->text(), "2") << "an empty name box is left to the user";
    // Pages are counted from 1, like the number shown in Text1 and Text3.
    EXPECT_EQ(window->wizard().page(1).x.name, "-Parameter_X1-Month");
}

TEST_F(DefinitionWindow, ACorrectedConditionNameKeepsTheValueTypedBesideIt)
{
    open();
    chooseInList(find("Combo9"), "Summary");
    typeKeys("Text2", "B2");
    chooseInList(find("Combo1"), "Sales.xlsx");
    chooseInList(find("Combo2"), "Qty");
    find<QTabWidget>("SSTab2")->setCurrentIndex(1);
    typeKeys("Combo3_0", "Regin");
    chooseInList(find("Combo4_0"), "=");
    typeKeys("Combo5_0", "North");
    dialogs.answer(Answer::Ok);
    press("Command2");
    runEvents();
    EXPECT_EQ(dialogs.shown().at(0).text, "The name \"Regin\" of condition row 1 is not a data name or parameter "
                                          "item of the data form \"Sales.xlsx\". Please choose one from the list.");
    ASSERT_EQ(QApplication::focusWidget(), find("Combo3_0"));

    // The choice replaces the items of Combo5_0 with the values stored for Region. Clearing an
    // editable QComboBox clears its edit text too, so the typed North has to be carried over the
    // refill.
    clickInList(find("Combo3_0"), "Region");
    EXPECT_EQ(find("Combo5_0")->currentText(), "North") << "the value typed beside the name stays";
    EXPECT_EQ(items(find("Combo5_0")), (QStringList{"North", "South"})) << "the values of the name chosen";
    press("Command2");
    EXPECT_EQ(find<QLineEdit>("Text1")->text(), "2");
    const ConditionTexts& kept = window->wizard().page(1).conditions[0];
    EXPECT_EQ((QStringList{kept.dataName, kept.equation, kept.value}), (QStringList{"Region", "=", "North"}));

    // Another name chosen keeps the value too: the user sees it and changes it as needed.
    chooseInList(find("Combo3_0"), "Qty");
    // The wizard now stands on page 2, which copied the condition of page 1. North is not a value
    // of Qty, so the text shown and the list on offer differ here.
    EXPECT_EQ(find("Combo5_0")->currentText(), "North");
    EXPECT_EQ(items(find("Combo5_0")), QStringList{"5"});
}

TEST_F(DefinitionWindow, ATablePageWithoutAWorksheetIsRefusedAtNextWithTheKeysInTheWorksheetBox)
{
    open();
    // The target cells are filled in, so the missing worksheet is what the refusal names.
    select("Option2");
    typeKeys("Text4", "B2");
    typeKeys("Text7", "D3");
    dialogs.answer(Answer::Ok);
    press("Command2");
    runEvents();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, "Please select WorkSheet name");
    EXPECT_EQ(dialogs.shown()[0].icon, platform::Icon::Exclamation);
    EXPECT_EQ(QApplication::focusWidget(), find("Combo10"));
    EXPECT_EQ(find<QLineEdit>("Text3")->text(), "1");
    EXPECT_EQ(window->wizard().pageCount(), 0) << "nothing is kept";

    chooseInList(find("Combo10"), "Detail");
    // The page passes with a worksheet and the two target cells. No data form has been chosen, and
    // Next does not ask for one.
    press("Command2");
    EXPECT_EQ(find<QLineEdit>("Text3")->text(), "2");
    EXPECT_EQ(window->wizard().page(1).WorkSheet, "Detail");
}

TEST_F(DefinitionWindow, NextRefusesATypedPeriodNameWithTheKeysInItsBox)
{
    open();
    typeLine("Text2", "B2");
    choose("Combo1", "Sales.xlsx");
    choose("Combo2", "Qty");
    typeInto("Combo21", "Month"); // a parameter's name: the list offers Qty and Region
    choose("Combo22", "last week");
    dialogs.answer(Answer::Ok);
    press("Command2");
    runEvents();
    EXPECT_EQ(dialogs.shown().at(0).text, "The name \"Month\" of the period is not a data name or parameter item of "
                                          "the data form \"Sales.xlsx\". Please choose one from the list.");
    EXPECT_EQ(find<QTabWidget>("SSTab2")->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), find("Combo21"));
    EXPECT_EQ(find<QLineEdit>("Text1")->text(), "1");
    EXPECT_EQ(window->wizard().pageCount(), 0) << "nothing is kept";

    choose("Combo21", "Qty");
    press("Command2");
    EXPECT_EQ(find<QLineEdit>("Text1")->text(), "2");
    EXPECT_EQ(window->wizard().page(1).DateQuery_Data, "Qty");

    // Page 2 is switched to a table. Text3 shows the page number on the table frame as Text1 does
    // on the cell frame, and both count the same pages, so the table starts at 2 here.
    select("Option2");
    choose("Combo10", "Detail");
    typeLine("Text4", "B2");
    typeLine("Text7", "D3");
    choose("Combo11", "Sales.xlsx");
    choose("Combo12", "Qty");
    typeInto("Combo17", "Day");
    choose("Combo18", "last 7 days");
    dialogs.answer(Answer::Ok);
    press("Command2");
    runEvents();
    EXPECT_EQ(dialogs.shown().at(1).text, "The name \"Day\" of the period is not a data name or parameter item of "
                                          "the data form \"Sales.xlsx\". Please choose one from the list.");
    EXPECT_EQ(find<QTabWidget>("SSTab1")->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), find("Combo17"));
    EXPECT_EQ(find<QLineEdit>("Text3")->text(), "2");

    choose("Combo15", "last week"); // an X period locks the box: it cannot hold the user
    ASSERT_FALSE(find("Combo17")->isEnabled());
    // The box still holds the typed "Day", but a locked box is not checked, so the page is kept
    // without another refusal.
    press("Command2");
    EXPECT_EQ(find<QLineEdit>("Text3")->text(), "3");
    EXPECT_EQ(dialogs.shown().size(), 2u);
}

TEST_F(DefinitionWindow, NextRefusesATypedPeriodTextWithTheKeysInItsBox)
{
    open();
    typeLine("Text2", "B2");
    choose("Combo1", "Sales.xlsx");
    choose("Combo2", "Qty");
    choose("Combo21", "Qty");
    typeInto("Combo22", "last 2 days");
    dialogs.answer(Answer::Ok);
    press("Command2");
    runEvents();
    EXPECT_EQ(dialogs.shown().at(0).text, "The text \"last 2 days\" of the period is not a period. Please choose one "
                                          "from the list.");
    EXPECT_EQ(find<QTabWidget>("SSTab2")->currentIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), find("Combo22"));
    EXPECT_EQ(find<QLineEdit>("Text1")->text(), "1");
    EXPECT_EQ(window->wizard().pageCount(), 0) << "nothing is kept";

    // Differs from the list's "last week" in letter case only. It is accepted as typed, and the
    // stored text at the end of the test has the list's spelling.
    typeInto("Combo22", "Last Week");
    press("Command2");
    EXPECT_EQ(find<QLineEdit>("Text1")->text(), "2");

    select("Option2");
    choose("Combo10", "Detail");
    typeLine("Text4", "B2");
    typeLine("Text7", "D3");
    choose("Combo11", "Sales.xlsx");
    choose("Combo12", "Qty");
    // Month 13 is no date, so the text is refused even though its beginning reads like a specific
    // date.
    typeInto("Combo16", "specific date=2005/13/01:x");
    dialogs.answer(Answer::Ok);
    press("Command2");
    runEvents();
    EXPECT_EQ(dialogs.shown().at(1).text, "The Y axis period \"specific date=2005/13/01:x\" is not a period. Please "
                                          "choose one from the list.");
    // The axis periods are on the first tab and the table's own period on the second. The refusal
    // brings up the tab that holds the box it names.
    EXPECT_EQ(find<QTabWidget>("SSTab1")->currentIndex(), 0);
    EXPECT_EQ(QApplication::focusWidget(), find("Combo16"));
    EXPECT_EQ(find<QLineEdit>("Text3")->text(), "2");

    // A period chosen for Y locks the table's period, whatever it holds. Emptying the Y period,
    // which counts as "NA", runs no lock: the refusal opens the box it names.
    choose("Combo16", "last month");
    typeInto("Combo18", "lastweek");
    ASSERT_FALSE(find("Combo18")->isEnabled());
    typeInto("Combo16", "");
    dialogs.answer(Answer::Ok);
    press("Command2");
    runEvents();
    EXPECT_EQ(dialogs.shown().at(2).text, "The text \"lastweek\" of the period is not a period. Please choose one "
                                          "from the list.");
    EXPECT_EQ(find<QTabWidget>("SSTab1")->currentIndex(), 1);
    EXPECT_TRUE(find("Combo18")->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), find("Combo18"));

    // choose() runs the handler that typeInto() skipped, so Combo18 is locked again. Its
    // "lastweek" stays in the box but is no longer checked, and no fourth dialog appears.
    choose("Combo16", "last month"); // locked again: the box cannot hold the user
    press("Command2");
    EXPECT_EQ(find<QLineEdit>("Text3")->text(), "3");
    EXPECT_EQ(dialogs.shown().size(), 3u);

    // The wizard stands on page 3, whose target is still empty. Finish does not keep such a page,
    // so two areas are written and not three.
    press("Command3");
    runEvents();
    EXPECT_FALSE(window) << "Finish closes the wizard";
    const StoredDefinition stored = library.catalogue().readDefinition(id);
    ASSERT_EQ(stored.areas.size(), 2u);
    EXPECT_EQ(stored.areas[0].text(DateQuery_Period), "last week") << "written as the list spells it";
    EXPECT_EQ(stored.areas[1].text(ParaY_Period), "last month");
}

TEST_F(DefinitionWindow, AThreePageDefinitionIsWrittenAsTheEngineReadsIt)
{
    open();
    // Page 1: a single cell, the sum of Qty where Region is North.
    choose("Combo9", "Summary");
    typeLine("Text2", "B2");
    choose("Combo1", "Sales.xlsx");
    choose("Combo2", "Qty");
    choose("Combo20", "Sum");
    choose("Combo3_0", "Region");
    choose("Combo4_0", "=");
    choose("Combo5_0", "North");
    press("Command2");
    EXPECT_EQ(find<QLineEdit>("Text1")->text(), "2");
    EXPECT_EQ(find<QLineEdit>("Text2")->text(), "") << "a new page with an empty target";
    EXPECT_TRUE(find<QPushButton>("Command1")->isEnabled());

    // Page 2: a table of Qty by Month and Region, months A -> Z, January only.
    select("Option2");
    choose("Combo10", "Detail");
    typeLine("Text4", "B2");
    typeLine("Text7", "D3");
    choose("Combo11", "Sales.xlsx");
    choose("Combo12", "Qty");
    choose("Combo13", "-Parameter_X1-Month");
    typeLine("Text5_0", "B1");
    typeLine("Text6_0", "D1");
    // Stored as the sort ASC. The X axis stays on Read, the option set when the wizard opens.
    select("Option6");
    choose("Combo14", "-Parameter_Y1-Region");
    typeLine("Text5_1", "A2");
    typeLine("Text6_1", "A3");
    select("Option11");
    choose("Combo3_7", "-Parameter_X1-Month");
    choose("Combo4_7", "includes");
    // On saving, "includes" becomes the operator like and the value gets a percent sign on both
    // sides: Jan is stored as %Jan%.
    typeInto("Combo5_7", "Jan");
    press("Command2");
    EXPECT_EQ(find<QLineEdit>("Text3")->text(), "3");

    // Page 3: a plain area filled right then down.
    typeLine("Text4", "F2");
    typeLine("Text7", "G9");
    select("Option13");
    select("Option14");
    // Stored as the fill direction RD. The option can be reached only now that both axes are None.
    select("Option16");
    choose("Combo19", "Number of data");
    press("Command3");
    runEvents();
    EXPECT_FALSE(window) << "Finish closes the wizard";

    const StoredDefinition stored = library.catalogue().readDefinition(id);
    ASSERT_EQ(stored.areas.size(), 3u);
    ASSERT_EQ(stored.queries.size(), 3u);
    const DataAreaRow& cell = stored.areas[0];
    EXPECT_EQ(cell.dataNo, 1);
    EXPECT_EQ(cell.text(SingleArea), "S");
    EXPECT_EQ(cell.text(WorkSheet), "Summary");
    // A single cell has no last cell, and a dash is stored in its place. Its axis fields stay
    // Null.
    EXPECT_EQ(cell.text(TargetArea_to), "-");
    EXPECT_EQ(cell.text(DataFunction), "SUM");
    EXPECT_EQ(cell.fields[ParaX_ReadRefer], std::nullopt);
    // A condition on a data name goes into Query. One on a parameter goes into ParameterQuery, as
    // page 2 shows, where Query stays Null.
    EXPECT_EQ(parseConditionString(cell.text(Query), ConditionField::Query),
              (std::vector<ConditionPiece>{{"Region", "=", "North"}}));

    const DataAreaRow& table = stored.areas[1];
    EXPECT_EQ(table.text(TargetArea_from), "B2");
    EXPECT_EQ(table.text(TargetArea_to), "D3");
    EXPECT_EQ(table.text(ParaX_ReadRefer), "Read");
    EXPECT_EQ(table.text(ParaX_Sort), "ASC");
    EXPECT_EQ(table.text(ParaX_Name), "-Parameter_X1-Month");
    EXPECT_EQ(table.text(ParaY_ReadRefer), "Refer");
    EXPECT_EQ(table.text(ParaY_Period), "NA");
    EXPECT_EQ(table.fields[Query], std::nullopt);
    EXPECT_EQ(parseConditionString(table.text(ParameterQuery), ConditionField::ParameterQuery),
              (std::vector<ConditionPiece>{{"Parameter_X1", "like", "%Jan%"}}));
    // The Queries table keeps the condition row by row beside the joined string. It holds the
    // operator as like, but the name in the list's full form, "-Parameter_X1-Month", where the
    // string has just Parameter_X1.
    EXPECT_EQ(stored.queries[1].conditions[0].equation, QString("like"));

    const DataAreaRow& plain = stored.areas[2];
    EXPECT_EQ(plain.text(ParaX_ReadRefer), "None");
    EXPECT_EQ(plain.text(ParaY_ReadRefer), "None");
    EXPECT_EQ(plain.text(FillDirection), "RD");
    // Page 3 took over the axis names of page 2. Setting the axes to None has to drop them, so
    // name and period are stored as Null.
    EXPECT_EQ(plain.fields[ParaX_Name], std::nullopt);
    EXPECT_EQ(plain.fields[ParaX_Period], std::nullopt);
    EXPECT_EQ(plain.text(DataFunction), "COUNT");
    EXPECT_EQ(plain.text(DataName), "Qty") << "a new page copies the page before";
    EXPECT_EQ(stored.queries[2].conditions[0].dataName, QString("-Parameter_X1-Month"));
}

TEST_F(DefinitionWindow, AFinishThatCannotWriteKeepsTheWizardAndThePages)
{
    {
        // The connection is closed at the end of this block, before the wizard opens. The trigger
        // stays in the file.
        platform::Database db(library.catalogue().file());
        // Makes every insert into Queries fail, while DataArea itself would accept its rows.
        db.exec("CREATE TRIGGER [refuse] BEFORE INSERT ON [Queries] BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    }
    open();
    typeLine("Text2", "B2");
    dialogs.answer(Answer::Ok);
    press("Command3");
    runEvents();
    ASSERT_TRUE(window);
    EXPECT_TRUE(dialogs.shown().at(0).text.startsWith("The report definition of \"Report.xlsx\" could not be "
                                                      "written: "));
    // The trigger is on Queries only, so an empty DataArea shows that the definition is written as
    // a whole or not at all.
    EXPECT_EQ(library.countRows("DataArea", "FormID", id), 0);
    EXPECT_EQ(window->wizard().pageCount(), 1);
}

TEST_F(DefinitionWindow, TheCloseBoxAsksBeforeDroppingPagesAndWritesNothing)
{
    open();
    typeLine("Text2", "B2");
    press("Command2");
    // The wizard shows an empty page 2 at this point. The question is asked because of page 1,
    // which Next has already kept.
    dialogs.answer(Answer::No);
    window->close();
    runEvents();
    ASSERT_TRUE(window) << "No keeps the wizard and its pages";
    EXPECT_EQ(dialogs.shown().at(0).text, FormRepDetail::closeQuestion);
    EXPECT_EQ(dialogs.shown().at(0).buttons, platform::Buttons::YesNoDefaultNo);
    EXPECT_EQ(window->wizard().pageCount(), 1);

    dialogs.answer(Answer::Yes);
    QTest::keyClick(find<QLineEdit>("Text2"), Qt::Key_Escape);
    runEvents();
    EXPECT_FALSE(window) << "Escape asks as the close box does";
    EXPECT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(library.countRows("DataArea", "FormID", id), 0);
    EXPECT_EQ(library.countRows("Queries", "FormID", id), 0);
}

TEST_F(DefinitionWindow, AWizardWithNothingEnteredClosesWithoutAQuestion)
{
    open();
    typeInto("Combo1", "Sales.xlsx"); // no target: nothing that Finish would keep
    QTest::keyClick(find<QLineEdit>("Text2"), Qt::Key_Escape);
    runEvents();
    EXPECT_FALSE(window);
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DefinitionWindow, EnterPressesNextAndARefusalPutsTheKeysInTheBoxToFill)
{
    open();
    EXPECT_TRUE(find<QPushButton>("Command2")->isDefault());
    // Qt makes the push buttons of a dialog autoDefault, and such a button becomes the default one
    // when it has the focus. With that left on, Enter could go back a page or finish.
    for (const char* other : {"Command1", "Command3"})
        EXPECT_FALSE(find<QPushButton>(other)->isDefault() || find<QPushButton>(other)->autoDefault()) << other;
    find("Combo9")->setFocus();
    dialogs.answer(Answer::Ok);
    QTest::keyClick(find("Combo9"), Qt::Key_Return);
    runEvents();
    EXPECT_EQ(dialogs.shown().at(0).text, "Please fill necessary information.");
    EXPECT_EQ(QApplication::activeWindow(), window.data());
    // No worksheet has been chosen either, but the single cell's target box is the one that gets
    // the keys.
    EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("Text2"));

    select("Option2");
    typeLine("Text4", "B2");
    dialogs.answer(Answer::Ok);
    // Key_Enter is the key of the number pad and Key_Return, used above, the main one; both have
    // to press Next. The first target cell is filled, so the keys go to the second.
    QTest::keyClick(find<QLineEdit>("Text4"), Qt::Key_Enter);
    runEvents();
    EXPECT_EQ(QApplication::focusWidget(), find<QLineEdit>("Text7"));
}

TEST_F(DefinitionWindow, BothWizardsOpenWithTheKeysInThePagesFirstBoxNotOnNext)
{
    for (const FormRepDetail::Mode mode : {FormRepDetail::Mode::NewReport, FormRepDetail::Mode::Edit}) {
        SCOPED_TRACE(mode == FormRepDetail::Mode::Edit ? "edit wizard" : "new-report wizard");
        open(mode);
        EXPECT_EQ(QApplication::activeWindow(), window.data());
        EXPECT_EQ(QApplication::focusWidget(), find("Combo9"));
        window->done(QDialog::Rejected);
        // Lets the closed wizard be deleted before the next round of the loop puts a new one into
        // `window`.
        runEvents();
    }
}

TEST_F(DefinitionWindow, AnAxisBackFromNoneHasItsPeriodNAAgain)
{
    open();
    select("Option2");
    select("Option13");
    EXPECT_EQ(find("Combo15")->currentText(), "");
    // None has emptied the period. Option3 sets X back to Read and Option11 below sets Y to Refer,
    // so both ways out of None are seen to restore NA.
    select("Option3");
    EXPECT_EQ(find("Combo15")->currentText(), "NA");
    select("Option14");
    select("Option11");
    EXPECT_EQ(find("Combo16")->currentText(), "NA");
    EXPECT_TRUE(find("Combo17")->isEnabled()) << "NA limits nothing";
}

// On the table page, which scrolls on the small screen, the wheel over a list that does not have the
// keys scrolls the page and leaves the list's choice, and so the condition names, as they were.
TEST_F(DefinitionWindow, TheWheelOverAListWithoutTheKeysScrollsThePageAndChoosesNothing)
{
    open(FormRepDetail::Mode::NewReport, smallScreen());
    // Lower than the page, as on a desktop whose larger font makes the page taller than the screen.
    window->resize(window->width(), 480);
    select("Option2");
    chooseInList(find("Combo11"), "Sales.xlsx");
    chooseInList(find("Combo12"), "Qty");
    find<QTabWidget>("SSTab1")->setCurrentIndex(1);
    // Serves as a witness: had the wheel changed the data name or the form, this condition name
    // would be emptied and the comparison in the loop would show it.
    chooseInList(find("Combo3_7"), "Region");
    find<QTabWidget>("SSTab1")->setCurrentIndex(0);
    find<QLineEdit>("Text4")->setFocus();
    runEvents();
    const QStringList shown = listsOf(window);
    QScrollBar* scroll = find<QScrollArea>("PageArea")->verticalScrollBar();
    // If the page had nothing to scroll, the loop below could not tell a wheel that scrolls from
    // one that is lost.
    ASSERT_GT(scroll->maximum(), 0) << "the page scrolls";
    ASSERT_EQ(scroll->value(), 0);

    for (const char* name : {"Combo12", "Combo11", "Combo19"}) {
        SCOPED_TRACE(name);
        QComboBox* box = find(name);
        // Read anew in each round, because the page is already scrolled by the rounds before.
        const int before = scroll->value();
        turnWheel(box, -1);
        EXPECT_EQ(changedLines(shown, listsOf(window)), QStringList{}) << "no list changed";
        EXPECT_GT(scroll->value(), before) << "the page scrolled";
        EXPECT_FALSE(box->hasFocus()) << "the wheel gives no list the keys";
    }

    QComboBox* function = find("Combo19");
    function->setFocus(); // as Tab does
    runEvents();
    turnWheel(function, -1);
    // The list had no choice yet, so one step down lands on its first item.
    EXPECT_EQ(function->currentText(), "Sum") << "a list with the keys still turns with the wheel";
}

// The wizard's size, the page buttons and the whole frame over a walk through every page kind, on
// the small screen: nothing grows, nothing leaves the screen, the buttons never scroll away.
TEST_F(DefinitionWindow, KeepsOneSizeWithinTheSmallScreenOnEveryPageKind)
{
    const auto walk = [this](const char* step) {
        SCOPED_TRACE(step);
        runEvents();
        EXPECT_TRUE(frameWithinScreen(window));
        EXPECT_TRUE(labelsWhole(window));
        for (const char* name : {"Command1", "Command2", "Command3"}) {
            auto* button = find<QPushButton>(name);
            EXPECT_TRUE(button->isVisible()) << name;
            // isVisible() stays true for a widget that is scrolled or clipped out of sight, so the
            // button's rectangle is also checked against the window's.
            EXPECT_TRUE(window->rect().contains(QRect(button->mapTo(window, QPoint(0, 0)), button->size()))) << name;
        }
    };
    for (const FormRepDetail::Mode mode : {FormRepDetail::Mode::NewReport, FormRepDetail::Mode::Edit}) {
        SCOPED_TRACE(mode == FormRepDetail::Mode::Edit ? "edit wizard" : "new-report wizard");
        open(mode, smallScreen());
        // Compared once, after the whole walk. A window grows when its layout needs more room and
        // does not shrink back by itself, so growth at any step would still show at the end.
        const QSize size = window->size();
        EXPECT_LE(size.width(), 1024);
        EXPECT_GE(size.width(), platform::titleWidth(window)) << "the title is whole";
        walk("single cell");
        find<QTabWidget>("SSTab2")->setCurrentIndex(1);
        walk("single cell, query");
        select("Option2");
        walk("table, both axes read");
        find<QTabWidget>("SSTab1")->setCurrentIndex(1);
        walk("table, query");
        const auto* label = find<QLabel>("Label15");
        // The distance in pixels from the lower edge of the label to the upper edge of the box.
        // Both points are mapped to the window, so they can be compared whatever parents the two
        // widgets have.
        EXPECT_LE(
            find("Combo17")->mapTo(window, QPoint(0, 0)).y() - label->mapTo(window, QPoint(0, label->height())).y(), 20)
            << "the period's label stands at its boxes";
        find<QTabWidget>("SSTab1")->setCurrentIndex(0);
        select("Option13");
        select("Option14");
        walk("table, fill order");
        select("Option4");
        walk("table, X refers");
        choose("Combo10", "Detail");
        typeLine("Text4", "B2");
        typeLine("Text7", "D5");
        // X was set to Refer for the step before. With both axes at None again, the page needs no
        // axis names or label cells to pass Next.
        select("Option13");
        select("Option14");
        press("Command2");
        walk("a second page after a table");
        select("Option1");
        typeLine("Text2", "C3");
        press("Command2");
        walk("a third page after a single cell");
        // Goes from page 3 back to page 2, which was made a single cell above, so a frame filled
        // from a kept page is measured too.
        press("Command1");
        walk("back to the single cell");
        if (mode == FormRepDetail::Mode::Edit) {
            press("Command5");
            walk("a page deleted");
        }
        EXPECT_EQ(window->size(), size);
        window->done(QDialog::Rejected);
        runEvents();
    }
}

} // namespace
} // namespace reporter
