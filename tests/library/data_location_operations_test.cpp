#include "library/DataLocationOperations.h"

#include "library_test_support.h"
#include "platform/os/Folders.h"
#include "tests/support/ChangedWhileChoosing.h"
#include "tests/support/EnvironmentOverride.h"
#include "tests/support/FolderReplaced.h"
#include "tests/support/ScriptedDialogsForTest.h"
#include "tests/support/UnprivilegedUser.h"

#include <QFileInfo>

#include <functional>
#include <optional>

#include <sys/stat.h>

#include <unistd.h>

using library::LocationOutcome;
using platform::Answer;
using platform::Buttons;
using platform::DialogKind;
using platform::Icon;

namespace {

const QString specifyLocation =
    "Please specify Data library location. If your PC is connected to network, it is recommended to choose "
    "network drive to store data to make accessible from any PC on network.";
const QString locationNeeded =
    "You need to specify data library location to go next step. If necessary, please make new folder by Windows "
    "Explorer before you proceed.";
const QString libraryNotFound =
    "Data library is not found in the location you specified. This may occur somebody move the location or "
    "delete data. Click Yes to make new data folder, or click No to locate new data location.";
// The question of a library without forms.mdb, naming the folder that was looked in.
QString libraryNotFoundIn(const QString& location)
{
    return libraryNotFound + "\n\nThe program looked for it in \"" + location + "\".";
}
// The question of a library that is there but cannot be read, with the cause, naming the folder.
QString libraryUnreadableIn(const QString& cause, const QString& location)
{
    return "Data library in the location you specified cannot be read: " + cause +
           ". Click Yes to locate new data location, or click No to keep this location until it can be read "
           "again.\n\nThe program looked for it in \"" +
           location + "\".";
}
const QString replaceQuestion =
    "New data location you specified already have system database. If you want to replace. click 'Yes'. This "
    "will delete all registered forms in new location, but move registered forms from old location to new "
    "location. Click No to keep new location's system database.";

class DataLocationOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path();
        settings = root + "/settings";
        ASSERT_TRUE(QDir().mkpath(settings));
    }

    library::DataLocationOperations operations()
    {
        return {dialogs, platform::fixedFolder(settings), resourceFolder()};
    }
    QByteArray locationFile() const { return fileBytes(settings + "/DataLocation.txt"); }
    static bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }

    QTemporaryDir m_dir;
    QString root;
    QString settings;
    ScriptedDialogsForTest dialogs;
};

} // namespace

TEST_F(DataLocationOperationsTest, BrowseFolderShowsTheChooserTitledChooseFolder)
{
    dialogs.answerFolder("/srv/data");
    EXPECT_EQ(operations().browseFolder(), "/srv/data");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, DialogKind::Folder);
    EXPECT_EQ(dialogs.shown()[0].title, "Choose folder");
}

TEST_F(DataLocationOperationsTest, FirstSetUpMakesTheLibraryWithABlankCatalogue)
{
    QDir().mkpath(root + "/chosen");
    dialogs.answerFolder(root + "/chosen/");
    QString location;

    const LocationOutcome outcome = operations().mDataLocClick(location);

    EXPECT_EQ(outcome.status, LocationOutcome::Status::Changed);
    EXPECT_EQ(location, root + "/chosen/Tabularix_Data");
    EXPECT_EQ(locationFile(), (location + "\r\n").toUtf8());
    EXPECT_TRUE(isFolder(location + "/ExcelData"));
    EXPECT_EQ(fileBytes(location + "/forms.mdb"), fileBytes(blankTemplate("forms.mdb")));
    EXPECT_EQ(dialogs.shown().size(), 1u) << "only the chooser";
}

TEST_F(DataLocationOperationsTest, FirstSetUpOnAnExistingLibraryAdoptsItsCatalogueUnchanged)
{
    const QString library = root + "/Tabularix_Data";
    writeFile(library + "/forms.mdb", "registered forms");
    dialogs.answerFolder(library);
    QString location;

    EXPECT_EQ(operations().mDataLocClick(location).status, LocationOutcome::Status::Changed);

    EXPECT_EQ(location, library);
    EXPECT_EQ(fileBytes(library + "/forms.mdb"), QByteArray("registered forms"));
    EXPECT_TRUE(isFolder(library + "/ExcelData"));
    EXPECT_EQ(locationFile(), (library + "\r\n").toUtf8());
}

namespace {

// An old library and a new one, both with a catalogue, for the replace question.
class ReplaceLibraryTest : public DataLocationOperationsTest {
protected:
    void SetUp() override
    {
        DataLocationOperationsTest::SetUp();
        oldLibrary = root + "/old/Tabularix_Data";
        newLibrary = root + "/new/Tabularix_Data";
        writeFile(oldLibrary + "/forms.mdb", "old catalogue");
        writeFile(oldLibrary + "/report.mdb", "old report catalogue");
        writeFile(oldLibrary + "/Database/Sales.xlsx.mdb", "old Sales imports");
        writeFile(newLibrary + "/forms.mdb", "new catalogue");
        writeFile(newLibrary + "/Database/Sales.xlsx.mdb", "new Sales imports");
        writeFile(newLibrary + "/Database/Stock.xlsx.mdb", "new Stock imports");
        writeFile(settings + "/DataLocation.txt", (oldLibrary + "\r\n").toUtf8());
    }

    QString oldLibrary;
    QString newLibrary;
};

} // namespace

TEST_F(ReplaceLibraryTest, YesMergesTheOldLibraryIntoTheNewAndKeepsTheOld)
{
    dialogs.answerFolder(root + "/new");
    dialogs.answer(Answer::Yes);
    QString location = oldLibrary;

    EXPECT_EQ(operations().mDataLocClick(location).status, LocationOutcome::Status::Changed);

    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].text, replaceQuestion);
    EXPECT_EQ(dialogs.shown()[1].icon, Icon::Exclamation);
    EXPECT_EQ(dialogs.shown()[1].buttons, Buttons::YesNoDefaultNo);
    EXPECT_EQ(dialogs.shown()[1].title, "");
    EXPECT_EQ(location, newLibrary);
    EXPECT_EQ(locationFile(), (newLibrary + "\r\n").toUtf8());
    EXPECT_EQ(fileBytes(newLibrary + "/forms.mdb"), QByteArray("old catalogue"));
    EXPECT_EQ(fileBytes(newLibrary + "/report.mdb"), QByteArray("old report catalogue"));
    EXPECT_EQ(fileBytes(newLibrary + "/Database/Sales.xlsx.mdb"), QByteArray("old Sales imports"));
    EXPECT_EQ(fileBytes(newLibrary + "/Database/Stock.xlsx.mdb"), QByteArray("new Stock imports"));
    EXPECT_EQ(fileBytes(oldLibrary + "/forms.mdb"), QByteArray("old catalogue"));
    EXPECT_EQ(fileBytes(oldLibrary + "/Database/Sales.xlsx.mdb"), QByteArray("old Sales imports"));
}

TEST_F(ReplaceLibraryTest, NoAdoptsTheNewLibraryAsItIs)
{
    dialogs.answerFolder(newLibrary);
    dialogs.answer(Answer::No);
    QString location = oldLibrary;

    EXPECT_EQ(operations().mDataLocClick(location).status, LocationOutcome::Status::Changed);

    EXPECT_EQ(location, newLibrary);
    EXPECT_EQ(locationFile(), (newLibrary + "\r\n").toUtf8());
    EXPECT_EQ(fileBytes(newLibrary + "/forms.mdb"), QByteArray("new catalogue"));
    EXPECT_EQ(fileBytes(newLibrary + "/Database/Sales.xlsx.mdb"), QByteArray("new Sales imports"));
    EXPECT_FALSE(QFileInfo::exists(newLibrary + "/report.mdb"));
}

TEST_F(ReplaceLibraryTest, TheSameFolderAFolderWithoutCatalogueOrACancelChangeNothing)
{
    QDir().mkpath(root + "/empty");
    ASSERT_EQ(::symlink(QFile::encodeName(root + "/old").constData(), QFile::encodeName(root + "/alias").constData()),
              0);
    const struct {
        const char* name;
        QString chosen;
        LocationOutcome::Status status;
    } cases[] = {
        {"the same folder", oldLibrary + "/", LocationOutcome::Status::Unchanged},
        {"the same folder through a link", root + "/alias/Tabularix_Data", LocationOutcome::Status::Unchanged},
        {"a folder without forms.mdb", root + "/empty", LocationOutcome::Status::Unchanged},
        {"a cancelled chooser", QString(), LocationOutcome::Status::Cancelled},
    };
    for (const auto& c : cases) {
        ScriptedDialogsForTest script;
        script.answerFolder(c.chosen);
        QString location = oldLibrary;

        const LocationOutcome outcome =
            library::DataLocationOperations(script, platform::fixedFolder(settings), resourceFolder())
                .mDataLocClick(location);

        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(location, oldLibrary) << c.name;
        EXPECT_EQ(locationFile(), (oldLibrary + "\r\n").toUtf8()) << c.name;
        EXPECT_EQ(script.shown().size(), 1u) << c.name << ": no message after the chooser";
    }
    EXPECT_FALSE(QFileInfo::exists(root + "/empty/Tabularix_Data"));
}

TEST_F(ReplaceLibraryTest, ALibraryInsideTheOldOneIsNotCopiedIntoItself)
{
    const QString inner = oldLibrary + "/inner";
    writeFile(inner + "/forms.mdb", "inner catalogue");
    dialogs.answerFolder(inner);
    dialogs.answer(Answer::Yes);
    dialogs.answer(Answer::Ok);
    QString location = oldLibrary;

    const LocationOutcome outcome = operations().mDataLocClick(location);

    EXPECT_EQ(outcome.status, LocationOutcome::Status::Failed);
    ASSERT_EQ(dialogs.shown().size(), 3u);
    EXPECT_EQ(dialogs.shown()[2].icon, Icon::Exclamation);
    EXPECT_TRUE(dialogs.shown()[2].text.contains(inner)) << dialogs.shown()[2].text.toStdString();
    EXPECT_EQ(location, oldLibrary);
    EXPECT_EQ(locationFile(), (oldLibrary + "\r\n").toUtf8());
    EXPECT_FALSE(QFileInfo::exists(inner + "/Database"));
}

TEST_F(DataLocationOperationsTest, MenuShowsAFailedWriteOfTheLocationFileAndSkipsTheRest)
{
    const QString missingSettings = root + "/no-such-folder";
    QDir().mkpath(root + "/chosen");
    dialogs.answerFolder(root + "/chosen");
    dialogs.answer(Answer::Ok);
    QString location;

    const LocationOutcome outcome =
        library::DataLocationOperations(dialogs, platform::fixedFolder(missingSettings), resourceFolder())
            .mDataLocClick(location);

    EXPECT_EQ(outcome.status, LocationOutcome::Status::Failed);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].icon, Icon::Exclamation);
    EXPECT_EQ(dialogs.shown()[1].buttons, Buttons::Ok);
    EXPECT_TRUE(dialogs.shown()[1].text.contains(missingSettings + "/DataLocation.txt"))
        << dialogs.shown()[1].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + "/chosen/Tabularix_Data"));
}

TEST_F(DataLocationOperationsTest, MenuShowsAFailedCopyOfTheBlankCatalogue)
{
    QDir().mkpath(root + "/chosen");
    dialogs.answerFolder(root + "/chosen");
    dialogs.answer(Answer::Ok);
    QString location;

    const LocationOutcome outcome =
        library::DataLocationOperations(dialogs, platform::fixedFolder(settings), root + "/no-resources")
            .mDataLocClick(location);

    EXPECT_EQ(outcome.status, LocationOutcome::Status::Failed);
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_TRUE(dialogs.shown()[1].text.contains("forms.mdb")) << dialogs.shown()[1].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(location + "/forms.mdb"));
}

TEST_F(DataLocationOperationsTest, LocateDataLibraryPointsAtAnyFolderAndMakesNothing)
{
    QDir().mkpath(root + "/somewhere");
    dialogs.answerFolder(root + "/somewhere");
    QString location = "/previous/Tabularix_Data";

    EXPECT_EQ(operations().locateDataLibrary(location).status, LocationOutcome::Status::Changed);

    EXPECT_EQ(location, root + "/somewhere/Tabularix_Data");
    EXPECT_EQ(locationFile(), (location + "\r\n").toUtf8());
    EXPECT_FALSE(QFileInfo::exists(location));
}

// The program keeps to the settings folder it opened: a location chosen while that folder was put
// aside, and a copy put in its place, is written into the folder opened, not into the copy.
TEST_F(DataLocationOperationsTest, ALocationChosenWhileTheSettingsFolderIsReplacedGoesIntoTheFolderOpened)
{
    const QString aside = root + "/settings aside";
    const QString copy = root + "/settings copy";
    const struct {
        const char* name;
        QString copyAt; // the settings path itself, or beside it with a link there
    } cases[] = {
        {"the folder replaced by a link to a copy", copy},
        {"the folder moved aside and a copy put in its place", settings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(settings + "/DataLocation.txt", "/old/Tabularix_Data\r\n");
        EnvironmentOverride environment;
        environment.set("TABULARIX_SETTINGS", settings);
        const platform::Folders folders("Tabularix_Encoder");
        ASSERT_EQ(folders.settings(), QDir(settings).canonicalPath()) << "opened at the start";
        ChangedWhileChoosing choosing(dialogs, [&] { replaceByACopy(settings, aside, c.copyAt); });
        QDir().mkpath(root + "/chosen");
        dialogs.answerFolder(root + "/chosen");
        QString location;

        const LocationOutcome outcome =
            library::DataLocationOperations(choosing, folders.settingsName(), resourceFolder()).mDataLocClick(location);

        EXPECT_EQ(outcome.status, LocationOutcome::Status::Changed);
        EXPECT_EQ(QString::fromUtf8(fileBytes(aside + "/DataLocation.txt")), root + "/chosen/Tabularix_Data\r\n");
        EXPECT_EQ(QString::fromUtf8(fileBytes(c.copyAt + "/DataLocation.txt")), "/old/Tabularix_Data\r\n");
        removeReplaced(settings, aside, c.copyAt);
        QDir().mkpath(settings);
    }
}

TEST_F(DataLocationOperationsTest, StartUpReadsAnExistingLocationFileWithoutAsking)
{
    writeFile(settings + "/DataLocation.txt", "/srv/Tabularix_Data\r\n");
    QString location;

    operations().checkLocationAtStartup(location);

    EXPECT_EQ(location, "/srv/Tabularix_Data");
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DataLocationOperationsTest, StartUpWithoutLocationFileAsksUntilAFolderIsChosen)
{
    QDir().mkpath(root + "/chosen");
    dialogs.answer(Answer::Ok);
    dialogs.answerFolder("");
    dialogs.answer(Answer::Ok);
    dialogs.answerFolder(root + "/chosen");
    QString location;

    EXPECT_EQ(operations().checkLocationAtStartup(location).status, LocationOutcome::Status::Changed);

    const auto& shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].text, specifyLocation);
    EXPECT_EQ(shown[0].icon, Icon::Information);
    EXPECT_EQ(shown[0].buttons, Buttons::Ok);
    EXPECT_EQ(shown[1].kind, DialogKind::Folder);
    EXPECT_EQ(shown[2].text, locationNeeded);
    EXPECT_EQ(shown[2].icon, Icon::Exclamation);
    EXPECT_EQ(shown[3].kind, DialogKind::Folder);
    EXPECT_EQ(location, root + "/chosen/Tabularix_Data");
    EXPECT_TRUE(QFileInfo::exists(location + "/forms.mdb"));
    EXPECT_EQ(locationFile(), (location + "\r\n").toUtf8());
}

// A settings folder that takes no DataLocation.txt (a full disk, here a folder that is not there):
// each start-up path says so, naming the file, before start-up goes on without the rest of the set-up.
TEST_F(DataLocationOperationsTest, StartUpShowsAFailedWriteOfTheLocationFileAndSkipsTheRest)
{
    const QString missingSettings = root + "/no-such-folder";
    QDir().mkpath(root + "/chosen");
    struct Case {
        const char* name;
        std::vector<Answer> answers; // the answers to the boxes before the chooser
        std::function<LocationOutcome(library::DataLocationOperations&, QString&)> step;
        QString location;
    };
    const Case cases[] = {
        {"the first location asked for",
         {Answer::Ok},
         [](auto& operations, QString& location) { return operations.checkLocationAtStartup(location); },
         ""},
        {"a new library made where the catalogue was missing",
         {Answer::Yes},
         [](auto& operations, QString& location) { return operations.checkCatalogueAtStartup(location); },
         root + "/gone/Tabularix_Data"},
        {"another library located where the catalogue was missing",
         {Answer::No},
         [](auto& operations, QString& location) { return operations.checkCatalogueAtStartup(location); },
         root + "/gone/Tabularix_Data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogsForTest dialogs;
        for (const Answer answer : c.answers)
            dialogs.answer(answer);
        dialogs.answerFolder(root + "/chosen");
        dialogs.answer(Answer::Ok);
        library::DataLocationOperations operations(dialogs, platform::fixedFolder(missingSettings), resourceFolder());
        QString location = c.location;

        const LocationOutcome outcome = c.step(operations, location);

        EXPECT_EQ(outcome.status, LocationOutcome::Status::Failed);
        ASSERT_FALSE(dialogs.shown().empty());
        const auto& told = dialogs.shown().back();
        EXPECT_TRUE(told.text.contains(missingSettings + "/DataLocation.txt")) << told.text.toStdString();
        EXPECT_EQ(told.icon, Icon::Exclamation);
        EXPECT_EQ(told.buttons, Buttons::Ok);
        EXPECT_TRUE(dialogs.allAnswered());
        EXPECT_FALSE(QFileInfo::exists(root + "/chosen/Tabularix_Data"));
    }
}

TEST_F(DataLocationOperationsTest, CatalogueCheckAsksNothingWhenTheLibraryHoldsForms)
{
    writeFile(root + "/Tabularix_Data/forms.mdb", "catalogue");
    QString location = root + "/Tabularix_Data";

    EXPECT_EQ(operations().checkCatalogueAtStartup(location).status, LocationOutcome::Status::Unchanged);

    EXPECT_EQ(location, root + "/Tabularix_Data");
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(DataLocationOperationsTest, CatalogueCheckYesMakesANewLibraryWhereChosen)
{
    QDir().mkpath(root + "/fresh");
    dialogs.answer(Answer::Yes);
    dialogs.answerFolder(root + "/fresh");
    QString location = root + "/gone/Tabularix_Data";

    EXPECT_EQ(operations().checkCatalogueAtStartup(location).status, LocationOutcome::Status::Changed);

    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(dialogs.shown()[0].text, libraryNotFoundIn(root + "/gone/Tabularix_Data"));
    EXPECT_EQ(dialogs.shown()[0].icon, Icon::Exclamation);
    EXPECT_EQ(dialogs.shown()[0].buttons, Buttons::YesNo);
    EXPECT_EQ(location, root + "/fresh/Tabularix_Data");
    EXPECT_EQ(fileBytes(location + "/forms.mdb"), fileBytes(blankTemplate("forms.mdb")));
    EXPECT_TRUE(QFileInfo(location + "/ExcelData").isDir());
    EXPECT_EQ(locationFile(), (location + "\r\n").toUtf8());
}

TEST_F(DataLocationOperationsTest, CatalogueCheckNoLocatesALibraryWithoutMakingOne)
{
    QDir().mkpath(root + "/elsewhere");
    dialogs.answer(Answer::No);
    dialogs.answerFolder(root + "/elsewhere");
    QString location = root + "/gone/Tabularix_Data";

    EXPECT_EQ(operations().checkCatalogueAtStartup(location).status, LocationOutcome::Status::Changed);

    EXPECT_EQ(location, root + "/elsewhere/Tabularix_Data");
    EXPECT_FALSE(QFileInfo::exists(location));
    EXPECT_EQ(locationFile(), (location + "\r\n").toUtf8());
}

TEST_F(DataLocationOperationsTest, CatalogueCheckFollowedByACancelledChooserLeavesNoLocation)
{
    for (const Answer answer : {Answer::Yes, Answer::No}) {
        writeFile(settings + "/DataLocation.txt", "/gone/Tabularix_Data\r\n");
        ScriptedDialogsForTest script;
        script.answer(answer);
        script.answerFolder("");
        QString location = "/gone/Tabularix_Data";

        const LocationOutcome outcome =
            library::DataLocationOperations(script, platform::fixedFolder(settings), resourceFolder())
                .checkCatalogueAtStartup(location);

        EXPECT_EQ(outcome.status, LocationOutcome::Status::Cancelled) << platform::toString(answer).toStdString();
        EXPECT_EQ(location, "") << platform::toString(answer).toStdString();
        EXPECT_EQ(locationFile(), QByteArray("/gone/Tabularix_Data\r\n")) << platform::toString(answer).toStdString();
    }
}

TEST_F(DataLocationOperationsTest, CatalogueCheckNamesTheFolderItLookedIn)
{
    // The location as start-up holds it, read from DataLocation.txt: a relative one is taken from the
    // current folder, and a blank at its end is part of the folder's name.
    const struct {
        const char* name;
        QByteArray stored;
        QString lookedIn;
    } cases[] = {
        {"a relative location", "lost/Tabularix_Data\r\n", QDir::currentPath() + "/lost/Tabularix_Data"},
        {"a blank at the end", "/srv/Tabularix_Data \r\n", "/srv/Tabularix_Data "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(settings + "/DataLocation.txt", c.stored);
        ScriptedDialogsForTest script;
        script.answer(Answer::No);
        script.answerFolder("");
        library::DataLocationOperations operations(script, platform::fixedFolder(settings), resourceFolder());
        QString location;
        operations.checkLocationAtStartup(location);
        operations.checkCatalogueAtStartup(location);
        ASSERT_FALSE(script.shown().empty());
        EXPECT_EQ(script.shown()[0].text, libraryNotFoundIn(c.lookedIn));
    }
}

TEST_F(DataLocationOperationsTest, CatalogueCheckAsksWhenNoLocationIsKnown)
{
    dialogs.answer(Answer::No);
    dialogs.answerFolder("");
    QString location;

    operations().checkCatalogueAtStartup(location);

    ASSERT_FALSE(dialogs.shown().empty());
    EXPECT_EQ(dialogs.shown()[0].text, libraryNotFound);
    EXPECT_TRUE(dialogs.allAnswered());
}

TEST_F(DataLocationOperationsTest, CatalogueCheckOfALibraryThatCannotBeReadSaysWhyAndOffersNoNewOne)
{
    const QString location = root + "/Shared/Tabularix_Data";
    const struct {
        const char* name;
        std::function<void()> make;
        QString cause;
        bool unreadable; // needs a user who cannot read a folder without permissions
    } cases[] = {
        {"a library folder that cannot be read",
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(location).constData(), 0), 0); }, "Permission denied", true},
        {"a library folder whose names can be read but that cannot be entered",
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(location).constData(), 0444), 0); }, "Permission denied", true},
        {"a folder on the way that cannot be entered",
         [&] { ASSERT_EQ(::chmod(QFile::encodeName(root + "/Shared").constData(), 0600), 0); }, "Permission denied",
         true},
        {"a location that is a loop of links",
         [&] {
             QDir(root + "/Shared").removeRecursively();
             ASSERT_TRUE(QFile::link(root + "/Loop", root + "/Shared"));
             ASSERT_TRUE(QFile::link(root + "/Shared", root + "/Loop"));
         },
         "Too many levels of symbolic links", false},
    };
    RowsAsTheirUser rows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(root + "/Loop");
        QFile::remove(root + "/Shared");
        writeFile(location + "/forms.mdb", "catalogue");
        writeFile(location + "/Database/Sales.xlsx.mdb", "datafile");
        writeFile(settings + "/DataLocation.txt", (location + "\r\n").toUtf8());
        c.make();
        // Whichever answer: No keeps the location, and a cancelled chooser after Yes keeps it too.
        const std::function<QString()> check = [&] {
            QStringList seen;
            for (const Answer answer : {Answer::No, Answer::Yes}) {
                ScriptedDialogsForTest script;
                script.answer(answer);
                if (answer == Answer::Yes)
                    script.answerFolder("");
                QString kept = location;
                const LocationOutcome outcome =
                    library::DataLocationOperations(script, platform::fixedFolder(settings), resourceFolder())
                        .checkCatalogueAtStartup(kept);
                for (const platform::ShownDialog& shown : script.shown()) {
                    if (shown.kind != DialogKind::Message)
                        seen << "[" + shown.title + "]";
                    else if (shown.icon != Icon::Exclamation || shown.buttons != Buttons::YesNo)
                        seen << "(not an exclamation with Yes and No) " + shown.text;
                    else
                        seen << shown.text;
                }
                seen << QString("status %1, location %2").arg(static_cast<int>(outcome.status)).arg(kept);
            }
            return seen.join("\n");
        };
        const std::optional<QString> seen = rows.run(c.unreadable, root, check);
        reopenFolders(root);
        if (!seen) {
            continue;
        }
        const QString question = libraryUnreadableIn(c.cause, location);
        EXPECT_EQ(*seen, QStringList({question,
                                      QString("status %1, location %2")
                                          .arg(static_cast<int>(LocationOutcome::Status::Unchanged))
                                          .arg(location),
                                      question, "[Choose folder]",
                                      QString("status %1, location %2")
                                          .arg(static_cast<int>(LocationOutcome::Status::Cancelled))
                                          .arg(location)})
                             .join("\n"));
        EXPECT_EQ(locationFile(), (location + "\r\n").toUtf8());
        if (QFileInfo(location).isDir()) {
            EXPECT_EQ(fileBytes(location + "/forms.mdb"), "catalogue");
            EXPECT_EQ(fileBytes(location + "/Database/Sales.xlsx.mdb"), "datafile");
        }
        QDir(root + "/Shared").removeRecursively();
    }
    if (rows.untried())
        GTEST_SKIP() << RowsAsTheirUser::untriedReason;
}

TEST_F(DataLocationOperationsTest, CatalogueCheckOfALibraryThatCannotBeReadLocatesAnotherOnYes)
{
    ASSERT_TRUE(QFile::link(root + "/Loop", root + "/Tabularix_Data"));
    ASSERT_TRUE(QFile::link(root + "/Tabularix_Data", root + "/Loop"));
    QDir().mkpath(root + "/elsewhere");
    dialogs.answer(Answer::Yes);
    dialogs.answerFolder(root + "/elsewhere");
    QString location = root + "/Tabularix_Data";

    EXPECT_EQ(operations().checkCatalogueAtStartup(location).status, LocationOutcome::Status::Changed);

    EXPECT_EQ(dialogs.shown()[0].text,
              libraryUnreadableIn("Too many levels of symbolic links", root + "/Tabularix_Data"));
    EXPECT_EQ(location, root + "/elsewhere/Tabularix_Data");
    EXPECT_FALSE(QFileInfo::exists(location)) << "nothing is made where the user points";
    EXPECT_EQ(locationFile(), (location + "\r\n").toUtf8());
    EXPECT_TRUE(dialogs.allAnswered());
}
