// The schedule list window and its add, edit and email option windows, with scripted dialogs.
#include "platform/ui/WholeTexts.h"
#include "platform/ui/WindowKeys.h"
#include "reporter/automation/EmailOptionFile.h"
#include "reporter/automation/Form5.h"
#include "reporter/automation/Form8.h"
#include "reporter/automation/ScheduleDialog.h"
#include "reporter/automation/ScheduleList.h"
#include "reporter/core/ScheduleRules.h"
#include "reporter/core/iniEdit.h"
#include "tests/reporter/core/ReporterWorld.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/TestScreens.h"
#include "tests/support/WindowActions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <functional>

namespace reporter {
namespace {

using platform::Answer;

// The tests compare whole dialog texts, so a change to a window's wording, spelling or blanks has
// to be made in these constants too.
const QString mailQuestion =
    QStringLiteral("If you want to deliver report by email, please setup Mail Server setting before sehcdule "
                   "reporting. Do you want to setup now?");
const QString noReportName = QStringLiteral("Please choose report file name.");
const QString noFrequency = QStringLiteral("Please choose frequency to make report.");

// Chooses an entry as a user would. Qt emits activated() only for a choice made by the user, so
// setCurrentIndex() alone would leave handlers of that signal unrun; it is emitted by hand here. A
// missing box ends only this helper, not the calling test.
void pick(QWidget* window, const char* box, int index)
{
    auto* combo = window->findChild<QComboBox*>(box);
    ASSERT_NE(combo, nullptr) << box;
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

// Puts free text in an editable box without choosing a list entry. The current index stays what it
// was and activated() is not emitted, which is how the tests tell a typed name from a picked one.
void typeInto(QWidget* window, const char* box, const QString& text)
{
    auto* combo = window->findChild<QComboBox*>(box);
    ASSERT_NE(combo, nullptr) << box;
    combo->setEditText(text);
}

// The windows under test share `module`, `services` and `dialogs`. An answer is queued before the
// action that raises its dialog, in the order in which the dialogs come, because the dialog is
// answered while the click or Form_Load() is still running.
class ScheduleWindowsTest : public testing::ReporterWorldTest {
protected:
    void SetUp() override
    {
        world.makeLibrary(world.library());
        module.strDataLocation = world.library();
        // The mail check box looks at this value in memory, so most tests start as if a mail
        // server were set up. The list window reads the settings file as well; listWindow() takes
        // care of that one.
        module.settings.strSmtpServer = "mail.example.org";
        QDir().mkpath(world.settings());
    }

    // Fills the file and then the list in memory from it, so both start equal. Reading through
    // ScheduleList gives the entries the form that the program's own reading gives them, for
    // instance without blanks that lead a field.
    void writeSchedules(const QByteArray& lines)
    {
        world.writeSettingsFile("ScheduledReports.txt", lines);
        module.schedules.entries = ScheduleList(world.settings()).read();
    }

    // Returns the raw bytes, so a comparison covers the line ends (\r\n) and the last comma of a
    // line without a mail file.
    QByteArray scheduleFile() const { return fileBytes(world.settingsFile("ScheduledReports.txt")); }

    // Opens the list window with a mail server already in the settings file. Without it
    // Form_Load() would ask the mail server question and use up an answer that the test queued for
    // something else.
    std::unique_ptr<Form5> listWindow()
    {
        iniEdit(world.settings()).WriteIni("smtp", "SMTPServer", "mail.example.org");
        auto window = std::make_unique<Form5>(module, services, ScheduleWindowHooks{});
        window->show();
        window->Form_Load();
        return window;
    }

    // The window gets the fixture's hooks, and Form_Load() may already call one, so a test sets
    // its hook before it calls this.
    std::unique_ptr<Form6> addWindow()
    {
        auto window = std::make_unique<Form6>(module, services, hooks);
        window->Form_Load();
        window->show();
        return window;
    }

    std::unique_ptr<Form7> editWindow(int position)
    {
        // The position counts from 1: editWindow(1) opens the first line of the file, whereas the
        // rows of the grid count from 0. It is set before the window exists, because Form_Load()
        // fills the boxes from the selected schedule.
        module.schedules.intSchSelected = position;
        auto window = std::make_unique<Form7>(module, services, hooks);
        window->Form_Load();
        window->show();
        return window;
    }

    ScheduleWindowHooks hooks;
};

// The question depends on the settings file: SetUp() has put a server in memory, yet a blank
// template still brings the question. A No is remembered as the word "No" in the file, which
// counts as an answer at later openings.
TEST_F(ScheduleWindowsTest, TheListWindowAsksForAMailServerOnceWhenNoneIsSet)
{
    iniEdit ini(world.settings());
    ini.CreateIniTemplate();
    // One answer serves two openings. A second question would find none queued and would also
    // raise the count of shown texts above 1.
    dialogs.answer(Answer::No);
    {
        Form5 window(module, services, {});
        window.Form_Load();
    }
    EXPECT_EQ(shownTexts(), QStringList{mailQuestion});
    EXPECT_EQ(dialogs.shown().at(0).icon, platform::Icon::Question);
    // No fills all three keys, not just the server, so none of them is left blank.
    for (const char* key : {"SMTPServer", "Domain", "From"})
        EXPECT_EQ(ini.ReadIni("smtp", key), "No") << key;
    {
        Form5 window(module, services, {});
        window.Form_Load();
    }
    EXPECT_EQ(shownTexts().size(), 1);
    // The second opening has replaced the server that SetUp() put in memory by the "No" of the
    // file.
    EXPECT_EQ(module.settings.strSmtpServer, "No");

    // Yes opens the mail server window.
    ini.WriteIni("smtp", "SMTPServer", "");
    int opened = 0;
    dialogs.answer(Answer::Yes);
    // The first hook is the one that opens the mail server set-up. It only counts here, so the
    // test needs no real set-up window.
    Form5 window(module, services, {[&opened] { ++opened; }, {}});
    window.Form_Load();
    EXPECT_EQ(opened, 1);
}

// A mail server held after the settings file could not take it stays as it is when the list window
// reads [smtp] again. A declined set-up that the file takes ends the holding: the next opening reads it.
TEST_F(ScheduleWindowsTest, TheListWindowLeavesAMailServerHeldAfterAFailedWriteAsItIs)
{
    iniEdit ini(world.settings());
    ini.CreateIniTemplate();
    ini.WriteIni("smtp", "SMTPServer", "old.example.org");
    // File and memory differ on purpose, so the value found after Form_Load() shows which of the
    // two the window followed.
    module.settings.strSmtpServer = "held.example.org";
    module.settings.blnSmtpHeld = true;
    {
        Form5 window(module, services, {});
        window.Form_Load();
    }
    EXPECT_EQ(module.settings.strSmtpServer, "held.example.org");
    EXPECT_TRUE(shownTexts().isEmpty());

    // The file still names old.example.org, but while the hold lasts the window goes by the value
    // in memory. Emptying that one is therefore enough to bring the question.
    module.settings.strSmtpServer = "";
    dialogs.answer(Answer::No);
    {
        Form5 window(module, services, {});
        window.Form_Load();
    }
    EXPECT_EQ(shownTexts(), QStringList{mailQuestion});
    EXPECT_EQ(ini.ReadIni("smtp", "SMTPServer"), "No");
    {
        // The hold has ended, so this opening reads the file. It finds the "No" just stored and
        // asks nothing, which leaves the count of questions at 1.
        Form5 window(module, services, {});
        window.Form_Load();
    }
    EXPECT_EQ(module.settings.strSmtpServer, "No");
    EXPECT_EQ(shownTexts().size(), 1);
}

TEST_F(ScheduleWindowsTest, EditAndDeleteWithoutASchedule)
{
    auto window = listWindow();
    // The grid has nine rows with no schedule. The deletion test below counts 11 with two
    // schedules left, so nine spare rows follow the last schedule in both cases.
    EXPECT_EQ(window->findChild<QTableWidget*>("MSFlexGrid1")->rowCount(), 9);
    EXPECT_EQ(window->findChild<QPushButton*>("Command3")->text(), "Delete ");
    // Each click shows one message, and each message takes one of these two answers.
    dialogs.answer(Answer::Ok);
    dialogs.answer(Answer::Ok);
    click(window.get(), "Command2");
    click(window.get(), "Command3");
    EXPECT_EQ(shownTexts(),
              (QStringList{"There is no report to edit. Please add new report.", "No scheduled reporting to delete."}));
}

TEST_F(ScheduleWindowsTest, DeletingTheMiddleScheduleMovesTheNextIntoItsPlace)
{
    module.reports = {{"A.xlsx", 1}, {"B.xlsx", 2}, {"C.xlsx", 3}};
    // The fields of a line are report file, frequency, day, time, report ID and mail file. The day
    // is empty for Everyday, a weekday for Every week and a date for Every month; the mail file is
    // empty when no mail is sent. The three lines differ in every field but the mail file, so a
    // mix-up of lines would show.
    writeSchedules(
        "A.xlsx,Everyday,,01:00,1,\r\nB.xlsx,Every week,Mon,02:00,2,\r\nC.xlsx,Every month,15,03:00,3,M1\r\n");
    auto window = listWindow();
    auto* grid = window->findChild<QTableWidget*>("MSFlexGrid1");
    // Row 1 of the grid, counted from 0, is the second schedule, B.xlsx, and makes intSchSelected
    // 2.
    emit grid->cellClicked(1, 0);
    dialogs.answer(Answer::Yes);

    click(window.get(), "Command3");

    EXPECT_EQ(shownTexts(), QStringList{"You are attempting to delete\nFileName : B.xlsx\nSchedule : Every week "
                                        "(Mon)\nTime : 02:00\n Are you sure to delete this?"});
    EXPECT_EQ(dialogs.shown().at(0).buttons, platform::Buttons::YesNoDefaultNo) << "a deletion is not the default";
    EXPECT_EQ(scheduleFile(), QByteArray("A.xlsx,Everyday,,01:00,1,\r\nC.xlsx,Every month,15,03:00,3,M1\r\n"));
    // The selected position stays at 2 while the list shrinks from three to two. It now means
    // C.xlsx, which has moved from grid row 2 to row 1, so position and highlighted row still
    // agree.
    EXPECT_EQ(module.schedules.intSchSelected, 2);
    EXPECT_EQ(grid->item(1, 1)->text(), "C.xlsx");
    EXPECT_EQ(grid->rowCount(), 11);

    // A row past the last schedule holds nothing to edit.
    emit grid->cellClicked(2, 0);
    // Only two schedules are left, so grid row 2 would be position 3. Edit has to treat it like an
    // empty list instead of reading past the end.
    dialogs.answer(Answer::Ok);
    click(window.get(), "Command2");
    EXPECT_EQ(shownTexts().last(), "There is no report to edit. Please add new report.");
}

// Clicks the row of `grid` at `row` (from 0), as a user does.
void clickRow(QTableWidget* grid, int row)
{
    // visualRect() gives viewport coordinates, so the click goes to the viewport and not to the
    // grid itself. A real click also moves the grid's current row, from which later arrow keys
    // start; emitting cellClicked() would not do that.
    const QRect cell = grid->visualRect(grid->model()->index(row, 1));
    ASSERT_TRUE(cell.isValid()) << row;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Edit and Delete must follow the highlight and not the last clicked cell, since arrow keys move
// the highlight without a click. Each of the four ways to reach a row is tried with both buttons,
// eight windows in all.
TEST_F(ScheduleWindowsTest, EditAndDeleteActOnTheHighlightedRowHoweverItWasReached)
{
    const QStringList files{"A.xlsx", "B.xlsx", "C.xlsx"};
    QByteArray lines;
    for (const QString& file : files) {
        // The reports are really registered, and the lines carry their IDs. This way the Add
        // window opened in the last case has a report to offer and does not ask for a registration
        // first.
        const std::int64_t id = world.registerReport(world.library(), file);
        module.reports.push_back({file, id});
        lines += file.toUtf8() + ",Everyday,,01:00," + QByteArray::number(id) + ",\r\n";
    }
    writeSchedules(lines);
    const auto down = [](QTableWidget* grid, int times) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(grid, Qt::Key_Down);
    };
    // Each case names the row where its steps end. For example, a click on row 0 and two Downs end
    // at row 2, so C.xlsx must be the file acted on, although the only click was on A.xlsx.
    const struct {
        const char* name;
        std::function<void(Form5*, QTableWidget*)> steps;
        int highlighted; // the grid row, from 0
    } cases[] = {
        {"a click on row 1, then Down twice",
         [&](Form5*, QTableWidget* grid) {
             clickRow(grid, 0);
             down(grid, 2);
         },
         2},
        {"Down once from the row chosen at opening", [&](Form5*, QTableWidget* grid) { down(grid, 1); }, 1},
        {"a click on row 3, then Up",
         [&](Form5*, QTableWidget* grid) {
             clickRow(grid, 2);
             QTest::keyClick(grid, Qt::Key_Up);
         },
         1},
        {"a click on row 2, then Add new cancelled",
         [&](Form5* window, QTableWidget* grid) {
             clickRow(grid, 1);
             click(window, "Command1");
             runEvents();
             // The add window is a child of the list window, which is how the test gets hold of
             // it. The event runs around it let it open and then close before the highlight is
             // checked.
             auto* add = window->findChild<Form6*>();
             ASSERT_NE(add, nullptr);
             add->reject();
             runEvents();
         },
         1},
    };
    // Neither branch changes the list: an edit is cancelled and a deletion is answered No. That is
    // why the schedules are written once, before the loops, and the count is 3 after every pass.
    for (const bool edit : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(edit ? "Edit" : "Delete");
            auto window = listWindow();
            auto* grid = window->findChild<QTableWidget*>("MSFlexGrid1");
            c.steps(window.get(), grid);
            ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
            // Checks that the steps really led to the expected row. Without this a wrong file
            // below could come from the steps and not from the button.
            ASSERT_EQ(grid->selectionModel()->selectedRows().at(0).row(), c.highlighted) << "the highlight";
            const QString file = files[c.highlighted];
            if (edit) {
                click(window.get(), "Command2");
                runEvents();
                auto* opened = window->findChild<Form7*>();
                ASSERT_NE(opened, nullptr);
                EXPECT_EQ(opened->findChild<QComboBox*>("Combo1")->currentText(), file);
                opened->reject();
                runEvents();
            } else {
                dialogs.answer(Answer::No);
                click(window.get(), "Command3");
                ASSERT_FALSE(dialogs.shown().empty());
                // The second line of the question names the file. value(1) gives an empty text
                // when there is no such line, so a changed question fails the comparison instead
                // of stopping the run.
                EXPECT_EQ(shownTexts().last().split('\n').value(1), "FileName : " + file);
            }
            EXPECT_EQ(module.schedules.intSchCount(), 3);
        }
    }
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(ScheduleWindowsTest, TheListMarksSchedulesThatCanNeverRunAndSaysWhy)
{
    // The IDs 1 to 3 are registered. B.xlsx fails by its frequency alone and C.xlsx by its ID 9
    // alone, so each row has exactly one reason to show.
    module.reports = {{"Report.xlsx", 1}, {"B.xlsx", 2}, {"C.xlsx", 3}};
    // The first line's blanks lead its fields, as a text editor may leave them: it runs.
    writeSchedules(
        "Report.xlsx, Everyday, , 11:38, 1,\r\nB.xlsx,Daily,,02:00,2,\r\nC.xlsx,Every week,Mon,02:00,9,\r\n");
    auto window = listWindow();
    auto* grid = window->findChild<QTableWidget*>("MSFlexGrid1");
    const auto row = [grid](int at) {
        QStringList texts;
        for (int column = 0; column < 5; ++column)
            texts << grid->item(at, column)->text();
        return texts;
    };
    // The blanks are gone from the shown fields: " 11:38" appears as 11:38 and " 1" as 1. No
    // tooltip follows, as there is no reason to give.
    EXPECT_EQ(row(0), (QStringList{"1", "Report.xlsx", "Everyday", "11:38", "No"}));
    EXPECT_EQ(grid->item(0, 2)->toolTip(), "");
    EXPECT_EQ(row(1), (QStringList{"2", "B.xlsx", "Not valid", "02:00", "No"}));
    EXPECT_EQ(grid->item(1, 0)->toolTip(),
              "The frequency \"Daily\" is none of \"Everyday\", \"Every week\" and \"Every month\".");
    // The frequency "Every week" is fine here, yet its cell shows the mark: that column carries it
    // whatever the reason is. The tooltip is read from column 3 here and from column 0 above, so
    // it can be found away from the marked cell.
    EXPECT_EQ(row(2), (QStringList{"9", "C.xlsx", "Not valid", "02:00", "No"}));
    EXPECT_EQ(grid->item(2, 3)->toolTip(), "The report ID 9 is not registered.");
}

TEST_F(ScheduleWindowsTest, WithoutARegisteredReportTheAddWindowOffersTheRegistration)
{
    int registrations = 0;
    // Calls closed() at once, as if the registration window had been opened and shut with nothing
    // registered. The add window then has to go on with an empty report list.
    hooks.registerNewReport = [&registrations](const std::function<void()>& closed) {
        ++registrations;
        closed();
    };
    dialogs.answer(Answer::Yes);
    auto window = addWindow();
    // The whole list is compared, so this also shows that the question does not come again after
    // closed().
    EXPECT_EQ(shownTexts(), QStringList{"Before you schedule RazeDozezo, need to register new report by Option - "
                                        "Register new report Menu. Do you want to register new report now?"});
    EXPECT_EQ(registrations, 1);
    dialogs.answer(Answer::Ok);
    click(window.get(), "Command1");
    EXPECT_EQ(shownTexts().last(), noReportName);
    EXPECT_TRUE(module.schedules.entries.empty());
}

TEST_F(ScheduleWindowsTest, TheAddWindowShowsItsPromptsAndTitleWholeOnTheSmallScreen)
{
    world.registerReport(world.library(), "Sales.xlsx");
    // addWindow() is not used because the window must be on the small screen before Form_Load()
    // runs; sizes worked out there depend on the screen.
    auto window = std::make_unique<Form6>(module, services, hooks);
    putOn(window.get(), smallScreen());
    window->Form_Load();
    window->show();
    runEvents();
    for (const char* name : {"Combo1", "Combo2"}) {
        auto* box = window->findChild<QComboBox*>(name);
        // With nothing chosen yet, these two boxes show their prompts. The room for text must be
        // at least as wide as the prompt in the box's own font.
        EXPECT_GE(platform::editFieldWidth(box), box->fontMetrics().horizontalAdvance(box->currentText()))
            << box->currentText().toStdString();
    }
    EXPECT_GE(window->width(), platform::titleWidth(window.get()));
    EXPECT_TRUE(frameWithinScreen(window.get()));
    EXPECT_TRUE(window->findChild<QPushButton*>("Command1")->isDefault()) << "Enter is OK";
    // The key goes to the time box and not to the window, so the box has to let Escape through for
    // the window to close.
    QTest::keyClick(window->findChild<QComboBox*>("Combo3"), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "Escape cancels";
    EXPECT_TRUE(module.schedules.entries.empty());
}

TEST_F(ScheduleWindowsTest, EnterInTheListWindowIsOkNotAddNew)
{
    auto window = listWindow();
    EXPECT_TRUE(window->findChild<QPushButton*>("Command4")->isDefault());
    // In a dialog, a push button with autoDefault becomes the default one when it gets the focus.
    // If these buttons kept it, Enter after a click on one of them would press that button again
    // instead of OK.
    for (const char* other : {"Command1", "Command2", "Command3"})
        EXPECT_FALSE(window->findChild<QPushButton*>(other)->autoDefault()) << other;
}

TEST_F(ScheduleWindowsTest, AnAddStoresTheChosenReportWithTheDefaultsOfItsBoxes)
{
    // Two reports are registered so that the choice matters: Costs.xlsm has index 0 and Sales.xlsx
    // index 1. A line with the name of one and the ID of the other would fail.
    world.registerReport(world.library(), "Costs.xlsm");
    const auto sales = world.registerReport(world.library(), "Sales.xlsx");
    // The frequency box holds Everyday at 0, Every week at 1 and Every month at 2. The day written
    // must come from the box that belongs to the frequency: Sun from the weekday box, 1 from the
    // date box, nothing for Everyday.
    const struct {
        const char* name;
        int frequency;
        QByteArray line;
    } cases[] = {
        {"weekly: the weekday box's Sun", 1, "Sales.xlsx,Every week,Sun,00:00," + QByteArray::number(sales) + ",\r\n"},
        {"monthly: the date box's 1", 2, "Sales.xlsx,Every month,1,00:00," + QByteArray::number(sales) + ",\r\n"},
        {"everyday: no day", 0, "Sales.xlsx,Everyday,,00:00," + QByteArray::number(sales) + ",\r\n"},
    };
    // Grows by one line per case, so each comparison also shows that an add puts its line at the
    // end and leaves the earlier ones as they were.
    QByteArray expected;
    for (const auto& c : cases) {
        auto window = addWindow();
        EXPECT_EQ(window->findChild<QComboBox*>("Combo3")->count(), 24);
        pick(window.get(), "Combo1", 1);
        pick(window.get(), "Combo2", c.frequency);
        click(window.get(), "Command1");
        EXPECT_EQ(window->result(), QDialog::Accepted) << c.name;
        expected += c.line;
        EXPECT_EQ(scheduleFile(), expected) << c.name;
    }
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(module.schedules.intSchCount(), 3);
}

TEST_F(ScheduleWindowsTest, TheAddWindowRefusesWhatCannotBeAScheduleAndStaysOpen)
{
    world.registerReport(world.library(), "Sales.xlsx");
    world.registerReport(world.library(), "Stock, north.xlsx");
    // Each case spoils one thing and fills in what is checked before it, so the message names that
    // thing. For example, a bad time is tried with a report and a frequency already chosen;
    // otherwise their messages would come first.
    const struct {
        const char* name;
        std::function<void(QWidget*)> fill;
        QString message;
    } cases[] = {
        {"no report chosen", [](QWidget* w) { pick(w, "Combo2", 0); }, noReportName},
        {"a typed report name",
         [](QWidget* w) {
             // A typed text chooses no list entry, so it counts as no report at all, whatever it
             // says.
             typeInto(w, "Combo1", "../../etc/passwd");
             pick(w, "Combo2", 0);
         },
         noReportName},
        {"no frequency chosen", [](QWidget* w) { pick(w, "Combo1", 0); }, noFrequency},
        {"a time without its leading zero",
         [](QWidget* w) {
             pick(w, "Combo1", 0);
             pick(w, "Combo2", 0);
             typeInto(w, "Combo3", "7:30");
         },
         timeRefusal},
        {"an hour and a minute out of range",
         [](QWidget* w) {
             pick(w, "Combo1", 0);
             pick(w, "Combo2", 0);
             // This has the right shape, two digits on each side, so only a check of the ranges
             // can refuse it.
             typeInto(w, "Combo3", "25:99");
         },
         timeRefusal},
        {"another frequency typed",
         [](QWidget* w) {
             pick(w, "Combo1", 0);
             typeInto(w, "Combo2", "Daily");
         },
         noFrequency},
        {"an empty frequency",
         [](QWidget* w) {
             pick(w, "Combo1", 0);
             typeInto(w, "Combo2", "");
         },
         noFrequency},
        {"a weekday that no week has",
         [](QWidget* w) {
             pick(w, "Combo1", 0);
             pick(w, "Combo2", 1);
             // Only the short forms from the list are stored, so the full name of a real weekday
             // is refused as well.
             typeInto(w, "Combo4", "Monday");
         },
         "Please choose the day of the week: Sun, Mon, Tue, Wed, Thu, Fri or Sat."},
        {"day 32 of a month",
         [](QWidget* w) {
             pick(w, "Combo1", 0);
             pick(w, "Combo2", 2);
             typeInto(w, "Combo5", "32");
         },
         "Please choose the date of the month, from 1 to 31."},
        {"a comma in the registered report's name",
         [](QWidget* w) {
             // The report is properly registered and chosen, but the comma separates the fields of
             // a schedule line. Stored, this name would be read back as two fields and push all
             // the later ones along by one.
             pick(w, "Combo1", 1);
             pick(w, "Combo2", 0);
         },
         "A comma or a line break cannot be stored in a schedule: \"Stock, north.xlsx\"."},
    };
    for (const auto& c : cases) {
        auto window = addWindow();
        c.fill(window.get());
        dialogs.answer(Answer::Ok);
        click(window.get(), "Command1");
        EXPECT_EQ(shownTexts().last(), c.message) << c.name;
        EXPECT_TRUE(window->isVisible()) << c.name;
        EXPECT_TRUE(module.schedules.entries.empty()) << c.name;
    }
    // A refusal comes before any write, so ten refused tries have not even created an empty file.
    EXPECT_FALSE(QFileInfo::exists(world.settingsFile("ScheduledReports.txt")));
}

TEST_F(ScheduleWindowsTest, TheEmailBoxNeedsAMailServerAndStaysCheckedOnlyWithStoredOptions)
{
    world.registerReport(world.library(), "Sales.xlsx");
    // "No" is what a declined set-up leaves behind. It has to count as no mail server and not as
    // the name of one.
    module.settings.strSmtpServer = "No";
    auto window = addWindow();
    auto* box = window->findChild<QCheckBox*>("Check1");
    dialogs.answer(Answer::Ok);
    // click() checks the box first, and the window then takes the check back when no mail options
    // can follow. The test therefore looks at the state after the dialogs are over.
    box->click();
    EXPECT_EQ(shownTexts().last(), "You can not use this feature because you have not setup mail server setting. "
                                   "Please setup from 'RazeDozezo - Option - email account Menu.");
    EXPECT_FALSE(box->isChecked());

    module.settings.strSmtpServer = "mail.example.org";
    box->click();
    auto* options = window->findChild<Form8*>();
    ASSERT_NE(options, nullptr);
    click(options, "Command2");
    runEvents();
    EXPECT_FALSE(box->isChecked());

    // The option window is looked up again, because the one from the first try has been cancelled
    // and its pointer must not be used any more.
    box->click();
    options = window->findChild<Form8*>();
    ASSERT_NE(options, nullptr);
    dialogs.answer(Answer::Ok);
    click(options, "Command1");
    EXPECT_EQ(shownTexts().last(), "Please input at least 1 recipient email address.");
    type(options, "Text2", "Sales");
    // Text4 is the CC field, so a copy alone is enough of a recipient. The refused OK before it
    // left the window open, which is why the same pointer still serves.
    type(options, "Text4", "boss@example.org");
    click(options, "Command1");
    runEvents();
    EXPECT_TRUE(box->isChecked());

    pick(window.get(), "Combo1", 0);
    pick(window.get(), "Combo2", 0);
    click(window.get(), "Command1");
    ASSERT_EQ(module.schedules.intSchCount(), 1);
    // The schedule holds only the name of the option file. Reading the options through that name
    // shows that schedule and file belong together.
    const QString mailFile = module.schedules.entries[0].strMailFile;
    EXPECT_EQ(mailFile, "M240304-083000");
    EXPECT_EQ(EmailOptionFile(world.settings(), mailFile).read(),
              (EmailOptions{"Sales", "", "boss@example.org", "", false}));
}

// The window is opened again for each step, and the file is compared after each OK. A refused OK
// must leave all its bytes alone, including the line of the schedule not being edited.
TEST_F(ScheduleWindowsTest, TheEditWindowKeepsOrChangesTheReportOnlyFromTheList)
{
    const auto costs = world.registerReport(world.library(), "Costs.xlsm");
    const QByteArray sales = QByteArray::number(world.registerReport(world.library(), "Sales.xlsx"));
    writeSchedules("Sales.xlsx,Every week,Mon,02:00," + sales + ",M1\r\nA.xlsx,Everyday,,01:00,1,\r\n");
    const QByteArray before = scheduleFile();

    // OK without a change writes every line again, unchanged.
    auto window = editWindow(1);
    EXPECT_EQ(window->findChild<QComboBox*>("Combo4")->currentText(), "Mon");
    // The mail file named in the line is enough to check the box; no file M1 exists in this test.
    EXPECT_TRUE(window->findChild<QCheckBox*>("Check1")->isChecked());
    click(window.get(), "Command1");
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(scheduleFile(), before);

    // A typed name is refused.
    window = editWindow(1);
    typeInto(window.get(), "Combo1", "Other.xlsx");
    dialogs.answer(Answer::Ok);
    click(window.get(), "Command1");
    EXPECT_EQ(shownTexts().last(), noReportName);
    EXPECT_EQ(scheduleFile(), before);

    // A day that the month never has is refused.
    window = editWindow(1);
    pick(window.get(), "Combo2", 2);
    typeInto(window.get(), "Combo5", "32");
    dialogs.answer(Answer::Ok);
    click(window.get(), "Command1");
    EXPECT_EQ(shownTexts().last(), "Please choose the date of the month, from 1 to 31.");
    EXPECT_EQ(scheduleFile(), before);

    // A report picked from the list brings its ID; the mail box cleared drops the mail.
    window = editWindow(1);
    pick(window.get(), "Combo1", 0);
    pick(window.get(), "Combo2", 2);
    // 31 is the highest date accepted, although not every month has one.
    typeInto(window.get(), "Combo5", "31");
    // The box was checked because of M1, so one click clears it and the last field of the line
    // becomes empty. The time box is not touched, so 02:00 stays.
    window->findChild<QCheckBox*>("Check1")->click();
    click(window.get(), "Command1");
    EXPECT_EQ(scheduleFile(),
              "Costs.xlsm,Every month,31,02:00," + QByteArray::number(costs) + ",\r\nA.xlsx,Everyday,,01:00,1,\r\n");

    // A kept report whose ID is not registered for it could never run: the report must be picked again.
    window = editWindow(2);
    dialogs.answer(Answer::Ok);
    click(window.get(), "Command1");
    EXPECT_EQ(shownTexts().last(), noReportName);
    EXPECT_TRUE(window->isVisible());
}

// Showing the right name is not enough to repair a schedule: only a choice from the list gives it
// a new ID. Focus changes, Tab and a list opened and closed again must not count as a choice, or
// OK would relink a schedule without the user having asked for it.
TEST_F(ScheduleWindowsTest, TheEditWindowLinksAScheduleToTheRegisteredReportOfItsNameOnlyWhenItIsChosen)
{
    const QByteArray sales = QByteArray::number(world.registerReport(world.library(), "Sales.xlsx"));
    // Only one report is registered, so its ID plus 50 belongs to none.
    const QByteArray unregistered = QByteArray::number(sales.toLongLong() + 50);
    // Schedules that can never run: the report was registered again, so that the schedule's ID names
    // no report, or the schedule names it in another case than it was registered.
    const QByteArray stales[] = {
        "Sales.xlsx,Everyday,,02:00," + unregistered + ",\r\n",
        "sales.xlsx,Everyday,,02:00," + unregistered + ",\r\n",
        "SALES.XLSX,Everyday,,02:00," + sales + ",\r\n",
    };
    const struct {
        const char* name;
        std::function<void(QComboBox*)> act;
        bool linked;
    } cases[] = {
        {"OK pressed at once, the keys in the name's box", [](QComboBox* box) { box->setFocus(); }, false},
        {"the list opened and closed", [](QComboBox* box) { openAndCloseList(box); }, false},
        {"the box left with the name it shows",
         [](QComboBox* box) {
             box->setFocus();
             box->window()->findChild<QComboBox*>("Combo2")->setFocus();
             runEvents();
         },
         false},
        {"the box left with Tab",
         [](QComboBox* box) { leaveWithTab(box); },
         false},
        {"the name chosen from the list", [](QComboBox* box) { chooseInList(box, "Sales.xlsx"); }, true},
        {"the name clicked in the list", [](QComboBox* box) { clickInList(box, "Sales.xlsx"); }, true},
    };
    for (const QByteArray& stale : stales) {
        for (const auto& c : cases) {
            SCOPED_TRACE(stale.trimmed().toStdString() + ": " + c.name);
            // Written again on every pass, since a linking case has replaced the stale line of the
            // one before.
            writeSchedules(stale);
            auto window = editWindow(1);
            // Focus and key steps reach a box only while its window is the active one.
            window->activateWindow();
            runEvents();
            c.act(window->findChild<QComboBox*>("Combo1"));
            if (!c.linked)
                dialogs.answer(Answer::Ok);
            // The shown texts pile up over all 18 passes. Counting them before the click lets the
            // check below look at the new ones only.
            const auto shownBefore = shownTexts().size();
            click(window.get(), "Command1");
            if (c.linked) {
                // All three stale lines end as the same line. From SALES.XLSX, for example, both
                // the spelling and the ID are replaced by those of the registered report.
                EXPECT_EQ(QString(scheduleFile()), QString("Sales.xlsx,Everyday,,02:00," + sales + ",\r\n"));
            } else {
                EXPECT_EQ(shownTexts().mid(shownBefore), QStringList{noReportName});
                EXPECT_EQ(QString(scheduleFile()), QString(stale));
            }
            EXPECT_TRUE(dialogs.allAnswered());
        }
    }
}

// On a disk that takes no more bytes, each window tells the file it could not write and why, and the
// file keeps what it held.
TEST_F(ScheduleWindowsTest, EachWindowTellsAFileItCannotWriteAndTheFileStaysWhole)
{
    const auto sales = world.registerReport(world.library(), "Sales.xlsx");
    module.reports = {{"Sales.xlsx", sales}};
    // Two, so that what a deletion leaves has bytes to write.
    const QByteArray line = "Sales.xlsx,Everyday,,01:00," + QByteArray::number(sales) + ",M1\r\nSales.xlsx,Everyday,,02:00," +
                            QByteArray::number(sales) + ",\r\n";
    const QString list = world.settingsFile("ScheduledReports.txt");
    const QString mail = world.settingsFile("M1");
    const QString ini = iniEdit(world.settings()).path();
    struct Case {
        const char* name;
        QString file;
        // Each action does its set-up first and sets the limit last. The limit ends with the
        // action's scope, so the files can be written again for the next case.
        std::function<void()> act; // under the full disk
        QString told;
    };
    const Case cases[] = {
        {"the list window's Delete", list,
         [&] {
             auto window = listWindow();
             emit window->findChild<QTableWidget*>("MSFlexGrid1")->cellClicked(0, 0);
             // Two dialogs come in this order: the question whether to delete, then the message
             // that the write failed.
             dialogs.answer(Answer::Yes);
             dialogs.answer(Answer::Ok);
             // Set after the window is open, because listWindow() itself writes the settings file.
             const FileSizeLimit full(0);
             click(window.get(), "Command3");
         },
         "Cannot write the schedule list " + list + ": File too large"},
        {"the add window's OK", list,
         [&] {
             auto window = addWindow();
             pick(window.get(), "Combo1", 0);
             pick(window.get(), "Combo2", 0);
             dialogs.answer(Answer::Ok);
             const FileSizeLimit full(0);
             click(window.get(), "Command1");
             // After a failed write the window must not report success, or its caller would take
             // the schedule as added.
             EXPECT_NE(window->result(), QDialog::Accepted);
         },
         "Cannot write the schedule list " + list + ": File too large"},
        {"the email option window's OK", mail,
         [&] {
             ScheduleEntry schedule;
             schedule.strMailFile = "M1";
             Form8 window(schedule, services);
             window.Form_Load();
             dialogs.answer(Answer::Ok);
             const FileSizeLimit full(0);
             click(&window, "Command1");
         },
         "Cannot write the email option file " + mail + ": File too large"},
        {"the list window's No to a mail server", ini,
         [&] {
             // The list window's case before this one has stored a mail server. The blank template
             // takes it out again, so that the question comes.
             iniEdit(world.settings()).CreateIniTemplate();
             dialogs.answer(Answer::No);
             dialogs.answer(Answer::Ok);
             Form5 window(module, services, {});
             // The write happens inside Form_Load(), right after the No, so the limit goes between
             // building the window and loading it.
             const FileSizeLimit full(0);
             window.Form_Load();
         },
         "The settings file " + ini + " cannot be written (File too large); the question comes again at the next "
                                      "opening."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives every case the same two schedules and the same mail file, so one set of checks
        // fits all of them.
        writeSchedules(line);
        EmailOptionFile(world.settings(), "M1").write({"T", "to@example.org", "", "body", false});
        const auto before = dialogs.shown().size();
        c.act();
        // Stops here when no dialog came, since back() below needs one.
        ASSERT_GT(dialogs.shown().size(), before);
        EXPECT_EQ(dialogs.shown().back().text, c.told);
        EXPECT_EQ(dialogs.shown().back().icon, platform::Icon::Exclamation);
        EXPECT_EQ(scheduleFile(), line);
        // Memory must agree with the file: a failed deletion has not dropped an entry and a failed
        // add has not left one behind. Otherwise the next successful write would carry out the
        // change that was reported as failed.
        EXPECT_EQ(module.schedules.intSchCount(), 2);
        EXPECT_EQ(EmailOptionFile(world.settings(), "M1").read(), (EmailOptions{"T", "to@example.org", "", "body", false}));
        if (c.file == ini) {
            // Compared only in the settings file's own case, as the list window's case puts a mail
            // server in that file.
            EXPECT_EQ(fileBytes(ini), iniEdit::blankTemplate());
        }
    }
}

TEST_F(ScheduleWindowsTest, TheEmailOptionWindowShowsTheStoredFile)
{
    // The two-line body checks that a line break survives being stored and read back.
    EmailOptionFile(world.settings(), "M1").write({"T", "to@example.org", "", "line 1\nline 2", true});
    ScheduleEntry schedule;
    schedule.strMailFile = "M1";
    Form8 window(schedule, services);
    window.Form_Load();
    EXPECT_EQ(window.findChild<QLineEdit*>("Text2")->text(), "T");
    EXPECT_EQ(window.findChild<QLineEdit*>("Text3")->text(), "to@example.org");
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("Text1")->toPlainText(), "line 1\nline 2");
    EXPECT_TRUE(window.findChild<QCheckBox*>("Check1")->isChecked());
    EXPECT_TRUE(window.findChild<QPushButton*>("Command1")->isDefault());
    window.show();
    auto* body = window.findChild<QPlainTextEdit*>("Text1");
    body->moveCursor(QTextCursor::End);
    // Command1 is the default button, so a Return that the body did not take for itself would
    // press OK and close the window.
    QTest::keyClick(body, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible()) << "Enter in the body starts a line, it does not press OK";
    EXPECT_EQ(body->toPlainText(), "line 1\nline 2\n");
    // Takes back the line just added, so the OK below should store exactly what was loaded.
    body->setPlainText("line 1\nline 2");
    click(&window, "Command1");
    // The schedule keeps its mail file name, so an edit overwrites M1 instead of leaving it behind
    // and starting a new file.
    EXPECT_EQ(schedule.strMailFile, "M1");
    EXPECT_EQ(EmailOptionFile(world.settings(), "M1").read(),
              (EmailOptions{"T", "to@example.org", "", "line 1\nline 2", true}));
}

TEST_F(ScheduleWindowsTest, TheEmailOptionWindowRefusesAtOkTheAddressesThatTheDeliveryWouldRefuse)
{
    const QString notAnAddress = QStringLiteral("The %1 address \"%2\" is not a mail address. Please type each "
                                                "address as name@domain, such as boss@example.com, and separate "
                                                "them with \",\"(comma).");
    const QString noRecipient = QStringLiteral("Please input at least 1 recipient email address.");
    const struct {
        const char* name;
        QString to, cc;
        QString message; // "" when OK writes the file
        const char* refused;
    } cases[] = {
        {"a name without a domain", "boss", "", notAnAddress.arg("To", "boss"), "Text3"},
        {"the second of two", "boss@example.org, boss", "", notAnAddress.arg("To", "boss"), "Text3"},
        {"addresses separated by \";\"", "a@example.org;b@example.org", "",
         notAnAddress.arg("To", "a@example.org;b@example.org"), "Text3"},
        {"a display name", "Boss <boss@example.org>", "", notAnAddress.arg("To", "Boss <boss@example.org>"), "Text3"},
        {"a copy to a name", "boss@example.org", "clerk", notAnAddress.arg("CC", "clerk"), "Text4"},
        {"only separators and blanks", " , ", "", noRecipient, "Text3"},
        {"two addresses and a comma at the end", "boss@example.org, clerk@example.org,", "", "", nullptr},
        {"a copy only", "", "clerk@example.org", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScheduleEntry schedule;
        Form8 window(schedule, services);
        window.Form_Load();
        window.show();
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus check below needs this.
        window.activateWindow();
        runEvents();
        type(&window, "Text3", c.to);
        type(&window, "Text4", c.cc);
        if (!c.message.isEmpty())
            dialogs.answer(Answer::Ok);
        click(&window, "Command1");
        runEvents();
        if (c.message.isEmpty()) {
            EXPECT_EQ(window.result(), QDialog::Accepted);
            // The window writes the new file's name into the schedule it was given. An empty name
            // means that no options are stored, as the refused cases check.
            ASSERT_FALSE(schedule.strMailFile.isEmpty());
            // The addresses are stored as typed, even with the comma at the end; the check at OK
            // does not tidy them.
            EXPECT_EQ(EmailOptionFile(world.settings(), schedule.strMailFile).read().to, c.to);
            // Takes the file away again, because a refused case expects to find no file that
            // starts with M.
            QFile::remove(world.settingsFile(schedule.strMailFile));
            continue;
        }
        ASSERT_FALSE(dialogs.shown().empty()) << "OK wrote the file";
        EXPECT_EQ(shownTexts().last(), c.message);
        EXPECT_EQ(dialogs.shown().back().icon, platform::Icon::Exclamation);
        EXPECT_TRUE(window.isVisible()) << "the window stays";
        // The focus goes to the field at fault, so the user can correct it at once. With no
        // recipient at all that is the To field.
        EXPECT_EQ(QApplication::focusWidget(), window.findChild<QLineEdit*>(c.refused));
        EXPECT_TRUE(schedule.strMailFile.isEmpty());
        EXPECT_TRUE(QDir(world.settings()).entryList({"M*"}, QDir::Files).isEmpty()) << "nothing is written";
    }
    // last() could still show the message of an earlier case with the same text. If a case showed
    // no dialog, its answer would be left over and found here.
    EXPECT_TRUE(dialogs.allAnswered());
}

} // namespace
} // namespace reporter
