// The main window's menu items reach the program's windows and jobs: report registration, editing
// and deletion, the mail server settings, compaction and backup now and their schedule windows, and
// the mail delivery that the scheduler calls, each in a library made by the test.
#include "reporter_support.h"

#include "platform/archive/ZipArchive.h"
#include "platform/ui/WindowKeys.h"
#include "reporter/automation/Form10.h"
#include "reporter/automation/Form14.h"
#include "reporter/automation/Form3.h"
#include "reporter/automation/Form4.h"
#include "reporter/automation/ScheduleDialog.h"
#include "reporter/core/iniEdit.h"
#include "reporter/definition/FormDeleteRep.h"
#include "reporter/definition/FormEditRep.h"
#include "reporter/definition/FormRegNewRep.h"
#include "tests/reporter/automation/LibraryFixture.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LoopbackSmtpServer.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/TestScreens.h"
#include "tests/support/WindowActions.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <vector>

namespace reporter {
namespace {

using platform::Answer;

// The fixture behind these tests. A test queues the answers of the dialogs it expects, triggers a
// menu item by its object name, and then looks for the resulting window among the main window's
// children, or among the top-level widgets for the schedule list. Files a test changes on disk
// count from the next start, so several tests close the main window and call start() again.
class MenuWiringTest : public testing::ReporterTest {
protected:
    // The library and the data location have to be in place before start(), because the main
    // window loads from them. A failed ASSERT here makes the test framework skip the test body, so
    // no test runs against a window that did not open.
    void SetUp() override
    {
        world.makeLibrary(world.library());
        // Sets the mode to exactly read and write for the owner, whatever mode the file was left
        // with.
        QFile(world.library() + "/report.mdb").setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        world.writeDataLocation(world.library());
        start();
        ASSERT_TRUE(form->isVisible());
    }

    // Triggers the menu item with that object name. Work connected directly to the action runs
    // before this returns, so dialog answers must be queued beforehand. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
    void trigger(const char* item) const
    {
        QAction* action = child<QAction>(item);
        // Triggering a disabled QAction does nothing, so without this check a greyed item would
        // show up later as a puzzling missing window.
        ASSERT_TRUE(action->isEnabled()) << item;
        action->trigger();
    }

    // The visible windows of one kind that the main window owns.
    template <typename Window> QList<Window*> shownWindows() const
    {
        QList<Window*> shown;
        // The search goes through all descendants and also finds hidden windows, such as one
        // closed but not yet deleted; the visibility test keeps those out of the result.
        for (Window* window : form->findChildren<Window*>()) {
            if (window->isVisible())
                shown << window;
        }
        return shown;
    }
    // The same windows as plain widgets, so that windows of different classes can stand behind one
    // function type in the tables of cases.
    template <typename Window> QList<QWidget*> shownWidgets() const
    {
        QList<QWidget*> shown;
        for (Window* window : shownWindows<Window>())
            shown << window;
        return shown;
    }

    // The windows that a menu item shows without waiting, each with what finds it shown.
    struct MenuWindow {
        const char* item;
        // Searches anew at each call, from the main window of that moment. The functions capture
        // the fixture and not the window, so they stay valid when a test closes the main window
        // and starts again.
        std::function<QList<QWidget*>()> windows;
    };
    // The items whose windows leave the main window usable. Registration and the schedule list are
    // left out because they open modally, and have tests of their own.
    std::vector<MenuWindow> windowsShownWithoutWaiting() const
    {
        return {
            {"MEditReport", [this] { return shownWidgets<FormEditRep>(); }},
            {"MDeleteReport", [this] { return shownWidgets<FormDeleteRep>(); }},
            {"MEmailAccount", [this] { return shownWidgets<Form4>(); }},
            {"MCompactSchedule", [this] { return shownWidgets<Form3>(); }},
            {"MBackupSchedule", [this] { return shownWidgets<Form14>(); }},
        };
    }
};

TEST_F(MenuWiringTest, RegisterNewReportOpensTheRegistrationModallyFromTheMenuAndTheButton)
{
    for (const bool fromButton : {false, true}) {
        if (fromButton)
            click(form.get(), "Command4");
        else
            trigger("MRegisterNew");
        const QList<FormRegNewRep*> shown = shownWindows<FormRegNewRep>();
        ASSERT_EQ(shown.size(), 1) << fromButton;
        EXPECT_EQ(shown[0]->windowModality(), Qt::ApplicationModal);
        // Deletion waits for the event loop, so the events must run before the window can be gone.
        // The check that follows uses findChildren rather than shownWindows, so a window merely
        // hidden would still fail it.
        shown[0]->close();
        runEvents();
        EXPECT_TRUE(form->findChildren<FormRegNewRep*>().isEmpty()) << "a closed registration window goes";
    }
}

// Follows one registration through: the chosen workbook becomes an entry in the module's report
// list and a copy in the library's Report_Forms folder, and the wizard opens on top.
TEST_F(MenuWiringTest, ARegistrationFromTheMenuReachesTheReportList)
{
    const QString workbook = world.root() + "/Sales report.xlsx";
    ASSERT_TRUE(QFile::copy(TABULARIX_SOURCE_DIR "/tests/reporter/definition/fixtures/Report.xlsx", workbook));
    // The wizard lists the library's data forms.
    ASSERT_TRUE(QFile::copy(TABULARIX_RESOURCE_DIR "/forms.mdb", world.library() + "/forms.mdb"));
    trigger("MRegisterNew");
    FormRegNewRep* registration = shownWindows<FormRegNewRep>().value(0);
    ASSERT_NE(registration, nullptr);
    // Queued before the click, because the file dialog is asked for while the click is being
    // handled.
    dialogs.answerFile(workbook);
    click(registration, "Command1");
    // Fatal on a wrong count, since the next line reads the first element.
    ASSERT_EQ(module.reports.size(), 1u);
    EXPECT_EQ(module.reports[0].strFile, "Sales report.xlsx");
    EXPECT_TRUE(QFileInfo(world.library() + "/Report_Forms/Sales report.xlsx").isFile());
    ASSERT_NE(registration->wizard(), nullptr);
    // Closing the wizard closes the registration with it.
    registration->wizard()->close();
    runEvents();
    EXPECT_TRUE(form->findChildren<FormRegNewRep*>().isEmpty());
}

// Presses `key` where the keys are, as a user at the keyboard does.
void press(Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    // With no focus there is nothing to send the key to. The ASSERT ends only this helper, so the
    // test goes on with its next step after the failure.
    ASSERT_NE(focus, nullptr) << "no window has the keys";
    QTest::keyClick(focus, key);
    runEvents();
}

// Goes from an empty library to a stored schedule without the mouse. The chain is list, question,
// registration, wizard, then the add window, and at each change the test checks which window is
// active, because a key goes wherever the focus is.
TEST_F(MenuWiringTest, WithNoReportTheScheduleAddRegistersOneFirstAndIsFinishedByKeysAlone)
{
    const QString workbook = world.root() + "/Sales report.xlsx";
    ASSERT_TRUE(QFile::copy(TABULARIX_SOURCE_DIR "/tests/reporter/definition/fixtures/Report.xlsx", workbook));
    ASSERT_TRUE(QFile::copy(TABULARIX_RESOURCE_DIR "/forms.mdb", world.library() + "/forms.mdb"));
    // With a server in the settings the schedule list opens without offering to set one up, so the
    // only message expected below is the one about registering a report.
    iniEdit(world.settings()).WriteIni("smtp", "SMTPServer", "mail.example.org");
    trigger("MScheduleReport");
    runEvents();
    // The list is found as the active modal window and recognised by its object name.
    QWidget* list = QApplication::activeModalWidget();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->objectName(), "Form5");

    // Add new, and Yes to the registration.
    dialogs.answer(Answer::Yes);
    // Space presses the focused button, so the focus has to be on Add first. The Yes is already
    // queued, as the question comes up while the key is being handled.
    list->findChild<QPushButton*>("Command1")->setFocus();
    press(Qt::Key_Space);
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith("Before you schedule")) << shownTexts()[0].toStdString();
    auto* registration = qobject_cast<FormRegNewRep*>(QApplication::activeModalWidget());
    ASSERT_NE(registration, nullptr) << "the registration comes first";
    EXPECT_EQ(QApplication::activeWindow(), registration) << "and takes the keys";
    EXPECT_TRUE(shownWidgets<Form6>().isEmpty()) << "the add window waits unseen";

    // Enter browses; the wizard opens with the keys, and Escape closes it with nothing entered.
    dialogs.answerFile(workbook);
    press(Qt::Key_Return);
    ASSERT_NE(registration->wizard(), nullptr);
    EXPECT_EQ(QApplication::activeWindow(), registration->wizard());
    EXPECT_FALSE(registration->isVisible()) << "the registration covers neither the viewer nor the wizard";
    press(Qt::Key_Escape);
    runEvents();
    EXPECT_TRUE(form->findChildren<FormRegNewRep*>().isEmpty());

    // The add window now lists the report just registered: Down picks it; Tab, "Everyday" typed
    // over the prompt, and Enter is OK.
    ASSERT_EQ(shownWindows<Form6>().size(), 1);
    // A QPointer turns null when its window is deleted, so the check after OK can tell that the
    // window is gone without touching freed memory.
    const QPointer<Form6> add = shownWindows<Form6>()[0];
    EXPECT_EQ(QApplication::activeWindow(), add.data());
    press(Qt::Key_Down);
    press(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "Everyday");
    press(Qt::Key_Return);
    EXPECT_TRUE(add.isNull()) << "OK stored the schedule and closed the window";
    ASSERT_EQ(module.schedules.entries.size(), 1u);
    EXPECT_EQ(module.schedules.entries[0].strFileName, "Sales report.xlsx");
    EXPECT_EQ(module.schedules.entries[0].strFreq, "Everyday");
    // The schedule must carry the ID of the report registered a moment ago; a matching file name
    // alone would not prove the link.
    EXPECT_EQ(module.schedules.entries[0].intID, module.reports.at(0).intID);
    list->close();
    runEvents();
}

// Checks each window's life in three steps: two triggers give one window, closing removes it, and
// a third trigger gives a new one. A stale pointer to the closed window would show at the third
// step.
TEST_F(MenuWiringTest, TheWindowsShownWithoutWaitingOpenOnceEach)
{
    world.registerReport(world.library(), "Sales.xlsx");
    form->close(); // a fresh start reads the report just registered
    start();
    const std::vector<MenuWindow> cases = windowsShownWithoutWaiting();
    for (const auto& c : cases) {
        trigger(c.item);
        trigger(c.item); // shown again: the same window comes forward
        const QList<QWidget*> shown = c.windows();
        // Two triggers have run by now, so a second copy of the window would make this two.
        ASSERT_EQ(shown.size(), 1) << c.item;
        EXPECT_FALSE(shown[0]->isModal()) << c.item;
        shown[0]->close();
        runEvents();
        EXPECT_TRUE(c.windows().isEmpty()) << c.item;
        trigger(c.item); // and after it was closed, a new one opens
        ASSERT_EQ(c.windows().size(), 1) << c.item;
        c.windows()[0]->close();
        runEvents();
    }
}

// Each window opens over the main window, whole on the screen with its whole title; Enter is its OK
// (or main) button and Escape closes it.
TEST_F(MenuWiringTest, TheWindowsOpenOverTheMainWindowWithTheSameKeys)
{
    world.registerReport(world.library(), "Sales.xlsx");
    form->close();
    start();
    const struct {
        const char* item;
        const char* mainButton;
        std::function<QList<QWidget*>()> windows;
    } cases[] = {
        {"MEditReport", "Command1", [this] { return shownWidgets<FormEditRep>(); }},
        {"MDeleteReport", "Command1", [this] { return shownWidgets<FormDeleteRep>(); }},
        {"MEmailAccount", "Command1", [this] { return shownWidgets<Form4>(); }},
        {"MCompactSchedule", "Command1", [this] { return shownWidgets<Form3>(); }},
        {"MBackupSchedule", "Command1", [this] { return shownWidgets<Form14>(); }},
    };
    for (QScreen* screen : {largeScreen(), wideScreen(), smallScreen()}) {
        // The main window moves to the screen under test first, near its top left corner, and each
        // window must then take its screen and its position from it.
        form->move(screen->availableGeometry().topLeft() + QPoint(40, 30));
        runEvents();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.item) + " on " + screen->name().toStdString());
            trigger(c.item);
            runEvents();
            const QList<QWidget*> shown = c.windows();
            ASSERT_EQ(shown.size(), 1);
            QWidget* window = shown[0];
            EXPECT_TRUE(frameWithinScreen(window));
            EXPECT_EQ(window->screen(), screen);
            // The distance is the horizontal and vertical offsets added together, which leaves
            // room for rounding when sizes are halved: 2 across and 1 down gives 3 and passes, 3
            // across and 2 down gives 5 and fails.
            EXPECT_LE((window->frameGeometry().center() - form->frameGeometry().center()).manhattanLength(), 4)
                << "over the main window";
            EXPECT_GE(window->width(), platform::titleWidth(window));
            EXPECT_TRUE(labelsWhole(window));
            auto* main = window->findChild<QPushButton*>(c.mainButton);
            ASSERT_NE(main, nullptr);
            EXPECT_TRUE(main->isDefault());
            // In a dialog, an autoDefault button becomes the default while it has the focus and
            // would take Enter from the main button. That is why the other buttons must have both
            // properties off.
            for (QPushButton* button : window->findChildren<QPushButton*>())
                EXPECT_TRUE(button == main || !(button->isDefault() || button->autoDefault()))
                    << button->objectName().toStdString();
            QTest::keyClick(window, Qt::Key_Escape);
            runEvents();
            EXPECT_TRUE(c.windows().isEmpty()) << "Escape closes";
        }
    }
}

// In every window that the menu opens, a key pressed in an open list belongs to the list: Return
// chooses its item and Escape closes it, while the window stays open, asks nothing and stores nothing.
TEST_F(MenuWiringTest, AKeyInAnOpenListOfAnyWindowActsOnTheListAlone)
{
    world.registerReport(world.library(), "Sales.xlsx");
    world.registerReport(world.library(), "Costs.xlsx");
    world.writeSettingsFile("TYRP.ini", "[cpct]\r\nFreq=Every week\r\nTime=05:00\r\nDay=Tue\r\n"
                                        "[backup]\r\nFreq=Every week\r\nTime=05:00\r\nDay=Tue\r\nLocation=" +
                                            world.root().toUtf8() + "\r\n");
    form->close();
    start();
    // Read after the start, so that anything the start itself writes belongs to the baseline.
    const QByteArray settings = fileBytes(world.settingsFile("TYRP.ini"));
    const std::size_t reports = module.reports.size();
    const std::vector<MenuWindow> cases = windowsShownWithoutWaiting();
    for (const auto& c : cases) {
        trigger(c.item);
        runEvents();
        ASSERT_EQ(c.windows().size(), 1) << c.item;
        QWidget* window = c.windows()[0];
        for (QComboBox* box : window->findChildren<QComboBox*>()) {
            // A hidden box cannot take the focus or open its list.
            if (!box->isVisible())
                continue;
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
                SCOPED_TRACE(std::string(c.item) + ", the list of " + box->objectName().toStdString() +
                             (key == Qt::Key_Return ? ": Return" : ": Escape"));
                // Counted anew for each key, so the comparison below sees only messages caused by
                // this one.
                const std::size_t messages = dialogs.shown().size();
                box->setFocus();
                runEvents();
                // Alt+Down opens the list of a combo box. The plain Down that follows moves the
                // highlight inside it, so that Return has something to choose.
                pressKey(Qt::Key_Down, Qt::AltModifier);
                ASSERT_NE(QApplication::activePopupWidget(), nullptr) << "the list is open";
                pressKey(Qt::Key_Down);
                pressKey(key);
                EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "the list closed";
                // Fatal, because the loop goes on using the window and its boxes, which may be
                // deleted once it has closed.
                ASSERT_EQ(c.windows().size(), 1) << "the window stays open";
                EXPECT_EQ(dialogs.shown().size(), messages) << "the window's main button was not pressed";
                EXPECT_EQ(fileBytes(world.settingsFile("TYRP.ini")), settings) << "nothing is stored";
                // Guards the deletion window in particular, where Return reaching the main button
                // could cost a report.
                EXPECT_EQ(module.reports.size(), reports);
            }
        }
        window->close();
        runEvents();
    }
}

// With no mail server set, the list asks as it opens. Yes must lead to the account window,
// application modal, so that it can be used although the list is modal too.
TEST_F(MenuWiringTest, TheScheduleListsOfferOfTheMailServerOpensItModally)
{
    dialogs.answer(Answer::Yes); // no mail server yet: set one up now?
    trigger("MScheduleReport");
    ASSERT_EQ(shownTexts().size(), 1);
    EXPECT_TRUE(shownTexts()[0].startsWith("If you want to deliver report by email")) << shownTexts()[0].toStdString();
    const QList<Form4*> shown = shownWindows<Form4>();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->windowModality(), Qt::ApplicationModal);
    shown[0]->close();
    // The schedule list is closed by searching the top-level widgets for its object name.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == "Form5")
            window->close();
    }
    runEvents();
}

// A mail server that the settings file could not take holds until the program ends: the schedule list,
// which reads [smtp] again as it opens, neither replaces it with the file's nor asks for one, the Email
// account window shows it, and the delivery mails through it.
TEST_F(MenuWiringTest, AMailServerHeldAfterAFailedWriteStaysInUseAfterTheScheduleListWasOpened)
{
    LoopbackSmtpServer server;
    const QString report = world.library() + "/Reports/(2024-03-04_08-30-00)Sales.xlsx";
    writeFile(report, "a saved report");
    const struct {
        const char* name;
        bool folderRemoved; // else the disk is full while the window's OK writes
        QString reason;
    } cases[] = {
        {"a full disk", false, "File too large"},
        {"the settings folder removed", true, "the folder " + world.settings() + " is gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        form->close();
        // Recreates the folder if an earlier case removed it, so the cases do not depend on their
        // order.
        QDir().mkpath(world.settings());
        world.writeDataLocation(world.library());
        world.writeSettingsFile("TYRP.ini",
                                "[smtp]\r\nSMTPServer=old.example.org\r\nDomain=\r\nFrom=reports@example.org\r\n");
        // The report's mail file: the first line is the subject, which is checked on the received
        // mail, then come the recipient, an empty line and the text.
        world.writeSettingsFile("M240304-083000", "Sales\r\na@example.org\r\n\r\nSee the report.\r\n");
        services.folders = platform::Folders("Tabularix_Reporter"); // a start of its own
        // Clears the program's state in memory. Without this the server held by the previous case
        // would still be there, and the check for old.example.org below would prove nothing.
        module = Module1();
        start();
        // Messages of earlier cases stay in the record, so this case looks only at those from this
        // position on.
        const qsizetype before = shownTexts().size();
        ASSERT_EQ(module.settings.strSmtpServer, "old.example.org");
        const QByteArray heldFile = fileBytes(world.settingsFile("TYRP.ini"));

        trigger("MEmailAccount");
        Form4* account = shownWindows<Form4>().value(0);
        ASSERT_NE(account, nullptr);
        type(account, "Text1", server.address());
        dialogs.answer(Answer::Ok);
        if (c.folderRemoved) {
            // Removed while the account window is already open, so it is the write on OK that
            // meets the missing folder.
            ASSERT_TRUE(QDir(world.settings()).removeRecursively());
            click(account, "Command1");
        } else {
            // The limit lasts as long as this object, which is to the end of the block. It
            // therefore covers the click alone and later writes succeed again.
            const FileSizeLimit full(0);
            click(account, "Command1");
        }
        runEvents();
        EXPECT_EQ(shownTexts().mid(before),
                  QStringList{"The settings file " + world.settingsFile("TYRP.ini") + " cannot be written (" +
                              c.reason + "); the mail settings hold until the program ends."});

        trigger("MScheduleReport");
        // One more than before is the warning about the failed write. A second would mean that the
        // list had read the file again and dropped the server held in memory.
        EXPECT_EQ(shownTexts().size(), before + 1) << "no question for a mail server";
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == "Form5" && window->isVisible())
                click(window, "Command4");
        }
        runEvents();

        trigger("MEmailAccount");
        account = shownWindows<Form4>().value(0);
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(account->findChild<QLineEdit*>("Text1")->text(), server.address());
        account->close();
        runEvents();
        // In the other case the report's mail file went with the settings folder, so there is
        // nothing left to deliver from.
        if (!c.folderRemoved) {
            // The failed write must leave the old contents whole, neither emptied nor cut short.
            // The mail below can then reach the test's server only through the address held in
            // memory.
            EXPECT_EQ(fileBytes(world.settingsFile("TYRP.ini")), heldFile);
            EXPECT_TRUE(form->mailDelivery().MailReport("M240304-083000", report));
            EXPECT_EQ(server.mails().size(), 1);
            EXPECT_EQ(server.mails().value(0)["headers"].toObject()["Subject"].toString(), "Sales");
        }
    }
}

TEST_F(MenuWiringTest, TheEditAndDeleteWindowsListTheRegisteredReports)
{
    world.registerReport(world.library(), "Sales.xlsx");
    world.registerReport(world.library(), "Costs.xlsm");
    form->close();
    start();
    for (const char* item : {"MEditReport", "MDeleteReport"}) {
        trigger(item);
        QComboBox* choice = nullptr;
        // Whichever of the two windows is showing supplies the list. This works because each pass
        // closes its window and runs the events before the next item is triggered.
        if (auto edit = shownWindows<FormEditRep>(); !edit.isEmpty())
            choice = edit[0]->findChild<QComboBox*>("Combo1");
        else if (auto deletion = shownWindows<FormDeleteRep>(); !deletion.isEmpty())
            choice = deletion[0]->findChild<QComboBox*>("Combo1");
        ASSERT_NE(choice, nullptr) << item;
        QStringList listed;
        for (int i = 0; i < choice->count(); ++i)
            listed << choice->itemText(i);
        // The expected order is by name, not by registration: Sales was registered first, yet
        // Costs is listed first.
        EXPECT_EQ(listed, (QStringList{"Costs.xlsm", "Sales.xlsx"})) << item;
        choice->window()->close();
        runEvents();
    }
}

// Each window's OK must change two places, the settings file and the module's copy in memory; a
// change in only one would let the running program and its next start disagree.
TEST_F(MenuWiringTest, TheScheduleWindowsWriteTheSettingsFileOfTheMainWindow)
{
    trigger("MCompactSchedule");
    Form3* compaction = shownWindows<Form3>().value(0);
    ASSERT_NE(compaction, nullptr);
    // On a box that is not editable, setCurrentText selects a matching item and does nothing when
    // there is none, so the checks below also prove that these values are offered.
    compaction->findChild<QComboBox*>("Combo1")->setCurrentText("Everyday");
    compaction->findChild<QComboBox*>("Combo2")->setCurrentText("02:00");
    click(compaction, "Command1");
    EXPECT_EQ(form->settings().ReadIni("cpct", "Freq"), "Everyday");
    EXPECT_EQ(form->settings().ReadIni("cpct", "Time"), "02:00");
    EXPECT_EQ(module.settings.strCpctTime, "02:00");

    trigger("MBackupSchedule");
    Form14* backup = shownWindows<Form14>().value(0);
    ASSERT_NE(backup, nullptr);
    dialogs.answerFolder(world.root());
    click(backup, "Command2"); // Browse
    EXPECT_EQ(dialogs.shown().back().title, "Choose folder");
    click(backup, "Command1");
    EXPECT_EQ(form->settings().ReadIni("backup", "Location"), world.root());
    EXPECT_EQ(module.settings.strBackupLocation, world.root());
    // Octal 0600 is read and write for the owner and nothing for group or others. Saving must not
    // widen it.
    EXPECT_EQ(fileMode(world.settingsFile("TYRP.ini")), 0600);
}

// Compares the file's size and a dump of its rows from before and after, since compaction rewrites
// the whole file and a smaller one could also be one that lost data.
TEST_F(MenuWiringTest, CompactNowShrinksTheLibrarysDatabasesAndKeepsTheirRows)
{
    const QString datafile = world.library() + "/Database/Sales.mdb";
    makeDatabase(datafile);
    const qint64 before = sizeOf(datafile);
    const std::string rows = dumpDatabase(datafile);

    trigger("MCompactNow");
    runEvents();

    EXPECT_LT(sizeOf(datafile), before);
    EXPECT_EQ(dumpDatabase(datafile), rows);
    EXPECT_EQ(integrityOf(datafile), "ok");
    EXPECT_TRUE(child<QAction>("MCompactNow")->isEnabled()); // given back when the job ended
    EXPECT_TRUE(dialogs.shown().empty()) << "nothing was skipped, so nothing is said";
}

TEST_F(MenuWiringTest, BackupNowAsksForTheFolderAndLeavesAStampedArchiveThere)
{
    makeDatabase(world.library() + "/Database/Sales.mdb");
    const QString destination = world.root() + "/Backups";
    QDir().mkpath(destination);

    dialogs.answerFolder(""); // cancelled: no backup
    trigger("MBackupNow");
    runEvents();
    EXPECT_TRUE(QDir(destination).isEmpty());

    // One answer for the folder question and one for the closing message that names the archive.
    dialogs.answerFolder(destination);
    dialogs.answer(platform::Answer::Ok);
    trigger("MBackupNow");
    runEvents();
    const QStringList made = QDir(destination).entryList(QDir::Files);
    // The stamp comes from the test's clock, which stands at 08:30:00 on 4 March 2024, so the name
    // can be compared exactly.
    ASSERT_EQ(made, QStringList{"(2024-03-04_08-30-00)Tabularix_Data.Zip"});
    const QStringList entries = platform::verifyZip(destination + '/' + made[0]);
    EXPECT_TRUE(entries.contains("Tabularix_Data/Database/Sales.mdb")) << entries.join(", ").toStdString();
    EXPECT_TRUE(entries.contains("Tabularix_Data/report.mdb")) << entries.join(", ").toStdString();
    EXPECT_EQ(dialogs.shown().back().text, "The data library was backed up to " + destination + '/' + made[0]);
    // The busy flag and the menu item must both be released, or the next job could not start.
    EXPECT_FALSE(module.blnArcBusy);
    EXPECT_TRUE(child<QAction>("MBackupNow")->isEnabled());
}

TEST_F(MenuWiringTest, EndWhileABackupRunsWaitsForTheWholeArchive)
{
    makeDatabase(world.library() + "/Database/Sales.mdb");
    const QString destination = world.root() + "/Backups";
    QDir().mkpath(destination);
    // A writer holds the datafile for a while, so the backup is still running when End is chosen.
    platform::Database writer(library::toPath(world.library() + "/Database/Sales.mdb"));
    writer.exec("BEGIN EXCLUSIVE");
    int ticks = 0;
    QStringList madeAtEnd;
    // Records the end instead of ending the test process. The folder is listed inside the
    // callback, because what counts is what exists at that moment, and hidden files are included
    // so that a leftover working file would show.
    form->setEndProgram([&](int status) {
        endStatus = status;
        madeAtEnd = QDir(destination).entryList(QDir::Files | QDir::Hidden);
    });
    QTimer ticking;
    // The ticks arrive while trigger() below is still inside the backup, as the job keeps events
    // running. At 10 ms each, End comes after about 50 ms and the lock is released after about 200
    // ms. A failed ASSERT leaves only that one tick, so the release still comes.
    QObject::connect(&ticking, &QTimer::timeout, [&] {
        ++ticks;
        if (ticks == 5) {
            trigger("MEnd");
            EXPECT_EQ(endStatus, -1) << "ended inside the backup";
            // Said, with the progress, and no other window takes input meanwhile.
            QWidget* progress = QApplication::activeModalWidget();
            ASSERT_NE(progress, nullptr);
            EXPECT_EQ(progress->windowTitle(), "Tabularix - Backup data");
            const auto* notice = progress->findChild<QLabel*>("EndingNotice");
            ASSERT_NE(notice, nullptr);
            EXPECT_TRUE(notice->isVisible());
            EXPECT_EQ(notice->text(), "The program ends when the backup is finished.");
            EXPECT_TRUE(progress->findChild<QProgressBar*>("ProgressBar1")->isVisible());
            // close() returns false when the window refuses, which is what keeps a user from
            // dismissing the notice while the job runs.
            EXPECT_FALSE(progress->close()) << "the end waits on it";
        }
        if (ticks == 20)
            writer.exec("COMMIT");
    });
    ticking.start(10);
    dialogs.answerFolder(destination);
    dialogs.answer(Answer::Ok);
    trigger("MBackupNow");
    // Checked straight after trigger() without running events: the job and the postponed end have
    // both happened by the time it returns.
    EXPECT_EQ(endStatus, 0);
    EXPECT_EQ(madeAtEnd, QStringList{"(2024-03-04_08-30-00)Tabularix_Data.Zip"});
}

TEST_F(MenuWiringTest, EndDuringAJobWidensItsProgressWindowToShowTheEndingNoticeWhole)
{
    const QString destination = world.root() + "/Backups";
    QDir().mkpath(destination);
    makeDatabase(world.library() + "/Database/Sales.mdb");
    const struct {
        const char* item;
        QString title;
        QString notice;
    } cases[] = {
        {"MCompactNow", "Tabularix - Compact database", "The program ends when the compaction is finished."},
        {"MBackupNow", "Tabularix - Backup data", "The program ends when the backup is finished."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Each case ends the program, so each needs a main window of its own.
        start();
        // On the small screen the widened window has the least room, which makes the check that
        // its frame stays within the screen count.
        form->move(smallScreen()->availableGeometry().topLeft() + QPoint(40, 30));
        runEvents();
        // A writer holds the datafile for a while, so the job is still running when End is chosen.
        platform::Database writer(library::toPath(world.library() + "/Database/Sales.mdb"));
        writer.exec("BEGIN EXCLUSIVE");
        int ticks = 0;
        QTimer ticking;
        QObject::connect(&ticking, &QTimer::timeout, [&] {
            if (++ticks == 5) {
                trigger("MEnd");
                QWidget* progress = QApplication::activeModalWidget();
                ASSERT_NE(progress, nullptr);
                EXPECT_EQ(progress->windowTitle(), c.title);
                const auto* notice = progress->findChild<QLabel*>("EndingNotice");
                ASSERT_NE(notice, nullptr);
                EXPECT_EQ(notice->text(), c.notice);
                EXPECT_TRUE(labelsWhole(progress));
                EXPECT_TRUE(frameWithinScreen(progress));
                // Only the horizontal centre is compared, as the notice makes the window wider and
                // it must grow evenly to both sides.
                EXPECT_LE(std::abs(progress->frameGeometry().center().x() - form->frameGeometry().center().x()), 4)
                    << "still over the main window";
            }
            if (ticks == 20)
                writer.exec("COMMIT");
        });
        ticking.start(10);
        // Only the backup asks anything. Wrapping the name in a QByteArray compares the text,
        // where two char pointers would compare addresses.
        if (QByteArray(c.item) == "MBackupNow") {
            dialogs.answerFolder(destination);
            dialogs.answer(Answer::Ok);
        }
        trigger(c.item);
        // Without this a job that finished early would pass with none of the checks inside the
        // timer having run.
        EXPECT_GE(ticks, 5);
        EXPECT_EQ(endStatus, 0);
        endStatus = -1;
    }
}

// End waits for a scheduled compaction or backup and then ends at once: the job must be kept as made
// by then, or a start within its minute makes it again.
TEST_F(MenuWiringTest, EndDuringAScheduledCompactionOrBackupKeepsItMadeForARestartWithinTheMinute)
{
    makeDatabase(world.library() + "/Database/Sales.mdb");
    const QString destination = world.root() + "/Backups";
    QDir().mkpath(destination);
    const QString kept = world.settingsFile("ExaminedMinute.txt");
    const struct {
        const char* name;
        bool compactionDue;
        QString endDuring; // the progress window's title when End is chosen
        QStringList madeAfterRestart;
    } cases[] = {
        {"End during the compaction", true, "Tabularix - Compact database", {"backup"}},
        {"End during the backup", false, "Tabularix - Backup data", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A record left by the previous case would make this case's jobs look already made.
        QFile::remove(kept);
        // Set after each start, which reads the settings file.
        const auto scheduleMaintenance = [&] {
            module.settings.strCpctFreq = c.compactionDue ? "Everyday" : "";
            module.settings.strCpctTime = c.compactionDue ? "08:30" : "";
            module.settings.strBackupFreq = "Everyday";
            module.settings.strBackupTime = "08:30";
            module.settings.strBackupLocation = destination;
        };
        start();
        scheduleMaintenance();
        // What the settings folder holds when the program ends is what the next start finds.
        std::optional<QByteArray> keptAtEnd;
        form->setEndProgram([&](int status) {
            endStatus = status;
            keptAtEnd = QFileInfo::exists(kept) ? std::optional(fileBytes(kept)) : std::nullopt;
        });
        // A writer holds the datafile for a while, so the job is still running when End is chosen.
        platform::Database writer(library::toPath(world.library() + "/Database/Sales.mdb"));
        writer.exec("BEGIN EXCLUSIVE");
        int ticks = 0;
        int endedAt = 0;
        QTimer ticking;
        QObject::connect(&ticking, &QTimer::timeout, [&] {
            ++ticks;
            const QWidgetList windows = QApplication::topLevelWidgets();
            // Looks for the progress window by its title instead of counting ticks, because the
            // compaction or the backup starts at a time the test does not fix.
            const bool during = std::any_of(windows.begin(), windows.end(), [&](const QWidget* window) {
                return window->isVisible() && window->windowTitle() == c.endDuring;
            });
            if (endedAt == 0 && during) {
                endedAt = ticks;
                trigger("MEnd");
            } else if (endedAt != 0 && ticks == endedAt + 5) {
                writer.exec("COMMIT");
            }
        });
        ticking.start(10);
        form->timer1()->start(0);
        // Waits until the end is recorded, at most 1000 times 10 ms, about ten seconds, so that a
        // job that hangs fails the test instead of blocking it.
        for (int waited = 0; endStatus == -1 && waited < 1000; ++waited)
            QTest::qWait(10);
        ticking.stop();
        ASSERT_EQ(endStatus, 0);
        EXPECT_NE(endedAt, 0) << "End was chosen during the job";
        endStatus = -1;

        // The next start, within the minute, finds what the ended program left.
        QFile::remove(kept);
        if (keptAtEnd)
            writeFile(kept, *keptAtEnd);
        // 08:30:20 is still the minute in which the jobs are due, so only the kept record can stop
        // them from being made twice.
        clock.advanceSeconds(20);
        QStringList made;
        // The window is made but not yet loaded, so the two jobs can be replaced by recorders
        // before Form_Load and the timer can reach them.
        make();
        form->scheduledJobs().MCompactNow_Click = [&made] { made << "compaction"; };
        form->scheduledJobs().RunScheduledBackup = [&made] { made << "backup"; };
        form->Form_Load();
        scheduleMaintenance();
        form->timer1()->start(0);
        QCoreApplication::processEvents();
        EXPECT_EQ(made, c.madeAfterRestart);
        // Back to 08:30:00, as the next case needs its jobs to be due again.
        clock.set(QDateTime(QDate(2024, 3, 4), QTime(8, 30)));
    }
}

// Calls the scheduler's jobs directly, with no answers queued. The folder comes from the settings,
// where the menu's backup asks for it.
TEST_F(MenuWiringTest, TheSchedulersCompactionAndBackupRunTheMaintenanceWithoutAQuestion)
{
    const QString datafile = world.library() + "/Database/Sales.mdb";
    makeDatabase(datafile);
    const qint64 before = sizeOf(datafile);
    const QString destination = world.root() + "/Backups";
    QDir().mkpath(destination);
    module.settings.strBackupLocation = destination;

    ScheduledJobs& jobs = form->scheduledJobs();
    // Checked before the calls, because these are hooks that the main window has to fill in, and
    // an unset one cannot be called.
    ASSERT_TRUE(jobs.MCompactNow_Click && jobs.RunScheduledBackup && jobs.MailReport);
    jobs.MCompactNow_Click();
    jobs.RunScheduledBackup();
    runEvents();

    EXPECT_LT(sizeOf(datafile), before);
    EXPECT_EQ(QDir(destination).entryList(QDir::Files), QStringList{"(2024-03-04_08-30-00)Tabularix_Data.Zip"});
    EXPECT_TRUE(dialogs.shown().empty()) << "an unattended job asks nothing";
}

TEST_F(MenuWiringTest, TheMailDeliveryZipsTheReportWithTheArchiverAndSendsTheZip)
{
    LoopbackSmtpServer server;
    module.settings.strSmtpServer = server.address();
    module.settings.strSmtpFrom = "reports@example.org";
    const QByteArray reportBytes = "a saved report, zipped on its way";
    const QString report = world.library() + "/Reports/(2024-03-04_08-30-00)Sales.xlsx";
    writeFile(report, reportBytes);
    // The last line, ZipComp, is what asks for the zip; the mail file in the held server test has
    // no such line.
    world.writeSettingsFile("M240304-083000", "Sales\r\na@example.org\r\n\r\nSee the zip.\r\nZipComp\r\n");

    EXPECT_TRUE(form->mailDelivery().MailReport("M240304-083000", report));

    ASSERT_EQ(server.mails().size(), 1);
    const QJsonObject attachment = server.mails().at(0)["attachments"].toArray().at(0).toObject();
    EXPECT_EQ(attachment["filename"].toString(), "(2024-03-04_08-30-00)Sales.zip");
    const QString received = world.root() + "/received.zip";
    // The attachment arrives as base64 text and is decoded to a file, so the zip is checked as the
    // recipient would get it.
    writeFile(received, QByteArray::fromBase64(attachment["data"].toString().toLatin1()));
    EXPECT_EQ(platform::verifyZip(received), QStringList{"(2024-03-04_08-30-00)Sales.xlsx"});
    // The zip was made only for sending and must be gone afterwards, while the saved report itself
    // stays.
    EXPECT_FALSE(QFileInfo::exists(world.library() + "/Reports/(2024-03-04_08-30-00)Sales.zip"));
    EXPECT_TRUE(QFileInfo::exists(report));
    EXPECT_FALSE(module.blnArcBusy);
    // The dial-up status window is the main window's, and stays hidden without dial-up.
    ASSERT_NE(form->findChild<Form10*>(), nullptr);
    EXPECT_FALSE(form->findChild<Form10*>()->isVisible());
}

} // namespace
} // namespace reporter
