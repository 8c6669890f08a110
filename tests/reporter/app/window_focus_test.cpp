// Where the keys go in the report program's windows: each opens with them in its first box to fill,
// each refusal gives them to the box it refuses, and each page change of the definition wizard to the
// first box of the page it shows, wherever they were before.
#include "reporter_support.h"

#include "reporter/app/Form11.h"
#include "reporter/app/Form12.h"
#include "reporter/automation/Form14.h"
#include "reporter/automation/Form3.h"
#include "reporter/automation/Form4.h"
#include "reporter/automation/Form8.h"
#include "reporter/automation/Form9.h"
#include "reporter/automation/ScheduleDialog.h"
#include "reporter/core/iniEdit.h"
#include "reporter/definition/FormDeleteRep.h"
#include "reporter/definition/FormEditRep.h"
#include "reporter/definition/FormRegNewRep.h"
#include "reporter/definition/FormRepDetail.h"
#include "tests/reporter/definition/definition_support.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/RecordingDialup.h"
#include "tests/support/WindowActions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

namespace reporter {
namespace {

using platform::Answer;

// Whether the keys typed now would go into `box` (an editable combo box types into its own line).
::testing::AssertionResult hasKeys(QWidget* window, const char* box)
{
    // The search goes through the whole tree under the window by object name, so a misspelt name
    // in a table row ends as a plain failure here instead of a null dereference below.
    auto* expected = window->findChild<QWidget*>(box);
    if (expected == nullptr)
        return ::testing::AssertionFailure() << "no box " << box;
    QWidget* focus = QApplication::focusWidget();
    // An editable combo box passes the focus to the line edit inside it, so a descendant of the
    // box counts as well as the box itself. The window must also be the active one, since keys go
    // to the active window.
    if (focus != nullptr && (focus == expected || expected->isAncestorOf(focus)) &&
        QApplication::activeWindow() == window)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the keys are in "
                                         << (focus ? focus->objectName().toStdString() : std::string("nothing"))
                                         << ", not in " << box;
}

// Sets a box's text as a user who picks or types it does, its handler run; an option or a button
// named instead of a box is clicked.
void enter(QWidget* window, const char* name, const QString& text)
{
    // Buttons are looked up first and `text` is ignored for them, which is why the tables pair
    // option names with "". A click toggles a check box, so naming one twice on a page would undo
    // it.
    if (auto* button = window->findChild<QAbstractButton*>(name)) {
        button->click();
        return;
    }
    if (auto* line = window->findChild<QLineEdit*>(name)) {
        line->setText(text);
        return;
    }
    // The line edit inside a combo box does not carry the combo's name, so combo names get past
    // the lookup above. ASSERT_NE leaves only this helper: the calling test records the failure
    // and goes on with its next box.
    auto* combo = window->findChild<QComboBox*>(name);
    ASSERT_NE(combo, nullptr) << name;
    // A listed text is selected by its index, while one that is not listed, such as "Daily" or
    // "32", is typed into the edit line. That lets the rows enter values the list does not offer.
    const int listed = combo->findText(text);
    if (listed >= 0)
        combo->setCurrentIndex(listed);
    else
        combo->setEditText(text);
    // Qt emits activated() only for a user's choice, not for setCurrentIndex() or setEditText(),
    // so it is emitted by hand to run handlers connected to it. After a typed text the index is
    // still whatever it was before.
    emit combo->activated(combo->currentIndex());
}

// One input that the window must turn down. The rows of a case run in order on the same window, so
// `boxes` names only what changes and everything typed by earlier rows is still there. Reordering
// or removing a row can therefore break the ones after it.
struct Refusal {
    const char* what;
    std::vector<std::pair<const char*, QString>> boxes; // typed in this order before OK
    QString message;
    // Object name of the box that must have the keys once the message has been answered.
    const char* refused;
};

// One window with its expectations. `make` builds the window only when its turn comes and hands
// ownership to the caller; `first` is where the keys must be on opening, and `ok` is the button
// clicked after each refusal's boxes are filled.
struct Case {
    const char* window;
    std::function<QWidget*()> make;
    const char* first;
    const char* ok;
    std::vector<Refusal> refusals;
};

class WindowFocusTest : public testing::ReporterTest {
protected:
    void SetUp() override
    {
        world.makeLibrary(world.library());
        QFile(world.library() + "/report.mdb").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        module.strDataLocation = world.library();
        // `ini` was constructed with this path before SetUp ran, as members are initialised first.
        // mkpath also succeeds when the folder already exists.
        QDir().mkpath(world.settings());
        world.registerReport(world.library(), "Sales.xlsx");
        // Sales.xlsx is the one report known here, so the rows use it as the valid choice and
        // Costs.xlsx as the unknown one.
        module.reports = {{"Sales.xlsx", 1}};
        dialup.entries = QStringList{"Office line"};
    }

    // These members are handed to the windows by the lambdas of the test. Being part of the
    // fixture, they outlive each window, which is destroyed at the end of its loop pass.
    iniEdit ini{world.settings()};
    RecordingDialup dialup;
    ScheduleEntry draft;
    std::vector<DataEntry> runTable;
};

TEST_F(WindowFocusTest, EveryWindowOpensWithTheKeysInItsFirstBoxAndEveryRefusalGivesThemToTheBoxItRefuses)
{
    // Wordings used by more than one window are kept once. Form6 shares those for time, weekday
    // and date but has its own for a missing frequency, and its boxes are numbered one higher: a
    // bad time is in Combo3 there, in Combo2 in Form3 and Form14.
    const QString frequencyRefusal =
        QStringLiteral("Please choose the frequency: Everyday, Every week or Every month.");
    const QString timeRefusal = QStringLiteral("Please input the time as hh:mm, from 00:00 to 23:59.");
    const QString weekdayRefusal =
        QStringLiteral("Please choose the day of the week: Sun, Mon, Tue, Wed, Thu, Fri or Sat.");
    const QString dateRefusal = QStringLiteral("Please choose the date of the month, from 1 to 31.");
    // Each row makes the boxes before the wrong one valid, so only the intended check can refuse.
    // The last row leaves "07:00" in Combo2 and "Someday" in Combo3 from the row before: with
    // Every month the weekday must not matter, and only the 32 is refused.
    const std::vector<Refusal> maintenanceRefusals = {
        {"an unknown frequency", {{"Combo1", "Daily"}}, frequencyRefusal, "Combo1"},
        {"a time that is none", {{"Combo1", "Everyday"}, {"Combo2", "7 o'clock"}}, timeRefusal, "Combo2"},
        {"a weekday that is none",
         {{"Combo1", "Every week"}, {"Combo2", "07:00"}, {"Combo3", "Someday"}},
         weekdayRefusal,
         "Combo3"},
        {"a date past 31", {{"Combo1", "Every month"}, {"Combo4", "32"}}, dateRefusal, "Combo4"},
    };
    std::vector<Refusal> backupRefusals = maintenanceRefusals;
    // The folder goes in front of each copied row, so that the backup window has a valid place to
    // save to and the refusal comes from the schedule. The first row becomes Text1 = root, then
    // Combo1 = "Daily".
    for (Refusal& refusal : backupRefusals)
        refusal.boxes.insert(refusal.boxes.begin(), {"Text1", world.root()});
    // When this row and the two after it run, the date box still holds the refused 32. Expecting
    // the folder's message therefore also fixes the order of the checks: folder first, schedule
    // second.
    backupRefusals.push_back(
        {"no folder to save to", {{"Text1", ""}}, "Please specify location to save Backup file.", "Text1"});
    backupRefusals.push_back(
        {"the data library itself",
         {{"Text1", world.library()}},
         "A backup cannot be saved inside the data library. Please choose a folder outside " + world.library() + ".",
         "Text1"});
    // Nothing creates this folder. It is typed without a final slash, but the message shows it
    // with one.
    backupRefusals.push_back({"a folder that does not exist",
                              {{"Text1", world.root() + "/Backups"}},
                              "The folder " + world.root() + "/Backups/ does not exist.",
                              "Text1"});

    const std::vector<Refusal> unknownReport = {
        {"an unknown report",
         {{"Combo1", "Costs.xlsx"}},
         "The report \"Costs.xlsx\" is not registered. Please choose a report from the list.",
         "Combo1"}};

    // The lambdas capture by reference and are called further down, while the fixture and these
    // locals are alive. A case with an empty refusal list checks only where the keys are on
    // opening; that place may be a grid or a button, as for Form11 and FormRegNewRep.
    const Case cases[] = {
        {"Form3", [&] { return new Form3(module.settings, ini, dialogs); }, "Combo1", "Command1", maintenanceRefusals},
        {"Form14", [&] { return new Form14(module, ini, dialogs); }, "Combo1", "Command1", backupRefusals},
        {"Form6",
         [&] {
             // Form_Load is called here, before the window is shown; the other windows are only
             // constructed.
             auto* window = new Form6(module, services, {});
             window->Form_Load();
             return window;
         },
         "Combo1",
         "Command1",
         {
             {"no report chosen", {}, "Please choose report file name.", "Combo1"},
             {"no frequency", {{"Combo1", "Sales.xlsx"}}, "Please choose frequency to make report.", "Combo2"},
             {"a time that is none", {{"Combo2", "Everyday"}, {"Combo3", "25:00"}}, timeRefusal, "Combo3"},
             {"a weekday that is none",
              {{"Combo2", "Every week"}, {"Combo3", "07:00"}, {"Combo4", "Sunday"}},
              weekdayRefusal,
              "Combo4"},
             {"a date that is none", {{"Combo2", "Every month"}, {"Combo5", "0"}}, dateRefusal, "Combo5"},
         }},
        {"Form8",
         [&] { return new Form8(draft, services); },
         "Text2",
         "Command1",
         {{"no recipient", {{"Text2", "Sales"}}, "Please input at least 1 recipient email address.", "Text3"},
          {"a copy to a name",
           {{"Text3", "boss@example.org"}, {"Text4", "boss"}},
           "The CC address \"boss\" is not a mail address. Please type each address as name@domain, such as "
           "boss@example.com, and separate them with \",\"(comma).",
           "Text4"}}},
        {"Form9",
         [&] { return new Form9(module.settings, ini, dialogs, dialup); },
         "Combo1",
         "Command1",
         {
             {"no entry", {{"Combo1", ""}}, "Please choose Entry.", "Combo1"},
             {"no user", {{"Combo1", "Office line"}, {"Text1", ""}}, "Please input UserName.", "Text1"},
             {"no password", {{"Text1", "clerk"}, {"Text2", ""}}, "Please input PassWord.", "Text2"},
         }},
        {"Form4",
         [&] { return new Form4(module.settings, ini, dialogs, dialup); },
         "Text1",
         "Command1",
         {{"a sender that is no mail address",
           {{"Text1", "mail.example.org"}, {"Text3", "reports"}},
           "The sender mail address \"reports\" is not a mail address. Please type it as name@domain, such as "
           "reports@example.com.",
           "Text3"}}},
        {"Form12",
         [&] { return new Form12(module, dialogs); },
         "Combo1",
         "Command1",
         {{"no report chosen", {}, "Please choose report file name.", "Combo1"}}},
        {"Form11", [&] { return new Form11(runTable, QDate(2024, 3, 4), dialogs); }, "MSFlexGrid1", "Command2", {}},
        {"FormEditRep", [&] { return new FormEditRep(module, dialogs); }, "Combo1", "Command1", unknownReport},
        {"FormDeleteRep", [&] { return new FormDeleteRep(module, dialogs); }, "Combo1", "Command1", unknownReport},
        {"FormRegNewRep", [&] { return new FormRegNewRep(module, dialogs); }, "Command1", "Command1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        std::unique_ptr<QWidget> window(c.make());
        // The unique_ptr owns the window, so it must not delete itself on closing as well, or it
        // would be freed twice.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->show();
        // hasKeys demands an active window, and activation and focus arrive as events, so the
        // events must run before the first check.
        window->activateWindow();
        runEvents();
        EXPECT_TRUE(hasKeys(window.get(), c.first)) << "when it opens";

        for (const Refusal& refusal : c.refusals) {
            SCOPED_TRACE(refusal.what);
            for (const auto& [box, text] : refusal.boxes)
                enter(window.get(), box, text);
            // The answer is scripted before the click because the refusal's message comes up in
            // response to it.
            dialogs.answer(Answer::Ok);
            click(window.get(), c.ok); // the keys are on OK now, as after a click
            runEvents();
            // back() on an empty list is undefined, so the test stops here if no message was shown
            // at all.
            ASSERT_FALSE(dialogs.shown().empty());
            EXPECT_EQ(dialogs.shown().back().text, refusal.message);
            EXPECT_TRUE(window->isVisible()) << "the window stays";
            EXPECT_TRUE(hasKeys(window.get(), refusal.refused));
        }
        EXPECT_TRUE(dialogs.allAnswered());
    }
}

// A page change of a wizard as the user makes it: the boxes filled first, then Return pressed in the
// box `in` (Next), or the button `button` clicked; the keys go to `first`, the page's first box.
struct PageChange {
    const char* what;
    std::vector<std::pair<const char*, QString>> boxes;
    const char* in;
    const char* button; // nullptr: Return in `in`
    const char* first;
};

TEST(WizardFocus, EveryPageChangeOfTheDefinitionWizardGivesTheKeysToTheFirstBoxOfThePageShown)
{
    // One library serves both wizards: the edit wizard opens on the pages that the new-report
    // wizard finished.
    testing::TestLibrary library;
    library.addDataForm("Sales.xlsx", {{"Qty", {"Month", "Region", "", "", "", ""}}});
    library.catalogue().addForm("Report.xlsx", testing::at("2026-04-01 10:30:00"));
    ScriptedDialogsForTest dialogs;
    const ReportTemplate form{"Report.xlsx",
                              library.paths().reportForm("Report.xlsx"),
                              {"Summary", "Detail"},
                              {"Summary", "Detail", "Notes"}};
    // Turns a page into a table page and fills it, in the listed order; names with "" are buttons
    // to click. Sales.xlsx and Qty are the data form and table added to the library above.
    const std::vector<std::pair<const char*, QString>> tablePage = {
        {"Option2", ""},    {"Combo10", "Detail"}, {"Text4", "B2"},  {"Text7", "D3"}, {"Combo11", "Sales.xlsx"},
        {"Combo12", "Qty"}, {"Option13", ""},      {"Option14", ""}, {"Option16", ""}};
    // The changes of a wizard run in one window, each starting from the page the last one left.
    // The new-report wizard goes through pages 1, 2, 3, 2, 1, 2. Page 2 first opens with the keys
    // in Combo9, but after tablePage is entered on it, it comes back with them in Combo10.
    const struct {
        FormRepDetail::Mode mode;
        std::vector<PageChange> changes;
    } wizards[] = {
        {FormRepDetail::Mode::NewReport,
         {
             {"Return in Special function",
              {{"Combo9", "Summary"}, {"Text2", "B2"}, {"Combo1", "Sales.xlsx"}, {"Combo2", "Qty"}, {"Combo20", "Sum"}},
              "Combo20",
              nullptr,
              "Combo9"},
             {"Return in the last target cell of a table page", tablePage, "Text7", nullptr, "Combo10"},
             {"Prev to the table page", {}, "Text4", "Command1", "Combo10"},
             {"Prev to the single-cell page", {}, "Text4", "Command1", "Combo9"},
             {"Next to a page entered before", {}, "Text2", "Command2", "Combo10"},
         }},
        {FormRepDetail::Mode::Edit,
         {
             {"Return in the target cell", {}, "Text2", nullptr, "Combo10"},
             {"Delete this data", {}, "Text7", "Command4", "Combo9"},
         }},
    };
    for (const auto& wizard : wizards) {
        SCOPED_TRACE(wizard.mode == FormRepDetail::Mode::Edit ? "edit wizard" : "new-report wizard");
        // The window deletes itself on closing here, unlike in the test above, and the QPointer
        // turns null when it does. That is how the end of the loop can tell that the wizard really
        // closed.
        QPointer<FormRepDetail> window = new FormRepDetail(library.module, dialogs, form, wizard.mode);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->activateWindow();
        runEvents();
        EXPECT_TRUE(hasKeys(window, "Combo9")) << "when it opens";
        for (const PageChange& change : wizard.changes) {
            SCOPED_TRACE(change.what);
            for (const auto& [box, text] : change.boxes)
                enter(window, box, text);
            // Text1 reads differently from page to page. Its text is kept because two table pages
            // share the same first box, so the focus alone would not prove that the page turned.
            const QString page = window->findChild<QLineEdit*>("Text1")->text();
            auto* in = window->findChild<QWidget*>(change.in);
            ASSERT_NE(in, nullptr) << change.in;
            // The keys are first put in a box other than the expected one, so the check cannot
            // pass just because they never moved.
            in->setFocus();
            if (change.button == nullptr)
                QTest::keyClick(in, Qt::Key_Return);
            else
                click(window, change.button);
            runEvents();
            EXPECT_NE(window->findChild<QLineEdit*>("Text1")->text(), page) << "the page changed";
            EXPECT_TRUE(hasKeys(window, change.first));
        }
        if (wizard.mode == FormRepDetail::Mode::NewReport)
            click(window, "Command3"); // Finish: the edit wizard opens on these pages
        else
            window->done(QDialog::Rejected);
        // A window with WA_DeleteOnClose is deleted through the event loop, so the pointer becomes
        // null only after the events have run.
        runEvents();
        ASSERT_FALSE(window);
    }
    EXPECT_TRUE(dialogs.allAnswered());
    // No answer was scripted in this test: the page changes, Finish and the rejected edit must all
    // go through without a message.
    EXPECT_TRUE(dialogs.shown().empty());
}

} // namespace
} // namespace reporter
