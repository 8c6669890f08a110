// The import program's main window with scripted dialogs: start-up and its library checks, the
// menus, the timers, and the ways in by Browse, drops and the command line.
#include "importer/app/Form1.h"
#include "importer/app/FormRegNew.h"
#include "importer/core/WorkbookImport.h"
#include "tests/importer/core/ways_in_support.h"

#include "library/DataLocationFile.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace encoder {
namespace {

using testing::EncoderWorld;
using testing::TestServices;

// The expected dialog texts are written out in full and compared whole, so a change of even a
// blank in the program's wording has to be made here as well.
const QString specifyLocation = QStringLiteral(
    "Please specify Data library location. If your PC is connected to network, it is recommended to choose "
    "network drive to store data to make accessible from any PC on network.");
const QString locationNeeded = QStringLiteral(
    "You need to specify data library location to go next step. If necessary, please make new folder by Windows "
    "Explorer before you proceed.");
const QString libraryNotFound = QStringLiteral(
    "Data library is not found in the location you specified. This may occur somebody move the location or "
    "delete data. Click Yes to make new data folder, or click No to locate new data location.");
// The location goes in untouched between the quotes, so a blank at the end of a folder name shows
// up in the comparison.
QString libraryNotFoundIn(const QString& location)
{
    return libraryNotFound + "\n\nThe program looked for it in \"" + location + "\".";
}
// `cause` is the system's own text for the error, such as "Too many levels of symbolic links", and
// stands before the sentence that offers the two answers.
QString libraryUnreadableIn(const QString& cause, const QString& location)
{
    return "Data library in the location you specified cannot be read: " + cause +
           ". Click Yes to locate new data location, or click No to keep this location until it can be read "
           "again.\n\nThe program looked for it in \"" + location + "\".";
}
const QString registerQuestion =
    QStringLiteral("The data format have not registered to Tabularix_Encoder yet. Do you want to register it now?");

// Sends a drop of `files` to `target` and lets the queued import run.
void drop(QWidget* target, const QStringList& files)
{
    dropFiles(target, files);
    // When the import asks for a registration, the wait happens inside this call. It then returns
    // only after the wait has ended, so whatever must happen during the wait has to be scheduled
    // beforehand with whileRegistering.
    QCoreApplication::processEvents();
}

// A window made for each test in a world of its own, with the end of the program recorded.
class Form1Test : public ::testing::Test {
protected:
    // Form_Load is left to the test, which can still script dialogs or check the window before
    // start-up. A second call builds the new window first and then destroys the old one.
    void make(QStringList commandLine = {})
    {
        form = std::make_unique<Form1>(module, test.services, std::move(commandLine));
        // This has to be in place before Form_Load, because a command-line run can end the program
        // from within it. The status is then recorded and the test process goes on.
        form->setEndProgram([this](int status) { endStatuses << status; });
    }

    // The search goes through the whole tree below the window, so actions inside menus are found
    // too. A missing child is recorded as a failure under its name, and null is returned.
    template <typename T> T* child(const char* name) const
    {
        T* found = form->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Messages appear by their text and choosers by their title in brackets, so one comparison
    // checks which dialogs came and in what order. A browse followed by a question gives
    // {"[Open]", registerQuestion}.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const platform::ShownDialog& shown : test.dialogs.shown())
            texts << (shown.kind == platform::DialogKind::Message ? shown.text : "[" + shown.title + "]");
        return texts;
    }

    // Runs `action` once the way in under test waits for its registration windows, then, unless
    // the action ended the wait itself, ends it as a registration window closed without Finish does.
    void whileRegistering(std::function<void()> action)
    {
        // The function is kept in a member because it has to post itself again, and a lambda has
        // no name for itself. `action` is captured by value since it runs after whileRegistering
        // has returned.
        m_whileRegistering = [this, action] {
            // Both conditions are needed: a registration window has to exist and the handshake
            // must not be marked closed. While either fails, the function posts itself again with
            // a zero delay and looks once more when the event loop next runs.
            if (form->findChild<FormRegNew*>() == nullptr || module.handshake.blnRegClosed) {
                QTimer::singleShot(0, form.get(), m_whileRegistering); // not waiting yet
                return;
            }
            action();
            for (FormRegNew* window : form->findChildren<FormRegNew*>())
                window->close();
            // The action, or the closing of a window, may already have marked the handshake. It is
            // marked here only if neither did, so that the way in under test does not wait for
            // ever.
            if (!module.handshake.blnRegClosed)
                module.handshake.markClosed();
        };
        // Call this after make(), because the window is the timer's context and the timer is
        // dropped if the window is destroyed. Call it before the drop or Form_Load under test,
        // because those do not return until the wait is over.
        QTimer::singleShot(0, form.get(), m_whileRegistering);
    }

    // The order of these members matters. Members are destroyed in reverse, so the window goes
    // before the module, the services and the world that it was built on.
    EncoderWorld world;
    TestServices test;
    Module1 module;
    std::unique_ptr<Form1> form;
    // Tests compare the whole list, so QList<int>{0} proves both the status and that the program
    // was ended exactly once.
    QList<int> endStatuses;

private:
    std::function<void()> m_whileRegistering;
};

// ---- Start-up

TEST_F(Form1Test, StartsQuietlyOnAKnownLibraryAndWaitsInNormalMode)
{
    world.registerForm(EncoderWorld::sales);
    // The stored line carries a closing slash and a Windows line end. Start-up has to drop both,
    // since the location is expected to equal world.location exactly.
    writeFile(world.settings() + "/DataLocation.txt", world.location.toUtf8() + "/\r\n");
    make();

    form->Form_Load();

    EXPECT_TRUE(test.dialogs.shown().empty());
    EXPECT_EQ(module.strDataLocation, world.location);
    EXPECT_EQ(module.strHandOffFolder, world.runtime() + "/TabularixFiles");
    // A child widget counts as visible only while its window is visible. Without this check, the
    // three hidden widgets below would pass even if the window had never been shown.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Tabularix - Encoder");
    EXPECT_TRUE(child<QLineEdit>("Text1")->isVisible());
    EXPECT_TRUE(child<QPushButton>("Command1")->isVisible());
    EXPECT_TRUE(child<QLabel>("Label1")->isVisible());
    EXPECT_FALSE(child<QListWidget>("List1")->isVisible());
    EXPECT_FALSE(child<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_FALSE(child<QLabel>("Label2")->isVisible());
    EXPECT_FALSE(form->ended());
}

TEST_F(Form1Test, StartUpSettlesTheImportsThatAKilledProgramLeftUnfinished)
{
    world.registerForm(EncoderWorld::sales);
    world.writeDataLocation();
    world.leaveUnfinishedImports();
    make();

    form->Form_Load();

    // The list is compared whole, so exactly this one copy may remain in the form's archive once
    // start-up is through.
    EXPECT_EQ(world.archiveCopies("Sales.xlsx"), QStringList{"(2002-09-05_14-03-27)Sales.xlsx"});
}

TEST_F(Form1Test, AsksForTheLocationUntilAFolderIsChosenWhenNoneIsKnown)
{
    // Scripted answers are used up in the order the dialogs appear: the first message, a cancelled
    // chooser (the empty path), the second message, then a chooser that returns a folder.
    test.dialogs.answer(platform::Answer::Ok);
    test.dialogs.answerFolder("");
    test.dialogs.answer(platform::Answer::Ok);
    test.dialogs.answerFolder(world.root());
    make();

    form->Form_Load();

    EXPECT_EQ(shownTexts(), QStringList({specifyLocation, "[Choose folder]", locationNeeded, "[Choose folder]"}));
    EXPECT_EQ(test.dialogs.shown()[0].icon, platform::Icon::Information);
    EXPECT_EQ(test.dialogs.shown()[2].icon, platform::Icon::Exclamation);
    // The user picks the folder that holds the library, here world.root(), and the program works
    // out the library folder below it.
    EXPECT_EQ(module.strDataLocation, world.location);
    // Reading the file back shows that the choice was saved for the next start and not just held
    // in memory.
    EXPECT_EQ(library::DataLocationFile(world.settings()).read(), world.location);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Form1Test, MakesANewLibraryWhenTheCatalogueIsMissingAndTheAnswerIsYes)
{
    // This folder is never created, so start-up knows a location but finds no catalogue there.
    const QString lost = world.root() + "/lost/Tabularix_Data";
    writeFile(world.settings() + "/DataLocation.txt", lost.toUtf8() + "\r\n");
    QDir().mkpath(world.root() + "/fresh");
    test.dialogs.answer(platform::Answer::Yes);
    test.dialogs.answerFolder(world.root() + "/fresh");
    make();

    form->Form_Load();

    EXPECT_EQ(shownTexts(), QStringList({libraryNotFoundIn(lost), "[Choose folder]"}));
    EXPECT_EQ(test.dialogs.shown()[0].buttons, platform::Buttons::YesNo);
    // The library goes into a Tabularix_Data folder below the chosen one: choosing <root>/fresh
    // gives <root>/fresh/Tabularix_Data.
    const QString fresh = world.root() + "/fresh/Tabularix_Data";
    EXPECT_EQ(module.strDataLocation, fresh);
    // Answering Yes creates a usable library at once, with both the catalogue file and the folder
    // for the workbook copies.
    EXPECT_TRUE(QFileInfo(fresh + "/forms.mdb").isFile());
    EXPECT_TRUE(QFileInfo(fresh + "/ExcelData").isDir());
    EXPECT_EQ(library::DataLocationFile(world.settings()).read(), fresh);
}

TEST_F(Form1Test, LocatesAnotherLibraryWithoutMakingAnythingWhenTheAnswerIsNo)
{
    writeFile(world.settings() + "/DataLocation.txt", "/nowhere/Tabularix_Data\r\n");
    test.dialogs.answer(platform::Answer::No);
    test.dialogs.answerFolder(world.root() + "/elsewhere");
    make();

    form->Form_Load();

    EXPECT_EQ(shownTexts(), QStringList({libraryNotFoundIn("/nowhere/Tabularix_Data"), "[Choose folder]"}));
    EXPECT_EQ(module.strDataLocation, world.root() + "/elsewhere/Tabularix_Data");
    // After No, the chosen location is taken and saved without anything being made on disk. The
    // folder did not exist before the choice, and it still must not exist now.
    EXPECT_FALSE(QFileInfo::exists(world.root() + "/elsewhere"));
    EXPECT_EQ(library::DataLocationFile(world.settings()).read(), world.root() + "/elsewhere/Tabularix_Data");
}

TEST_F(Form1Test, TheCatalogueQuestionNamesTheFolderLookedInAsStartUpTookIt)
{
    // A relative location is taken from the current folder, and a blank at its end is part of the name:
    // neither is where the user would look.
    writeFile(world.settings() + "/DataLocation.txt", "lost/Tabularix_Data \r\n");
    test.dialogs.answer(platform::Answer::No);
    test.dialogs.answerFolder("");
    make();

    form->Form_Load();

    // Only the line end is removed from the stored text. "lost/Tabularix_Data " becomes the
    // current folder plus "/lost/Tabularix_Data ", with the blank still inside the quotes.
    EXPECT_EQ(shownTexts(),
              QStringList({libraryNotFoundIn(QDir::currentPath() + "/lost/Tabularix_Data "), "[Choose folder]"}));
}

TEST_F(Form1Test, ALibraryThatCannotBeReadIsSaidSoWithItsCauseAndKeptOnNo)
{
    // A loop of links cannot be read by any user, root included.
    const QString location = world.root() + "/Shared/Tabularix_Data";
    // Shared points to Loop and Loop points back to Shared, so any path below Shared fails to
    // resolve. The links are asserted because without the loop the library would merely be
    // missing, which brings a different question.
    ASSERT_TRUE(QFile::link(world.root() + "/Loop", world.root() + "/Shared"));
    ASSERT_TRUE(QFile::link(world.root() + "/Shared", world.root() + "/Loop"));
    writeFile(world.settings() + "/DataLocation.txt", location.toUtf8() + "\r\n");
    // The answers mean something else here than in the question about a missing library. There,
    // both Yes and No lead to the chooser; here, No opens no chooser and keeps the location.
    test.dialogs.answer(platform::Answer::No);
    make();

    form->Form_Load();

    EXPECT_EQ(shownTexts(), QStringList{libraryUnreadableIn("Too many levels of symbolic links", location)});
    EXPECT_EQ(test.dialogs.shown()[0].buttons, platform::Buttons::YesNo);
    EXPECT_EQ(test.dialogs.shown()[0].icon, platform::Icon::Exclamation);
    EXPECT_EQ(module.strDataLocation, location);
    // The bytes are compared, line end included, so rewriting the file with an equal location in
    // another form would also fail.
    EXPECT_EQ(fileBytes(world.settings() + "/DataLocation.txt"), location.toUtf8() + "\r\n");
    // The unreadable link must not have been replaced by a new folder.
    EXPECT_TRUE(QFileInfo(world.root() + "/Shared").isSymLink());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(Form1Test, RunsOnWithoutALocationWhenTheChooserAfterTheCatalogueQuestionIsCancelled)
{
    for (const platform::Answer answer : {platform::Answer::Yes, platform::Answer::No}) {
        // These locals hide the fixture's members, so each answer starts with an untouched
        // location file, an empty dialog script and a fresh module.
        EncoderWorld world;
        TestServices test;
        Module1 module;
        writeFile(world.settings() + "/DataLocation.txt", "/nowhere/Tabularix_Data\r\n");
        test.dialogs.answer(answer);
        test.dialogs.answerFolder("");
        // make() would tie the window to the fixture's module and services, so this one is built
        // directly. It is declared last and therefore destroyed before the objects it works on.
        Form1 form(module, test.services, {});
        form.setEndProgram([](int) {});

        form.Form_Load();

        // Cancelling empties the location of the running program but leaves the stored one as it
        // was, so the next start meets the same missing library and asks again.
        EXPECT_EQ(module.strDataLocation, "") << platform::toString(answer).toStdString();
        EXPECT_EQ(fileBytes(world.settings() + "/DataLocation.txt"), "/nowhere/Tabularix_Data\r\n");
        EXPECT_TRUE(form.isVisible());
        // This shows that the chooser did appear after either answer. An unused folder answer
        // would mean that the program had gone on without offering it.
        EXPECT_TRUE(test.dialogs.allAnswered());
    }
}

// ---- Menus and timers

TEST_F(Form1Test, OffersTheMenusWithTheirCaptions)
{
    make();
    struct Case {
        const char* name;
        const char* caption;
    };
    const Case menus[] = {{"MFile", "File(&F)"}, {"MOption", "Option(&O)"}, {"MHelp", "Help(&H)"}};
    for (const Case& c : menus)
        EXPECT_EQ(child<QMenu>(c.name)->title(), QString(c.caption)) << c.name;
    // The ampersand marks the letter that serves as the keyboard mnemonic. Qt returns it as part
    // of the caption, so it belongs in the expected text.
    const Case items[] = {
        {"MDataLoc", "Data Location(&D)"},         {"MEnd", "End(&E)"},
        {"MRegNew", "Register new data form(&R)"}, {"MDelete", "Delete data(&D)"},
        {"MHelp2", "Tabularix Help(&H)"},          {"MAbout", "About(&A)"},
    };
    for (const Case& c : items)
        EXPECT_EQ(child<QAction>(c.name)->text(), QString(c.caption)) << c.name;
    for (const char* separator : {"MBar1", "MBar2", "MBar3"})
        EXPECT_TRUE(child<QAction>(separator)->isSeparator()) << separator;

    // The captions alone would not reveal a moved entry. Object names are collected in menu order,
    // separators included, because separators have no caption to tell them apart.
    QStringList order;
    for (QAction* action : child<QMenu>("MFile")->actions())
        order << action->objectName();
    EXPECT_EQ(order, QStringList({"MDataLoc", "MBar1", "MEnd"}));
}

TEST_F(Form1Test, EndEndsTheProgram)
{
    make();
    // Form_Load has not run, so End has to work on a window that was only constructed.
    child<QAction>("MEnd")->trigger();
    EXPECT_TRUE(form->ended());
    EXPECT_EQ(endStatuses, QList<int>{0});
}

TEST_F(Form1Test, DataLocationMovesTheRunningProgramToTheChosenLibrary)
{
    world.writeDataLocation();
    make();
    form->Form_Load();
    const QString other = world.root() + "/other/Tabularix_Data";
    // The chosen folder already holds a library with its own catalogue, and this is what brings
    // the second question after the chooser.
    testing::makeBlankLibrary(other);
    test.dialogs.answerFolder(world.root() + "/other");
    test.dialogs.answer(platform::Answer::No); // keep the chosen library's own catalogue

    child<QAction>("MDataLoc")->trigger();

    // value(0) gives an empty string if no dialog was shown, so the check fails cleanly where an
    // index into an empty list would not.
    EXPECT_EQ(shownTexts().value(0), "[Choose folder]");
    EXPECT_TRUE(test.dialogs.allAnswered());
    EXPECT_EQ(module.strDataLocation, other);
    EXPECT_EQ(library::DataLocationFile(world.settings()).read(), other);
    EXPECT_TRUE(QFileInfo::exists(world.location + "/forms.mdb")); // the old library stays
}

// The running program reaches its settings folder, once removed, only through the descriptor it holds;
// the failure names the folder by its path and says that it is gone.
TEST_F(Form1Test, DataLocationIntoARemovedSettingsFolderNamesTheFolderAndSaysItIsGone)
{
    world.writeDataLocation();
    make();
    form->Form_Load();
    const QString other = world.root() + "/other/Tabularix_Data";
    testing::makeBlankLibrary(other);
    // The folder may go only after Form_Load, because start-up has to read the location file from
    // it first.
    ASSERT_TRUE(QDir(world.settings()).removeRecursively());
    test.dialogs.answerFolder(world.root() + "/other");
    test.dialogs.answer(platform::Answer::No); // keep the chosen library's own catalogue
    test.dialogs.answer(platform::Answer::Ok);

    child<QAction>("MDataLoc")->trigger();

    // The write failure is the third dialog: index 0 is the chooser and index 1 the question about
    // the catalogues.
    EXPECT_EQ(shownTexts().value(2), "Cannot write the data location file " + world.settings() +
                                         "/DataLocation.txt: the folder " + world.settings() + " is gone");
    EXPECT_TRUE(test.dialogs.allAnswered());
    // The failed write must not bring the removed settings folder back.
    EXPECT_FALSE(QFileInfo::exists(world.settings()));
}

TEST_F(Form1Test, AboutShowsTheAboutBoxWithoutBlockingAndOkClosesIt)
{
    make();
    child<QAction>("MAbout")->trigger();

    auto* about = form->findChild<QDialog*>("frmAbout");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_FALSE(about->isModal());
    EXPECT_EQ(about->windowTitle(), "Tabularix - Encoder");
    EXPECT_EQ(about->findChild<QLabel*>("lblTitle")->text(), "Tabularix Encoder");
    EXPECT_EQ(about->findChild<QLabel*>("lblVersion")->text(), "");

    // A QPointer turns null when its object is destroyed, so it tells a deleted dialog from one
    // that is merely hidden.
    QPointer<QDialog> watched(about);
    QTest::mouseClick(about->findChild<QPushButton*>("cmdOK"), Qt::LeftButton);
    // Qt puts off deleteLater until control returns to an event loop, and the test has none
    // running here. The pending deletions are therefore sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

TEST_F(Form1Test, DeleteDataOpensTheDeletionWindowModally)
{
    world.writeDataLocation();
    make();
    form->Form_Load();

    // Although the window is application-modal, trigger() returns while it is still open. The
    // checks below depend on that.
    child<QAction>("MDelete")->trigger();

    auto* deletion = form->findChild<QDialog*>("Form2");
    ASSERT_NE(deletion, nullptr);
    EXPECT_TRUE(deletion->isVisible());
    EXPECT_EQ(deletion->windowModality(), Qt::ApplicationModal);
    deletion->close();
}

TEST_F(Form1Test, RegisterNewDataFormOpensTheRegistrationWindowWithoutBlocking)
{
    world.writeDataLocation();
    make();
    form->Form_Load();
    // The flag is set first so that the check after the menu command proves that the command
    // clears it, as after an earlier registration that an import had asked for.
    module.handshake.blnRegFromImport = true;

    child<QAction>("MRegNew")->trigger();

    EXPECT_FALSE(module.handshake.blnRegFromImport);
    auto* registration = form->findChild<FormRegNew*>();
    ASSERT_NE(registration, nullptr);
    EXPECT_TRUE(registration->isVisible());
    EXPECT_FALSE(registration->isModal());
    registration->close();
}

TEST_F(Form1Test, HelpOpensTheHelpPageOfTheResourcesFolderWithTheDesktopsOpener)
{
    // A stand-in opener that writes down what it was given.
    const QString opened = world.root() + "/opened.txt";
    const QString opener = world.root() + "/opener";
    // The script writes its first argument without a line end, so the file can be compared with
    // the page's path exactly.
    writeFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.toUtf8() + "'\n");
    // Without the execute permission the script could not be started, and the test would see the
    // failure message instead.
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    test.services.opener = platform::DesktopOpener(opener);
    make();

    child<QAction>("MHelp2")->trigger();

    // The opener runs as a separate process, so its output appears some time after trigger() has
    // returned.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fileBytes(opened).isEmpty(); }));
    EXPECT_EQ(fileBytes(opened), TABULARIX_RESOURCE_DIR "/Tabularix-Encoder.html");
    EXPECT_TRUE(QFileInfo(TABULARIX_RESOURCE_DIR "/Tabularix-Encoder.html").isFile());
    // One more turn of the event loop lets a late report about the opener arrive before the check
    // that no message was shown.
    QTest::qWait(0);
    EXPECT_TRUE(test.dialogs.shown().empty());
}

TEST_F(Form1Test, HelpSaysSoWhenNoBrowserCanBeStarted)
{
    const QString help = TABULARIX_RESOURCE_DIR "/Tabularix-Encoder.html";
    const QString message = "The help file \"" + help +
                            "\" could not be opened: no web browser could be started. "
                            "Please open it with a web browser of your choice.";
    // An opener that finds no browser ends with a failure status; one that is not installed cannot start.
    for (const QString& opener : {QString("/bin/false"), world.root() + "/no-such-opener"}) {
        test.services.opener = platform::DesktopOpener(opener);
        make();
        test.dialogs.answer(platform::Answer::Ok);
        // The list of shown dialogs grows over both rounds, so the wait is for one more than
        // before. A failure status is known only once the opener has ended, which is why the
        // message cannot be expected straight after trigger().
        const std::size_t before = test.dialogs.shown().size();

        child<QAction>("MHelp2")->trigger();

        ASSERT_TRUE(QTest::qWaitFor([&] { return test.dialogs.shown().size() > before; })) << opener.toStdString();
        EXPECT_EQ(test.dialogs.shown().back().text, message);
    }
}

TEST_F(Form1Test, HelpSaysSoWhenTheHelpPageIsMissing)
{
    // The variable points the program at a resources folder that holds no help page. The message
    // then appears during trigger() itself, with no opener to wait for.
    qputenv("TABULARIX_RESOURCES", QFile::encodeName(world.root()));
    make();
    test.dialogs.answer(platform::Answer::Ok);

    child<QAction>("MHelp2")->trigger();

    EXPECT_EQ(shownTexts(), QStringList{"The help file \"" + world.root() + "/Tabularix-Encoder.html\" is not found."});
}

TEST_F(Form1Test, TheHandOffTimersRunFromTheWindowsCreationAndTheSecondStopsBoth)
{
    make();
    auto* timer1 = child<QTimer>("Timer1");
    auto* timer2 = child<QTimer>("Timer2");
    EXPECT_TRUE(timer1->isActive());
    EXPECT_TRUE(timer2->isActive());
    EXPECT_EQ(timer1->interval(), 1000);
    EXPECT_EQ(timer2->interval(), 10000);

    // QTimer::timeout is a private signal and cannot be emitted directly from here. Invoking it by
    // name runs the handler at once and spares the test the ten seconds.
    QMetaObject::invokeMethod(timer2, "timeout");

    EXPECT_FALSE(timer1->isActive());
    EXPECT_FALSE(timer2->isActive());
}

// ---- Browse and drops

class Form1WaysInTest : public Form1Test {
protected:
    // Start-up has already run when a test body begins, with an empty command line. Only the Sales
    // form is registered, so Costs.xlsm serves as the unregistered workbook in these tests.
    void SetUp() override
    {
        world.registerForm(EncoderWorld::sales);
        world.writeDataLocation();
        make();
        form->Form_Load();
    }
};

TEST_F(Form1WaysInTest, BrowseImportsTheChosenWorkbookAndTheWindowStays)
{
    const QString workbook = world.userWorkbook("Sales.xlsx");
    test.dialogs.answerFile(workbook);

    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);

    ASSERT_EQ(test.dialogs.shown().size(), 1u);
    EXPECT_EQ(test.dialogs.shown()[0].filter, "Microsoft Excel Files (*.xlsx *.xlsm)");
    EXPECT_EQ(module.strPickedPath, workbook);
    const auto imports = world.imports(EncoderWorld::sales);
    ASSERT_EQ(imports.size(), 1u);
    // The test clock gives one moment, which is written in two ways: 2024/03/05 14:03:27 in the
    // import's record and (2024-03-05_14-03-27) in front of the copy's name.
    EXPECT_EQ(imports[0].dateTime, "2024/03/05 14:03:27");
    // The expected cells are built from the id that this import was given, so the check also ties
    // the stored cells to their import.
    EXPECT_EQ(world.cells(EncoderWorld::sales), testing::salesCells(imports[0].regId));
    EXPECT_EQ(world.archiveCopies(EncoderWorld::sales), QStringList{"(2024-03-05_14-03-27)Sales.xlsx"});
    EXPECT_FALSE(child<QProgressBar>("ProgressBar1")->isVisible());
    EXPECT_FALSE(form->ended());
}

TEST_F(Form1WaysInTest, AFailedImportNamesTheCopyByTheNameItKeeps)
{
    // A workbook under the form's name that lacks the form's worksheet.
    const QString workbook = world.userWorkbook("../import/import.xlsx", "Sales.xlsx");
    test.dialogs.answerFile(workbook);
    test.dialogs.answer(platform::Answer::Ok);

    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);

    ASSERT_EQ(test.dialogs.shown().size(), 2u);
    const QString told = test.dialogs.shown()[1].text;
    const QString copy = world.paths().archiveFolder(EncoderWorld::sales) + "/(2024-03-05_14-03-27)Sales.xlsx";
    EXPECT_TRUE(told.startsWith(encoder::WorkbookImport::phase2Message)) << told.toStdString();
    // The message has to name the copy in the archive and not the workbook that the user picked.
    EXPECT_TRUE(told.contains("the workbook " + copy + " has no worksheet")) << told.toStdString();
    EXPECT_TRUE(world.imports(EncoderWorld::sales).empty());
    // The failed import leaves no record but keeps its copy, so the path given in the message
    // still leads to a file.
    EXPECT_EQ(world.archiveCopies(EncoderWorld::sales), QStringList{"(2024-03-05_14-03-27)Sales.xlsx"});
}

TEST_F(Form1WaysInTest, ACancelledBrowseDoesNothing)
{
    test.dialogs.answerFile("");

    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);

    // The single dialog is the chooser itself, so cancelling it brings no message.
    EXPECT_EQ(test.dialogs.shown().size(), 1u);
    EXPECT_TRUE(world.imports(EncoderWorld::sales).empty());
    EXPECT_TRUE(world.archiveCopies(EncoderWorld::sales).isEmpty());
}

TEST_F(Form1WaysInTest, BrowseOfAnUnregisteredWorkbookAnsweredNoImportsNothing)
{
    test.dialogs.answerFile(world.userWorkbook("Costs.xlsm"));
    test.dialogs.answer(platform::Answer::No);

    QTest::mouseClick(child<QPushButton>("Command1"), Qt::LeftButton);

    EXPECT_EQ(shownTexts(), QStringList({"[Open]", registerQuestion}));
    // Not even the form's archive folder may exist, which shows that the question comes before
    // anything is copied.
    EXPECT_FALSE(QFileInfo::exists(world.paths().archiveFolder("Costs.xlsm")));
    EXPECT_FALSE(form->ended());
}

TEST_F(Form1WaysInTest, ADropImportsTheFirstFileOnlyAndShowsItsPath)
{
    // A drop may land on the window or on its text field, and both have to behave alike. The
    // rounds share one library, so the imports are counted from `before`: one after the first
    // round, two after the second.
    for (const char* target : {"Form1", "Text1"}) {
        const QString first = world.userWorkbook("Sales.xlsx", {}, target);
        const QString second = world.userWorkbook("Costs.xlsm", {}, target);
        const std::size_t before = world.imports(EncoderWorld::sales).size();
        // Copies are named by the time to the second. With the clock at 14:03:27, the rounds
        // import at 14:03:37 and 14:03:47, so their copies have different names.
        test.clock.advanceSeconds(10);

        // The cast gives both branches of the conditional a common type, which Form1* and
        // QLineEdit* do not have by themselves.
        drop(QString(target) == "Form1" ? static_cast<QWidget*>(form.get()) : child<QLineEdit>("Text1"),
             {first, second, world.userWorkbook("Broken.xlsx", {}, target)});

        EXPECT_EQ(world.imports(EncoderWorld::sales).size(), before + 1) << target;
        EXPECT_EQ(child<QLineEdit>("Text1")->text(), first) << target;
        EXPECT_FALSE(QFileInfo::exists(world.paths().archiveFolder("Costs.xlsm"))) << target;
    }
    // The second file is unregistered and the third is a workbook that would be refused, so
    // silence here shows that neither was even looked at.
    EXPECT_TRUE(test.dialogs.shown().empty());
}

TEST_F(Form1WaysInTest, ADropOfAnUnregisteredWorkbookAnsweredNoImportsNothing)
{
    test.dialogs.answer(platform::Answer::No);

    drop(form.get(), {world.userWorkbook("Costs.xlsm")});

    EXPECT_EQ(shownTexts(), QStringList{registerQuestion});
    EXPECT_FALSE(QFileInfo::exists(world.paths().archiveFolder("Costs.xlsm")));
}

TEST_F(Form1WaysInTest, ADropWhileAnImportWaitsForItsRegistrationIsRefusedAndChangesNothing)
{
    const QString waiting = world.userWorkbook("Costs.xlsm");
    test.dialogs.answer(platform::Answer::Yes);
    test.dialogs.answer(platform::Answer::Ok);
    // The inner drop uses a registered workbook that would import at once on an idle window. Its
    // refusal can thus come only from the import that is still waiting.
    whileRegistering([&] { drop(form.get(), {world.userWorkbook("Sales.xlsx")}); });

    drop(form.get(), {waiting});

    EXPECT_EQ(
        shownTexts(),
        QStringList({registerQuestion,
                     "Another workbook is being imported now. Please wait until its import has ended and try again."}));
    // The path of the waiting workbook stays in the field, because the refused drop must not
    // overwrite it.
    EXPECT_EQ(child<QLineEdit>("Text1")->text(), waiting);
    EXPECT_TRUE(world.imports(EncoderWorld::sales).empty());
    EXPECT_TRUE(world.archiveCopies(EncoderWorld::sales).isEmpty());
    // The first import ends without a result too, since the helper closes its registration
    // unfinished.
    EXPECT_FALSE(QFileInfo::exists(world.paths().archiveFolder("Costs.xlsm")));
}

TEST_F(Form1WaysInTest, EndWhileAWayInWaitsForItsRegistrationEndsTheWaitAndImportsNothing)
{
    test.dialogs.answer(platform::Answer::Yes);
    whileRegistering([this] {
        module.handshake.blnRegFinished = true; // even a finished flag must not bring an import now
        child<QAction>("MEnd")->trigger();
    });

    drop(form.get(), {world.userWorkbook("Costs.xlsm")});

    EXPECT_TRUE(form->ended());
    EXPECT_EQ(endStatuses, QList<int>{0});
    EXPECT_FALSE(QFileInfo::exists(world.paths().archiveFolder("Costs.xlsm")));
    for (FormRegNew* window : form->findChildren<FormRegNew*>())
        window->close();
}

// ---- Command line

class Form1CommandLineTest : public Form1Test {
protected:
    // The window is not made here, because each test hands its own list of workbooks to the
    // constructor.
    void SetUp() override
    {
        world.registerForm(EncoderWorld::sales);
        world.registerForm(EncoderWorld::costs);
        world.writeDataLocation();
    }
};

TEST_F(Form1CommandLineTest, ImportsEveryListedWorkbookAndEndsWithStatusZero)
{
    const QString sales = world.userWorkbook("Sales.xlsx");
    world.userWorkbook("Costs.xlsm");
    const QString previous = QDir::currentPath();
    // The second workbook is given by its bare name, so it is found only while the current folder
    // is the one that holds it.
    QDir::setCurrent(world.root() + "/user");
    make({sales, "Costs.xlsm"});

    form->Form_Load();
    // The folder is put back before any check, since a failing ASSERT leaves the test at once and
    // would carry the changed folder into later tests.
    QDir::setCurrent(previous);

    EXPECT_EQ(endStatuses, QList<int>{0});
    EXPECT_EQ(world.imports(EncoderWorld::sales).size(), 1u);
    EXPECT_EQ(world.imports(EncoderWorld::costs).size(), 1u);
    EXPECT_EQ(world.archiveCopies(EncoderWorld::costs), QStringList{"(2024-03-05_14-03-27)Costs.xlsm"});
    auto* list = child<QListWidget>("List1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), sales);
    // The list shows the full path although the command line gave only "Costs.xlsm".
    EXPECT_EQ(list->item(1)->text(), world.root() + "/user/Costs.xlsm");
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(child<QLineEdit>("Text1")->isVisible());
    EXPECT_FALSE(child<QPushButton>("Command1")->isVisible());
    EXPECT_FALSE(child<QLabel>("Label1")->isVisible());
    EXPECT_EQ(module.strHandOffFolder, ""); // the program ended before it would poll
    EXPECT_TRUE(test.dialogs.shown().empty());
}

TEST_F(Form1CommandLineTest, GoesOnAfterADeclinedWorkbookAndEndsWithANonZeroStatus)
{
    test.dialogs.answer(platform::Answer::No);
    // The first item has the content of a Sales workbook under a name that no form has, so it is
    // the file name that decides whether a workbook counts as registered.
    make({world.userWorkbook("Sales.xlsx", "Unknown.xlsx"), world.userWorkbook("Sales.xlsx")});

    ::testing::internal::CaptureStderr();
    form->Form_Load();
    // The capture is ended before the checks, so that their own failure output is not swallowed.
    const std::string standardError = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(shownTexts(), QStringList{registerQuestion});
    // A log of the run shows the question that the program waited on.
    EXPECT_NE(standardError.find(registerQuestion.toStdString()), std::string::npos) << standardError;
    EXPECT_EQ(world.imports(EncoderWorld::sales).size(), 1u);
    // One declined item is enough for status 1, even though the other workbook was imported.
    EXPECT_EQ(endStatuses, QList<int>{1});
}

TEST_F(Form1CommandLineTest, RefusedWorkbooksAreReportedAndSkippedAndTheProgramEndsWithANonZeroStatus)
{
    const QString user = world.root() + "/user";
    QDir().mkpath(user + "/folder.xlsx");
    // The link points to itself, so it exists by name but can never be resolved to a file.
    QFile::link(user + "/loop.xlsx", user + "/loop.xlsx");
    const QString legacy = world.userWorkbook("Legacy.xls");
    const QString missing = user + "/Missing.xlsx";
    const QString broken = world.userWorkbook("Broken.xlsx");
    // The order has to match the command line below, because the message at index i is compared
    // with the problem of refused[i].
    const QString refused[] = {legacy, missing, user + "/folder.xlsx", user + "/loop.xlsx", broken};
    for (std::size_t i = 0; i < std::size(refused); ++i)
        test.dialogs.answer(platform::Answer::Ok);
    // A good workbook stands at either end of the refused ones, which shows that refusals neither
    // undo earlier work nor stop later items.
    make({world.userWorkbook("Costs.xlsm"), legacy, missing, user + "/folder.xlsx", user + "/loop.xlsx", broken,
          world.userWorkbook("Sales.xlsx")});

    ::testing::internal::CaptureStderr();
    form->Form_Load();
    const std::string standardError = ::testing::internal::GetCapturedStderr();

    // The count is asserted because the loop below indexes the shown dialogs by the position in
    // `refused`.
    ASSERT_EQ(test.dialogs.shown().size(), std::size(refused));
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        const QString& message = test.dialogs.shown()[i].text;
        EXPECT_EQ(message, workbookProblem(refused[i])) << refused[i].toStdString();
        EXPECT_NE(standardError.find(message.toStdString()), std::string::npos) << standardError;
    }
    EXPECT_EQ(world.imports(EncoderWorld::costs).size(), 1u);
    EXPECT_EQ(world.imports(EncoderWorld::sales).size(), 1u); // after the refused items: imported
    EXPECT_EQ(endStatuses, QList<int>{1});
    EXPECT_EQ(module.strHandOffFolder, ""); // the program ended before it would poll
}

TEST_F(Form1CommandLineTest, AFailedArchiveCopyStopsTheListAndEndsTheProgramOnceItsMessageIsAcknowledged)
{
    // A file where the form's archive folder belongs: no copy can be made in it.
    writeFile(world.paths().archiveFolder(EncoderWorld::sales), "in the way");
    const QString sales = world.userWorkbook("Sales.xlsx");
    test.dialogs.answer(platform::Answer::Ok);
    // Costs.xlsm is listed both before and after the failing item. One import of it means that the
    // list stopped, while two would mean that it went on as it does after a refused workbook.
    make({world.userWorkbook("Costs.xlsm"), sales, world.userWorkbook("Costs.xlsm")});

    ::testing::internal::CaptureStderr();
    form->Form_Load();
    const std::string standardError = ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(test.dialogs.shown().size(), 1u);
    const QString message = test.dialogs.shown()[0].text;
    // Only the beginning is fixed here, because the text after it gives the cause of the failure.
    EXPECT_TRUE(message.startsWith("The workbook \"" + sales + "\" could not be imported. ")) << message.toStdString();
    EXPECT_NE(standardError.find(message.toStdString()), std::string::npos) << standardError;
    EXPECT_EQ(world.imports(EncoderWorld::costs).size(), 1u); // the item after the failed one was not imported
    EXPECT_TRUE(world.imports(EncoderWorld::sales).empty());
    EXPECT_EQ(endStatuses, QList<int>{1});
    EXPECT_TRUE(form->ended());
}

TEST_F(Form1CommandLineTest, AnUnfinishedRegistrationStopsTheListAndTheProgramStays)
{
    // One answer is enough: the list stops at First.xlsx, so the question for Second.xlsx never
    // comes.
    test.dialogs.answer(platform::Answer::Yes);
    make({world.userWorkbook("Sales.xlsx", "First.xlsx"), world.userWorkbook("Sales.xlsx", "Second.xlsx"),
          world.userWorkbook("Sales.xlsx")});
    // The action is empty because the helper itself closes the registration window without Finish,
    // which is the case under test.
    whileRegistering([] {});

    form->Form_Load();

    EXPECT_EQ(shownTexts(), QStringList{registerQuestion});
    EXPECT_TRUE(endStatuses.isEmpty());
    EXPECT_FALSE(form->ended());
    // The failure is already recorded as status 1, although the program has not ended and the
    // window stays open.
    EXPECT_EQ(form->exitStatus(), 1);
    // The third workbook belongs to a registered form, so its absence shows that the whole rest of
    // the list was dropped.
    EXPECT_TRUE(world.imports(EncoderWorld::sales).empty());
    EXPECT_TRUE(child<QListWidget>("List1")->isVisible());
    EXPECT_EQ(module.strHandOffFolder, world.runtime() + "/TabularixFiles"); // start-up went on
}

} // namespace
} // namespace encoder
