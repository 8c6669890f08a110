// The report program's main window: the schedule grid, the hide question and the notification-area
// icon, the menus and the items that wait for their windows, help, about, the timers and the end.
#include "reporter_support.h"

#include "platform/ui/WindowKeys.h"
#include "reporter/app/frmAbout.h"
#include "reporter/automation/Form5.h"
#include "reporter/automation/ScheduleGrid.h"
#include "reporter/automation/ScheduleList.h"
#include "reporter/core/iniEdit.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/FolderReplaced.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/ScheduleEntries.h"
#include "tests/support/TestScreens.h"
#include "tests/support/WindowActions.h"

#include <QAction>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace reporter {
namespace {

using platform::Answer;

// Compared with the shown question to the letter, so a change of wording in the program has to be
// made here too.
const QString hideQuestion = QStringLiteral("Do you want to always hide this program when start up?");

class MainWindowTest : public testing::ReporterTest {
protected:
    // Runs before each test body, so the library and the settings entry that leads to it are in
    // place when start() or make() creates the window.
    void SetUp() override
    {
        world.makeLibrary(world.library());
        world.writeDataLocation(world.library());
    }

    // The texts of one grid row from left to right. Row 0 is the first row under the header, since
    // the header is not among the table's rows. A cell without an item reads as an empty text, so
    // the two cannot be told apart here. The window has to exist before the call.
    QStringList gridRow(int row) const
    {
        auto* grid = form->findChild<QTableWidget*>("MSFlexGrid1");
        QStringList texts;
        for (int column = 0; column < grid->columnCount(); ++column)
            texts << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
        return texts;
    }
};

TEST(ScheduleGrid, RowsShowTheFrequencyWithItsDayAndWhetherMailIsSent)
{
    // The ID 4000000000 is beyond a signed 32-bit number, whose largest value is 2147483647, so a
    // narrower type on the way to the cell would show a different number.
    const std::vector<RegisteredReport> reports{{"Sales.xlsx", 12}, {"Costs.xlsm", 3}, {"A.xlsx", 4000000000LL}};
    // The arguments of schedule() follow the record: file, frequency, day, time, report ID and the
    // last field. A last field of "240102-093000M" shows Yes in the mail column, an empty one
    // shows No.
    const struct {
        const char* name;
        ScheduleEntry entry;
        std::array<QString, 5> expected;
    } cases[] = {
        {"weekly with mail",
         schedule("Sales.xlsx", "Every week", "Mon", "08:30", 12, "240102-093000M"),
         {"12", "Sales.xlsx", "Every week (Mon)", "08:30", "Yes"}},
        {"monthly",
         schedule("Costs.xlsm", "Every month", "15", "23:00", 3, ""),
         {"3", "Costs.xlsm", "Every month (15)", "23:00", "No"}},
        {"everyday shows no day",
         schedule("A.xlsx", "Everyday", "", "00:00", 4000000000LL, ""),
         {"4000000000", "A.xlsx", "Everyday", "00:00", "No"}},
    };
    for (const auto& c : cases) {
        // The list goes in by pointer because a null pointer has a meaning of its own: the
        // registered reports are not known.
        const ScheduleRow row = scheduleRow(c.entry, &reports);
        EXPECT_EQ(row.cells, c.expected) << c.name;
        // An empty fault is the sign of a schedule that can run.
        EXPECT_EQ(row.fault, "") << c.name;
    }
}

TEST(ScheduleGrid, AScheduleThatCanNeverRunIsNotValidAndSaysWhy)
{
    // The second report is there for the row that gives Other's ID 13 to Sales.xlsx: the ID exists
    // but belongs to another file.
    const std::vector<RegisteredReport> reports{{"Sales.xlsx", 12}, {"Other.xlsx", 13}};
    // The first row goes through parseRecord because only a line that cannot be read gives that
    // fault. The others are readable records with wrong contents. The last one pins the order of
    // several reasons, frequency before time before report ID, joined by a line end without one at
    // the close.
    const struct {
        const char* name;
        ScheduleEntry entry;
        QString fault;
    } cases[] = {
        {"a record that is no schedule", ScheduleList::parseRecord("A.xlsx,Everyday"),
         "The line is not a schedule record: it needs six fields, the report ID in digits and file names without "
         "folders."},
        {"an hour without its leading zero", schedule("Sales.xlsx", "Everyday", "", "8:00", 12, ""),
         "The time \"8:00\" is not a time of day hh:mm from 00:00 to 23:59."},
        {"minute 60", schedule("Sales.xlsx", "Everyday", "", "08:60", 12, ""),
         "The time \"08:60\" is not a time of day hh:mm from 00:00 to 23:59."},
        {"another frequency", schedule("Sales.xlsx", "Daily", "", "08:00", 12, ""),
         "The frequency \"Daily\" is none of \"Everyday\", \"Every week\" and \"Every month\"."},
        {"a frequency in lower case", schedule("Sales.xlsx", "everyday", "", "08:00", 12, ""),
         "The frequency \"everyday\" is none of \"Everyday\", \"Every week\" and \"Every month\"."},
        {"an empty frequency", schedule("Sales.xlsx", "", "", "08:00", 12, ""),
         "The frequency \"\" is none of \"Everyday\", \"Every week\" and \"Every month\"."},
        {"a weekly day of the month", schedule("Sales.xlsx", "Every week", "15", "08:00", 12, ""),
         "\"Every week\" needs a day of the week from Sun to Sat, not \"15\"."},
        {"a monthly day 32", schedule("Sales.xlsx", "Every month", "32", "08:00", 12, ""),
         "\"Every month\" needs a date of the month from 1 to 31, not \"32\"."},
        {"a monthly weekday", schedule("Sales.xlsx", "Every month", "Mon", "08:00", 12, ""),
         "\"Every month\" needs a date of the month from 1 to 31, not \"Mon\"."},
        {"an ID not registered", schedule("Sales.xlsx", "Everyday", "", "08:00", 99, ""),
         "The report ID 99 is not registered."},
        {"an ID registered for another file", schedule("Sales.xlsx", "Everyday", "", "08:00", 13, ""),
         "The report ID 13 is registered for \"Other.xlsx\", not for \"Sales.xlsx\"."},
        {"every reason, one a line", schedule("Sales.xlsx", "Daily", "", "8:00", 99, ""),
         "The frequency \"Daily\" is none of \"Everyday\", \"Every week\" and \"Every month\".\n"
         "The time \"8:00\" is not a time of day hh:mm from 00:00 to 23:59.\nThe report ID 99 is not registered."},
    };
    for (const auto& c : cases) {
        const ScheduleRow row = scheduleRow(c.entry, &reports);
        // Column 2 is the schedule's text. It gives way to "Not valid" whatever the reason, and
        // the reason itself goes into `fault`.
        EXPECT_EQ(row.cells[2], "Not valid") << c.name;
        EXPECT_EQ(row.fault, c.fault) << c.name;
    }
    // The line as read stands in the file's column; a readable record keeps its own texts.
    EXPECT_EQ(scheduleRow(ScheduleList::parseRecord("A.xlsx,Everyday"), &reports).cells,
              (std::array<QString, 5>{"", "A.xlsx,Everyday", "Not valid", "", ""}));
    // A wrong time is shown as it was written, "8:00", so the user can see what to correct. "M1"
    // in the last field also counts as mail.
    EXPECT_EQ(scheduleRow(schedule("Sales.xlsx", "Everyday", "", "8:00", 12, "M1"), &reports).cells,
              (std::array<QString, 5>{"12", "Sales.xlsx", "Not valid", "8:00", "Yes"}));
    // While the report list is not known, the report is not judged.
    EXPECT_EQ(scheduleRow(schedule("Sales.xlsx", "Everyday", "", "08:00", 99, ""), nullptr).fault, "");
}

TEST_F(MainWindowTest, TheGridShowsTheHeaderTheSchedulesAndNineEmptyRows)
{
    start();
    // The same grid is filled anew by FillMainGrid, so this pointer stays good through the whole
    // test.
    auto* grid = child<QTableWidget>("MSFlexGrid1");
    QStringList headers;
    for (int column = 0; column < grid->columnCount(); ++column)
        headers << grid->horizontalHeaderItem(column)->text();
    EXPECT_EQ(headers, (QStringList{"Report ID", "Report file", "Scheduled", "Time to run", "Send Mail"}));
    // The set widths, widened where a header would be cut.
    EXPECT_EQ(grid->columnWidth(0), std::max(60, grid->horizontalHeader()->sectionSizeHint(0)));
    // The header of this column fits into the set 187 pixels, so nothing is widened.
    EXPECT_EQ(grid->columnWidth(1), 187);
    EXPECT_EQ(grid->rowCount(), 9); // no schedules: nine empty rows under the header row
    EXPECT_EQ(gridRow(0), (QStringList{"", "", "", "", ""}));

    // C.xlsx is left out of the reports on purpose: its schedule below is well formed and fails
    // just for the missing registration.
    module.reports = {{"A.xlsx", 1}, {"B.xlsx", 2}};
    module.schedules.entries = {schedule("A.xlsx", "Everyday", "", "01:00", 1, ""),
                                schedule("B.xlsx", "Every week", "Mon", "02:00", 2, "240101-010101M"),
                                schedule("C.xlsx", "Every month", "15", "03:00", 3, "")};
    // Changing the module's lists does not touch the grid; the rows follow when it is filled.
    form->FillMainGrid();
    // Three schedules and the nine empty rows after them.
    EXPECT_EQ(grid->rowCount(), 12);
    EXPECT_EQ(gridRow(1), (QStringList{"2", "B.xlsx", "Every week (Mon)", "02:00", "Yes"}));
    EXPECT_EQ(grid->item(1, 2)->toolTip(), "");
    // C's report is not registered: it can never run.
    EXPECT_EQ(gridRow(2), (QStringList{"3", "C.xlsx", "Not valid", "03:00", "No"}));
    // The reason hangs on each cell of the row, so it appears wherever the pointer rests.
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(grid->item(2, column)->toolTip(), "The report ID 3 is not registered.") << column;
    // The longest schedule text a valid row can show is a monthly one with a day of two digits.
    // With word wrap off, a narrower column would cut it.
    EXPECT_GT(grid->columnWidth(2), grid->fontMetrics().horizontalAdvance("Every month (15)"))
        << "a schedule shows on one line";
    EXPECT_FALSE(grid->wordWrap());
    EXPECT_EQ(gridRow(3), (QStringList{"", "", "", "", ""}));
    // File names stand at the left and IDs in the middle. The alignment is a property of the item,
    // which is why the filled row 0 is asked.
    EXPECT_EQ(grid->item(0, 1)->textAlignment(), int(Qt::AlignLeft | Qt::AlignTop));
    EXPECT_EQ(grid->item(0, 0)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignTop));

    // Fewer schedules later: no row keeps an old text.
    module.schedules.entries.resize(1);
    form->FillMainGrid();
    // One schedule and nine empty rows. Row 1 held B.xlsx before and has to be blank now.
    EXPECT_EQ(grid->rowCount(), 10);
    EXPECT_EQ(gridRow(1), (QStringList{"", "", "", "", ""}));
}

TEST_F(MainWindowTest, TheHideQuestionStoresTheAnswerAndHidesEitherWay)
{
    const struct {
        Answer answer;
        QString stored;
    } cases[] = {{Answer::Yes, "Hide"}, {Answer::No, "No"}};
    // Each round starts the program again, so the second answer is not given to a window that is
    // already hidden.
    for (const auto& c : cases) {
        start();
        // The answer is set before the click because the question is asked and answered within it.
        dialogs.answer(c.answer);
        click(form.get(), "Command2");
        EXPECT_EQ(dialogs.shown().back().text, hideQuestion);
        EXPECT_EQ(dialogs.shown().back().icon, platform::Icon::Information);
        // The stored word for Yes is "Hide" and for No it is "No". The answer concerns the next
        // start, which is why the window hides now in both cases.
        EXPECT_EQ(form->settings().ReadIni("Hide", "HideRet"), c.stored);
        EXPECT_FALSE(form->isVisible());
        // The flag in the module and the visible icon have to change together, as other tests here
        // check both after a restore.
        EXPECT_TRUE(module.blnInTray);
        auto* icon = child<QSystemTrayIcon>("TrayIcon");
        EXPECT_TRUE(icon->isVisible());
        EXPECT_EQ(icon->toolTip(), "Tabularix Reporter");
        // The icon's menu is the very object found by name in the window, so the tests can trigger
        // its items without a click on the icon.
        EXPECT_EQ(icon->contextMenu(), child<QMenu>("MRestoreMain"));
    }
}

// On a disk that takes no more bytes the answer is not stored: the user is told why, the settings
// file stays as it was, and the window hides all the same.
TEST_F(MainWindowTest, AHideAnswerTheSettingsFileCannotTakeIsToldAndTheWindowStillHides)
{
    start();
    // The path and the bytes are taken before the click, to compare the file afterwards with what
    // it held.
    const QString ini = form->settings().path();
    const QByteArray held = fileBytes(ini);
    // Two answers are needed: the first for the hide question, the second for the message about
    // the failed write.
    dialogs.answer(Answer::Yes);
    dialogs.answer(Answer::Ok);
    {
        // The limit of 0 bytes holds in this block alone. It has to be gone before the checks, so
        // that the test's own output to files is not stopped by it.
        const FileSizeLimit full(0);
        click(form.get(), "Command2");
    }
    // The words in brackets are the system's own text for a file beyond the size limit. The
    // message also tells the consequence, that the next start does not know the answer.
    EXPECT_EQ(dialogs.shown().back().text, "The settings file " + ini +
                                               " cannot be written (File too large); the next start does not know "
                                               "this answer.");
    EXPECT_EQ(dialogs.shown().back().icon, platform::Icon::Exclamation);
    // Equal bytes show that the failed write neither emptied nor cut the file.
    EXPECT_EQ(fileBytes(ini), held);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(module.blnInTray);
}

TEST_F(MainWindowTest, TheIconsPopUpRestoresOrCancels)
{
    start();
    // No is enough to get the icon, since the window hides with either answer.
    dialogs.answer(Answer::No);
    click(form.get(), "Command2");
    auto* icon = child<QSystemTrayIcon>("TrayIcon");
    QStringList items;
    // A separator has no text of its own and is written as "-", so the order of the items and the
    // line between them are checked together.
    for (QAction* action : child<QMenu>("MRestoreMain")->actions())
        items << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(items, (QStringList{"Restore", "-", "Cancel"}));

    // Cancel leaves things as they were: the icon stays and the window remains hidden.
    child<QAction>("MCancel")->trigger();
    EXPECT_TRUE(icon->isVisible());
    EXPECT_FALSE(form->isVisible());

    // Restoring undoes the three effects of hiding: the icon goes, the window shows and the flag
    // is cleared.
    child<QAction>("MRestore")->trigger();
    EXPECT_FALSE(icon->isVisible());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(module.blnInTray);
}

TEST_F(MainWindowTest, RestoreFromTheNotificationAreaPutsTheWindowBackWhereTheUserLeftIt)
{
    start();
    // Positions are counted from the corner of the largest screen's free area, so both lie on a
    // real screen whatever the arrangement of the screens.
    const QPoint screen = largeScreen()->availableGeometry().topLeft();
    const QPoint first = screen + QPoint(459, 436);
    form->move(first);
    // Lets the first move take effect before the second, so the window has had two positions and
    // could remember the wrong one.
    runEvents();
    const QPoint moved = screen + QPoint(819, 531); // by the user
    form->move(moved);
    runEvents();
    dialogs.answer(Answer::No);
    click(form.get(), "Command2");
    ASSERT_FALSE(form->isVisible());

    // Plays a window manager that puts the window at `first` when it is shown. Without it the
    // window might come back to the right place by itself and the test would prove nothing. It is
    // made after the hiding and before the restore, the one showing it has to disturb.
    PlacesAnewWhenShown windowManager(form.get(), first);
    child<QAction>("MRestore")->trigger();
    runEvents();
    EXPECT_TRUE(form->isVisible());
    // The frame's corner is compared because move() places a window by its frame.
    EXPECT_EQ(form->frameGeometry().topLeft(), moved);
}

TEST_F(MainWindowTest, ASecondStartOfTheProgramBringsTheWindowOutOfTheNotificationArea)
{
    start();
    dialogs.answer(Answer::No);
    click(form.get(), "Command2");
    ASSERT_FALSE(form->isVisible());
    // Called directly in place of a second process. It has to do the work of Restore: show the
    // window, take the icon away and clear the flag.
    form->comeForward();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(child<QSystemTrayIcon>("TrayIcon")->isVisible());
    EXPECT_FALSE(module.blnInTray);
}

TEST_F(MainWindowTest, WithoutANotificationAreaHidingMinimisesAndSaysWhyOnce)
{
    // Set before start(), so the window meets a desktop without a notification area from the
    // beginning.
    trayAvailable = false;
    start();
    // The first answer is for the hide question, the second for the message that explains the
    // minimising.
    dialogs.answer(Answer::Yes);
    dialogs.answer(Answer::Ok);
    click(form.get(), "Command2");
    runEvents();
    // Qt counts a minimised window as visible, so both are checked: it is not hidden, just
    // minimised. A hidden window without an icon could not be brought back by the user.
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_FALSE(module.blnInTray);
    // The section is asked for as "hide" here and as "Hide" in the other tests, and both spellings
    // reach the stored answer.
    EXPECT_EQ(form->settings().ReadIni("hide", "HideRet"), "Hide");
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].text, Form1::minimisedWithoutTray);
    EXPECT_EQ(dialogs.shown()[1].icon, platform::Icon::Information);

    // Brings the window back from its minimised state, so the second hiding has something to do.
    form->showNormal();
    dialogs.answer(Answer::No);
    click(form.get(), "Command2");
    runEvents();
    EXPECT_TRUE(form->isMinimized());
    // The third dialog is the question itself. A repeated explanation would be a fourth, and no
    // answer was set for one.
    EXPECT_EQ(dialogs.shown().size(), 3u) << "said once";
}

TEST_F(MainWindowTest, MenusCarryTheirCaptionsWithAccessKeys)
{
    // The captions are there once the window is made, so it need not be shown.
    make();
    QStringList bar;
    for (QAction* action : form->menuBar()->actions())
        bar << action->text();
    EXPECT_EQ(bar, (QStringList{"File(&F)", "RazeDozezo(&A)", "Tools(&T)", "Help(&H)"}));
    // Items are looked up by object name because captions repeat: "Now(&N)" and "Schedule(&S)"
    // stand under both the compact and the backup menu. The ampersand in the brackets marks the
    // access key.
    const struct {
        const char* name;
        const char* caption;
    } items[] = {
        {"MDataLoc", "Data Location(&D)"},
        {"MEnd", "End(&E)"},
        {"MScheduleReport", "Schedule Report(&S)"},
        {"MEmailAccount", "Email account(&E)"},
        {"MCompactNow", "Now(&N)"},
        {"MCompactSchedule", "Schedule(&S)"},
        {"MBackupNow", "Now(&N)"},
        {"MBackupSchedule", "Schedule(&S)"},
        {"MRegisterNew", "Register new report(&R)"},
        {"MEditReport", "Edit registered report(&E)"},
        {"MDeleteReport", "Delete registered report(&D)"},
        {"MHelp2", "Tabularix Help(&H)"},
        {"MAbout", "About(&A)"},
    };
    for (const auto& item : items)
        EXPECT_EQ(child<QAction>(item.name)->text(), item.caption) << item.name;
    EXPECT_EQ(child<QMenu>("MScheduleOption")->title(), "Option(&O)");
    EXPECT_EQ(child<QMenu>("MCompact")->title(), "Compact database(&C)");
    EXPECT_EQ(child<QMenu>("MBackup")->title(), "Backup data(&B)");
    EXPECT_EQ(child<QMenu>("MOption")->title(), "Option(&O)");
    EXPECT_EQ(child<QPushButton>("Command1")->text(), "Create report now");
    EXPECT_EQ(child<QPushButton>("Command3")->text(), "Schedule auto reporting");
    EXPECT_EQ(child<QPushButton>("Command4")->text(), "Register new report");
    EXPECT_EQ(form->windowTitle(), "Tabularix - Reporter");
}

TEST_F(MainWindowTest, ItemsAreWiredFromTheStartAndAnOpenerCanBeReplaced)
{
    make();
    // One row for each opener, with the menu item and the button that lead to it. A null pointer
    // means there is no such way in: creating a report has a button but no item here.
    const struct {
        Form1::Opener opener;
        const char* item;
        const char* button;
    } cases[] = {
        {Form1::Opener::CreateReport, nullptr, "Command1"},
        {Form1::Opener::ScheduleList, "MScheduleReport", "Command3"},
        {Form1::Opener::EmailAccount, "MEmailAccount", nullptr},
        {Form1::Opener::CompactNow, "MCompactNow", nullptr},
        {Form1::Opener::CompactSchedule, "MCompactSchedule", nullptr},
        {Form1::Opener::BackupNow, "MBackupNow", nullptr},
        {Form1::Opener::BackupSchedule, "MBackupSchedule", nullptr},
        {Form1::Opener::RegisterNew, "MRegisterNew", "Command4"},
        {Form1::Opener::EditReport, "MEditReport", nullptr},
        {Form1::Opener::DeleteReport, "MDeleteReport", nullptr},
    };
    // Every item is wired to its window or job from the start.
    for (const auto& c : cases) {
        if (c.item != nullptr) {
            EXPECT_TRUE(child<QAction>(c.item)->isEnabled()) << c.item;
        }
        if (c.button != nullptr) {
            EXPECT_TRUE(child<QPushButton>(c.button)->isEnabled()) << c.button;
        }
    }
    // Clicks need a window on screen, while the checks above hold before it is shown.
    form->show();
    for (const auto& c : cases) {
        // A fresh count for each row, so a trigger that reaches another row's opener is not
        // counted here.
        int opened = 0;
        // Replaces the real window or job by a counter, so no dialog opens and the wiring alone is
        // tested.
        form->setOpener(c.opener, [&opened] { ++opened; });
        if (c.item != nullptr) {
            ASSERT_TRUE(child<QAction>(c.item)->isEnabled()) << c.item;
            child<QAction>(c.item)->trigger();
        }
        if (c.button != nullptr) {
            ASSERT_TRUE(child<QPushButton>(c.button)->isEnabled()) << c.button;
            click(form.get(), c.button);
        }
        // Each way in has to call the opener once. The schedule list has an item and a button and
        // expects 1 + 1 = 2; the e-mail account has an item alone and expects 1.
        EXPECT_EQ(opened, (c.item != nullptr) + (c.button != nullptr)) << (c.item ? c.item : c.button);
    }
}

TEST_F(MainWindowTest, AtStartTheGridMarksTheSchedulesWhoseReportIsNotRegistered)
{
    // The library gives out the ID, so it is taken from the registration and written into the
    // record, not assumed.
    const QByteArray sales = QByteArray::number(world.registerReport(world.library(), "Sales.xlsx"));
    // Written before start(), which reads the list. The fields are file, frequency, day, time,
    // report ID and the last field. The day is empty for Everyday, and the closing comma leaves an
    // empty last field.
    world.writeSettingsFile("ScheduledReports.txt",
                            "Sales.xlsx,Everyday,,08:00," + sales + ",\r\nGone.xlsx,Everyday,,09:00,999,\r\n");
    start();
    EXPECT_EQ(gridRow(0), (QStringList{sales, "Sales.xlsx", "Everyday", "08:00", "No"}));
    // The time and the ID of a schedule that cannot run are still shown; the third column alone is
    // replaced.
    EXPECT_EQ(gridRow(1), (QStringList{"999", "Gone.xlsx", "Not valid", "09:00", "No"}));
    EXPECT_EQ(child<QTableWidget>("MSFlexGrid1")->item(1, 1)->toolTip(), "The report ID 999 is not registered.");
}

TEST_F(MainWindowTest, TheGridShowsTheScheduleListAsItsWindowLeftIt)
{
    start();
    // Stands in for the list window and changes the data as a user would have done in it.
    form->setOpener(Form1::Opener::ScheduleList, [this] {
        module.reports = {{"New.xlsx", 7}};
        module.schedules.entries = {schedule("New.xlsx", "Everyday", "", "05:00", 7, "")};
    });
    child<QAction>("MScheduleReport")->trigger();
    // The test does not fill the grid itself, so the new row proves that the window does so after
    // the opener returns.
    EXPECT_EQ(gridRow(0), (QStringList{"7", "New.xlsx", "Everyday", "05:00", "No"}));
}

TEST_F(MainWindowTest, TheScheduleButtonOpensTheScheduleListWindowModally)
{
    // An SMTP server is on record in this start, and the list is expected to open without a
    // message.
    world.writeSettingsFile("TYRP.ini", "[smtp]\r\nSMTPServer=mail.example.org\r\n");
    start();
    click(form.get(), "Command3");
    // The list is a child of the main window while it is open, which is how it can be found here
    // and missed after closing.
    auto* list = form->findChild<Form5*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    // The click has returned although the window is modal: it blocks input to the others but does
    // not hold up the caller.
    EXPECT_EQ(list->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(dialogs.shown().empty());

    // The data changes while the list is open, so the grid can show it only if it is filled again
    // at the closing.
    module.reports = {{"New.xlsx", 7}};
    module.schedules.entries = {schedule("New.xlsx", "Everyday", "", "05:00", 7, "")};
    click(list, "Command4");
    // The closed window is deleted by way of the event loop, so the events have to run before it
    // is looked for.
    runEvents();
    EXPECT_EQ(form->findChild<Form5*>(), nullptr);
    EXPECT_EQ(gridRow(0), (QStringList{"7", "New.xlsx", "Everyday", "05:00", "No"}));
}

TEST_F(MainWindowTest, HelpOpensTheHelpPageOrSaysItIsMissing)
{
    // A stand-in opener that writes down what it was given.
    const QString opened = world.root() + "/opened.txt";
    const QString opener = world.root() + "/opener";
    // The script writes its first argument without a line end, so the file can be compared with
    // the bare path.
    writeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.toUtf8() + "'\n");
    // Without the right to execute, the script could not be started and the test would meet the
    // missing browser instead.
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Set before make(), so that the window is created with this opener.
    services.opener = platform::DesktopOpener(opener);
    make();
    child<QAction>("MHelp2")->trigger();
    // The opener runs as a process of its own. The shell creates the file before it writes into
    // it, so the test waits for contents and not just for the file.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileBytes(opened).isEmpty(); }));
    EXPECT_EQ(fileBytes(opened), TABULARIX_RESOURCE_DIR "/Tabularix-Reporter.html");
    // One more pass through the events gives a message about a failed opener the chance to appear
    // before the check that there is none.
    QTest::qWait(0);
    EXPECT_TRUE(dialogs.shown().empty());

    EnvironmentOverride elsewhere;
    // The test's root folder holds no help page, so the second request has to find it missing.
    elsewhere.set("TABULARIX_RESOURCES", world.root());
    dialogs.answer(Answer::Ok);
    child<QAction>("MHelp2")->trigger();
    // The list covers the whole test, so it also shows that the first request put up no message.
    EXPECT_EQ(shownTexts(),
              QStringList{"The help file \"" + world.root() + "/Tabularix-Reporter.html\" is not found."});
}

TEST_F(MainWindowTest, HelpSaysSoWhenNoBrowserCanBeStarted)
{
    const QString message = "The help file \"" TABULARIX_RESOURCE_DIR
                            "/Tabularix-Reporter.html\" could not be opened: no web browser could be started. "
                            "Please open it with a web browser of your choice.";
    // An opener that finds no browser ends with a failure status; one that is not installed cannot start.
    for (const QString& opener : {QString("/bin/false"), world.root() + "/no-such-opener"}) {
        // The services are changed before make(), which creates a new window for each round.
        services.opener = platform::DesktopOpener(opener);
        make();
        dialogs.answer(Answer::Ok);
        // Messages of both rounds gather in the same list, so the wait looks for growth from this
        // count and cannot be satisfied by the first round's message.
        const std::size_t before = dialogs.shown().size();
        child<QAction>("MHelp2")->trigger();
        // A failure status is known only after the process has ended, so the message may come
        // after the trigger has returned.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.shown().size() > before; })) << opener.toStdString();
        EXPECT_EQ(dialogs.shown().back().text, message);
        EXPECT_EQ(dialogs.shown().back().icon, platform::Icon::Exclamation);
    }
}

TEST_F(MainWindowTest, AboutShowsWithoutBlockingAndOkClosesIt)
{
    make();
    form->show();
    child<QAction>("MAbout")->trigger();
    // Asked for again while it is open, the one box comes forward.
    child<QAction>("MAbout")->trigger();
    // Two requests and one box: the second has to find the open one and not make another.
    ASSERT_EQ(form->findChildren<frmAbout*>().size(), 1);
    auto* about = form->findChild<frmAbout*>();
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->windowTitle(), "Tabularix - Reporter");
    EXPECT_EQ(about->findChild<QLabel*>("lblTitle")->text(), "Tabularix Reporter");
    // This is the family asked for, which Qt reports even where the font is not installed.
    EXPECT_EQ(about->findChild<QLabel*>("lblTitle")->font().family(), "Arial Black");
    EXPECT_EQ(about->findChild<QLabel*>("lblDescription")->font().family(), "Arial");
    // The version label is there but holds no text.
    EXPECT_EQ(about->findChild<QLabel*>("lblVersion")->text(), "");
    // The layout has to settle before sizes are measured.
    runEvents();
    EXPECT_TRUE(labelsWhole(about));
    // The box has to be wide enough for its title as well as for its labels.
    EXPECT_GE(about->width(), platform::titleWidth(about));
    click(about, "cmdOK");
    // The closed box is deleted through the event loop. After that it is no longer a child of the
    // window, and a later request can make a new one.
    runEvents();
    EXPECT_EQ(form->findChild<frmAbout*>(), nullptr);
}

TEST_F(MainWindowTest, TheSchedulerTimersRunFromTheWindowsCreation)
{
    make();
    auto* timer1 = child<QTimer>("Timer1");
    auto* timer2 = child<QTimer>("Timer2");
    // 30000 milliseconds are half a minute, so a tick falls into each clock minute, often two, and
    // a schedule given to the minute is not missed between ticks.
    EXPECT_EQ(timer1->interval(), 30000);
    EXPECT_TRUE(timer1->isActive());
    EXPECT_EQ(timer2->interval(), 30000);
    // Timer2 waits until a tick of Timer1 has met a job; the next test shows that change.
    EXPECT_FALSE(timer2->isActive());

    // Timer2's tick switches Timer1 back on and itself off.
    timer1->stop();
    // An interval of 0 makes the tick come with the next pass of the events instead of after half
    // a minute.
    timer2->start(0);
    runEvents();
    EXPECT_TRUE(timer1->isActive());
    EXPECT_FALSE(timer2->isActive());
}

TEST_F(MainWindowTest, ATickThatMeetsAJobPausesAndAFailureIsShownWithoutBlocking)
{
    // The window is started with an empty list, and the schedule is put into the module
    // afterwards, where the tick looks for it.
    start();
    module.schedules.entries = {
        schedule("A.xlsx", "Everyday", "", "08:30", world.registerReport(world.library(), "A.xlsx"), "")};
    // Replaces the making of the report by a failure. The text of the exception has to turn up at
    // the end of the message.
    form->scheduledJobs().CreateScheduledReport = [](const ReportRequest&) -> std::optional<QString> {
        throw std::runtime_error("the template is missing");
    };
    auto* timer1 = child<QTimer>("Timer1");
    auto* timer2 = child<QTimer>("Timer2");
    // The shortened interval brings the tick about in the one call of processEvents below.
    timer1->start(0);
    ::testing::internal::CaptureStderr();
    QCoreApplication::processEvents();
    // The capture covers just the tick, so output from the start of the window is not searched.
    const std::string standardError = ::testing::internal::GetCapturedStderr();

    // Timer1 stops and Timer2 takes over for its half minute, so the same minute is not met a
    // second time by the next tick.
    EXPECT_FALSE(timer1->isActive());
    EXPECT_TRUE(timer2->isActive());
    const QString failure = "The scheduled report \"A.xlsx\" was not made: the template is missing.";
    auto* notices = form->findChild<QWidget*>("UnattendedMessages");
    // Ends the test here when the window is missing, since the lines below would use a null
    // pointer.
    ASSERT_NE(notices, nullptr);
    EXPECT_TRUE(notices->isVisible());
    // Nobody may be at the screen when a schedule runs, so a modal window would hold up the
    // following schedules.
    EXPECT_FALSE(notices->isModal());
    auto* list = notices->findChild<QTreeWidget*>("MessageList");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    // Column 1 holds the message.
    EXPECT_EQ(list->topLevelItem(0)->text(1), failure);
    // Once (the offscreen platform adds lines of its own).
    const std::string line = "Tabularix_Reporter: " + failure.toStdString() + "\n";
    EXPECT_NE(standardError.find(line), std::string::npos) << standardError;
    // The first and the last place found are the same, so the line was written once.
    EXPECT_EQ(standardError.find(line), standardError.rfind(line)) << standardError;
    // The failure goes to the list of messages and not through the dialogs, which would wait for
    // an answer.
    EXPECT_TRUE(dialogs.shown().empty());
}

// A running program keeps to the settings folder it opened at its start: when that folder is put aside
// and a copy takes its place, the settings file and what the scheduler keeps for a restart are still
// written into the folder opened, and the copy stays as it was made.
TEST_F(MainWindowTest, TheSettingsAndTheKeptMinuteAreWrittenIntoTheFolderOpenedWhateverTookItsPlace)
{
    // Where the folder opened at the start is moved to. The program has to go on writing here,
    // although the path it was opened by now leads elsewhere.
    const QString aside = world.root() + "/settings aside";
    const QString copy = world.root() + "/settings copy";
    // In the first row the settings path becomes a link to the copy, in the second the copy stands
    // at that path itself. A program that opened files by path would write into the copy in both.
    const struct {
        const char* name;
        QString copyAt; // where the copy is put: the settings path itself, or beside it with a link there
    } cases[] = {
        {"the folder replaced by a link to a copy", copy},
        {"the folder moved aside and a copy put in its place", world.settings()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A start of its own, which opens the settings folder anew.
        services.folders = platform::Folders("Tabularix_Reporter");
        start();
        module.schedules.entries = {
            schedule("A.xlsx", "Everyday", "", "08:30", world.registerReport(world.library(), "A.xlsx"), "")};
        // The job succeeds and returns no text, so the tick keeps its minute without making a
        // report.
        form->scheduledJobs().CreateScheduledReport = [](const ReportRequest&) -> std::optional<QString> {
            return std::nullopt;
        };

        // An assertion that fails inside a helper ends just the helper. This wrapper ends the test
        // too, so the rest does not run on folders that were not exchanged.
        ASSERT_NO_FATAL_FAILURE(replaceByACopy(world.settings(), aside, c.copyAt));
        // Read after the exchange and before the click, as the state the copy has to keep.
        const QString copiedIni = QString::fromUtf8(fileBytes(c.copyAt + "/TYRP.ini"));

        dialogs.answer(Answer::Yes);
        click(form.get(), "Command2");
        // Brings the tick at once; hiding the window has not stopped the scheduler.
        child<QTimer>("Timer1")->start(0);
        QCoreApplication::processEvents();
        // Timer2 runs only after a job was met. Without this check a missing minute file could be
        // blamed on the folder when the time had not matched.
        ASSERT_TRUE(child<QTimer>("Timer2")->isActive()) << "the job's time was met";

        // Read through the new path of the opened folder, where the answer has to have arrived.
        EXPECT_EQ(iniEdit(aside).ReadIni("Hide", "HideRet"), "Hide");
        // The minute at which the tick met the job, which is also the schedule's 08:30. It is kept
        // as one line with a line end.
        EXPECT_EQ(QString::fromUtf8(fileBytes(aside + "/ExaminedMinute.txt")), "2024/03/04 08:30\n");
        EXPECT_EQ(QString::fromUtf8(fileBytes(c.copyAt + "/TYRP.ini")), copiedIni);
        // The copy was made before the tick, so a minute file in it could have come only from a
        // write by path.
        EXPECT_FALSE(QFileInfo::exists(c.copyAt + "/ExaminedMinute.txt"));

        // The window goes first, so that nothing of this round still uses the folders while they
        // are exchanged back.
        form.reset();
        removeReplaced(world.settings(), aside, c.copyAt);
        // The next round starts from the settings path again and needs the library's place written
        // there.
        world.writeDataLocation(world.library());
    }
}

TEST_F(MainWindowTest, EndAndClosingEndTheProgramWithStatusZero)
{
    start();
    child<QAction>("MEnd")->trigger();
    // Closing by the menu item and by the window itself both have to report status 0.
    EXPECT_EQ(endStatus, 0);

    // Set back to a value that is no success, so the 0 of the step before cannot pass for this
    // one.
    endStatus = -1;
    start();
    form->close();
    EXPECT_EQ(endStatus, 0);
    // Never hidden: no icon was ever made.
    EXPECT_EQ(form->findChild<QSystemTrayIcon*>("TrayIcon"), nullptr);

    endStatus = -1;
    start();
    // This time the window is hidden when it is closed, which has to end the program as well.
    dialogs.answer(Answer::No);
    click(form.get(), "Command2");
    form->close();
    EXPECT_EQ(endStatus, 0);
    // The icon has to go with the program; one left behind would offer a Restore with nothing to
    // restore.
    EXPECT_FALSE(child<QSystemTrayIcon>("TrayIcon")->isVisible());
    EXPECT_FALSE(module.blnInTray);
}

} // namespace
} // namespace reporter
