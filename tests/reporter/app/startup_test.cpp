// The report program's start-up with scripted dialogs: the settings file, the data location on a
// first start, the report catalogue and its failure rule, the registered reports and the settings
// values, and the choice of another data location from the menu.
#include "reporter_support.h"

#include "reporter/core/DataLocationChoice.h"
#include "reporter/core/PWDEncrypt.h"
#include "reporter/core/iniEdit.h"
#include "tests/support/ChangedWhileChoosing.h"
#include "tests/support/FolderReplaced.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/WindowActions.h"

#include <QAction>
#include <QFileInfo>
#include <QSystemTrayIcon>

namespace reporter {
namespace {

using platform::Answer;
using testing::ReporterTest;

const QString specifyLocation = QStringLiteral(
    "Please specify database location which is made by Tabularix_Encoder, should be folder 'Tabularix_Data'.");
const QString notALibrary =
    QStringLiteral("Please specify folder 'Tabularix_Data' which must be made when you have run Tabularix_Encoder. "
                   "If you do not know where it is, ask to administrator.");
// The question names the folder it looked in.
QString catalogueLostIn(const QString& folder)
{
    return QStringLiteral("System database file is lost in specified data location. This might be caused by "
                          "changing data location from other PC's installation of Tabularix. Do you change your data "
                          "location setting now?\n\nThe program looked for it in \"%1\".")
        .arg(folder);
}
const QString findNewLocation = QStringLiteral("Please find new data location and run this program again.");

std::vector<std::pair<QString, std::int64_t>> listed(const Module1& module)
{
    std::vector<std::pair<QString, std::int64_t>> reports;
    for (const RegisteredReport& report : module.reports)
        reports.emplace_back(report.strFile, report.intID);
    return reports;
}

class StartupTest : public ReporterTest {};

TEST_F(StartupTest, AFirstStartWritesTheBlankSettingsFileAndSetsUpTheChosenLibrary)
{
    world.makeLibrary(world.library(), false);
    dialogs.answer(Answer::Ok);
    dialogs.answerFolder(world.library());

    start();

    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown().at(0).text, specifyLocation);
    EXPECT_EQ(dialogs.shown().at(0).icon, platform::Icon::Information);
    EXPECT_EQ(dialogs.shown().at(1).kind, platform::DialogKind::Folder);
    EXPECT_EQ(dialogs.shown().at(1).title, "Choose folder");
    EXPECT_EQ(endStatus, -1);
    EXPECT_EQ(fileBytes(world.settingsFile("TYRP.ini")), iniEdit::blankTemplate());
    EXPECT_EQ(fileMode(world.settingsFile("TYRP.ini")), 0600);
    EXPECT_EQ(fileMode(world.settings()), 0700);
    EXPECT_EQ(fileBytes(world.settingsFile("DataLocation.txt")), world.library().toUtf8() + "\r\n");
    EXPECT_EQ(module.strDataLocation, world.library());
    EXPECT_EQ(fileBytes(world.library() + "/report.mdb"), fileBytes(testing::blankReportCatalogue()));
    EXPECT_TRUE(QFileInfo(world.library() + "/Reports").isDir());
    EXPECT_TRUE(QFileInfo(world.library() + "/Report_Forms").isDir());
    EXPECT_TRUE(module.reports.empty());
    EXPECT_TRUE(module.schedules.entries.empty());
    EXPECT_FALSE(module.settings.blnUseRas);
    EXPECT_EQ(module.settings.strRasPassWord, "");
    EXPECT_EQ(module.settings.strSmtpServer, "");
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(module.blnInTray);
}

TEST_F(StartupTest, AFirstStartWithoutAUsableFolderEndsAndCopiesNothing)
{
    const struct {
        const char* name;
        QString chosen; // "" cancels the chooser
        QStringList shown;
    } cases[] = {
        {"cancelled chooser", "", {specifyLocation}},
        {"a folder that is no library", "data", {specifyLocation, notALibrary}},
    };
    for (const auto& c : cases) {
        testing::ReporterWorld own;
        ScriptedDialogsForTest scripted;
        Services ownServices{scripted, clock};
        Module1 ownModule;
        const QString chosen = c.chosen.isEmpty() ? QString() : own.root() + '/' + c.chosen;
        if (!chosen.isEmpty())
            QDir().mkpath(chosen);
        scripted.answer(Answer::Ok);
        scripted.answerFolder(chosen);
        if (!chosen.isEmpty())
            scripted.answer(Answer::Ok);
        int status = -1;
        Form1 window(ownModule, ownServices);
        window.setEndProgram([&status](int code) { status = code; });
        window.Form_Load();

        EXPECT_EQ(testing::messageTexts(scripted), c.shown) << c.name;
        EXPECT_EQ(status, 0) << c.name;
        EXPECT_FALSE(window.isVisible()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(own.settingsFile("DataLocation.txt"))) << c.name;
        if (!chosen.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(chosen + "/report.mdb")) << c.name;
            EXPECT_FALSE(QFileInfo::exists(chosen + "/Reports")) << c.name;
        }
    }
}

TEST_F(StartupTest, AMissingCatalogueAsksAndNoEndsTheProgram)
{
    world.makeLibrary(world.library(), false);
    world.writeDataLocation(world.library());
    dialogs.answer(Answer::No);
    dialogs.answer(Answer::Ok);

    start();

    EXPECT_EQ(shownTexts(), (QStringList{catalogueLostIn(world.library()), findNewLocation}));
    EXPECT_EQ(dialogs.shown().at(0).icon, platform::Icon::Exclamation);
    EXPECT_EQ(dialogs.shown().at(0).buttons, platform::Buttons::YesNo);
    EXPECT_EQ(dialogs.shown().at(1).icon, platform::Icon::None);
    EXPECT_EQ(endStatus, 0);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFileInfo::exists(world.library() + "/report.mdb"));
}

TEST_F(StartupTest, AMissingCatalogueYesAndACancelledChooserPutTheBlankOneInTheCurrentLibrary)
{
    world.makeLibrary(world.library(), false);
    world.writeDataLocation(world.library());
    dialogs.answer(Answer::Yes);
    dialogs.answerFolder("");

    start();

    EXPECT_EQ(endStatus, -1);
    EXPECT_EQ(fileBytes(world.library() + "/report.mdb"), fileBytes(testing::blankReportCatalogue()));
    EXPECT_TRUE(module.reports.empty());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(StartupTest, ADamagedCatalogueAsksOnceAndYesReadsTheNewLibrary)
{
    world.makeLibrary(world.library(), false);
    writeFile(world.library() + "/report.mdb", "this is not a database, it was damaged in a copy");
    world.writeDataLocation(world.library());
    world.makeLibrary(world.otherLibrary());
    const auto id = world.registerReport(world.otherLibrary(), "Sales.xlsx");
    dialogs.answer(Answer::Yes);
    dialogs.answerFolder(world.otherLibrary());

    start();

    EXPECT_EQ(shownTexts(), QStringList{catalogueLostIn(world.library())});
    EXPECT_EQ(module.strDataLocation, world.otherLibrary());
    EXPECT_EQ(listed(module), (std::vector<std::pair<QString, std::int64_t>>{{"Sales.xlsx", id}}));
    EXPECT_TRUE(QFileInfo(world.otherLibrary() + "/Reports").isDir());
    EXPECT_TRUE(form->isVisible());
    // The damaged catalogue is left as it was.
    EXPECT_EQ(fileBytes(world.library() + "/report.mdb"),
              QByteArray("this is not a database, it was damaged in a copy"));
}

TEST_F(StartupTest, ADamagedCatalogueThatStaysIsReportedWithoutASecondQuestion)
{
    world.makeLibrary(world.library(), false);
    writeFile(world.library() + "/report.mdb", "damaged");
    world.writeDataLocation(world.library());
    dialogs.answer(Answer::Yes);
    dialogs.answerFolder("");
    dialogs.answer(Answer::Ok);

    start();

    ASSERT_EQ(dialogs.shown().size(), 3u);
    EXPECT_EQ(dialogs.shown().at(0).text, catalogueLostIn(world.library()));
    EXPECT_TRUE(dialogs.shown().at(2).text.startsWith("Could not read the list of registered reports"))
        << dialogs.shown().at(2).text.toStdString();
    EXPECT_EQ(endStatus, -1);
    EXPECT_TRUE(module.reports.empty());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(StartupTest, TheRegisteredReportsAreListedByFileNameWithEveryRegistration)
{
    world.makeLibrary(world.library());
    world.writeDataLocation(world.library());
    const auto sales1 = world.registerReport(world.library(), "sales.xlsx");
    const auto costs = world.registerReport(world.library(), "Costs.xlsm");
    const auto sales2 = world.registerReport(world.library(), "Sales.xlsx");

    start();

    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_EQ(listed(module), (std::vector<std::pair<QString, std::int64_t>>{
                                  {"Costs.xlsm", costs}, {"sales.xlsx", sales1}, {"Sales.xlsx", sales2}}));
}

TEST_F(StartupTest, ALocationIsTakenWithoutItsTrailingSeparatorExceptTheRoot)
{
    const struct {
        QString stored;
        QString expected;
    } cases[] = {
        {"/srv/Tabularix_Data/", "/srv/Tabularix_Data"},
        {"/srv/Tabularix_Data", "/srv/Tabularix_Data"},
        {"/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startupLocation(c.stored), c.expected) << c.stored.toStdString();

    world.makeLibrary(world.library());
    world.writeDataLocation(world.library() + "/");
    start();
    EXPECT_EQ(module.strDataLocation, world.library());
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(StartupTest, SettingsValuesAreReadAsStored)
{
    const QString password = PWDEncrypt::EncodePassword("dial-in", 17);
    const struct {
        const char* name;
        QByteArray ras;
        QByteArray hideRet;
        bool useRas;
        QString rasPassWord;
        bool hidden;
    } cases[] = {
        {"dial-up on, shown", "True", "No", true, "dial-in", false},
        {"'true' in lower case leaves dial-up off", "true", "", false, "dial-in", false},
        {"'False' is off", "False", "", false, "dial-in", false},
        {"'Hide' starts hidden", "", "Hide", false, "dial-in", true},
        {"'hide' in lower case starts shown", "", "hide", false, "dial-in", false},
    };
    for (const auto& c : cases) {
        testing::ReporterWorld own;
        own.makeLibrary(own.library());
        own.writeDataLocation(own.library());
        own.writeSettingsFile("TYRP.ini", "[Hide]\r\nHideRet=" + c.hideRet +
                                              "\r\n[cpct]\r\nFreq=Every week\r\nTime=03:00\r\nDay=Mon\r\nDate=\r\n"
                                              "[smtp]\r\nSMTPServer=mail.example.org\r\nDomain=example.org\r\n"
                                              "From=reports@example.org\r\n[ras]\r\nRAS=" +
                                              c.ras + "\r\nRASEntry=office\r\nRASUserName=clerk\r\nRASPassWord=" +
                                              password.toUtf8() + "\r\n[backup]\r\nLocation=/srv/backup\r\n");
        ScriptedDialogsForTest scripted;
        Services ownServices{scripted, clock};
        Module1 ownModule;
        Form1 window(ownModule, ownServices);
        window.setTrayAvailable(true);
        window.setEndProgram([](int) { ADD_FAILURE() << "the program ended"; });
        window.Form_Load();

        EXPECT_EQ(ownModule.settings.blnUseRas, c.useRas) << c.name;
        EXPECT_EQ(ownModule.settings.strRasPassWord, c.rasPassWord) << c.name;
        EXPECT_EQ(ownModule.settings.strRasEntry, "office") << c.name;
        EXPECT_EQ(ownModule.settings.strRasUserName, "clerk") << c.name;
        EXPECT_EQ(ownModule.settings.strCpctFreq, "Every week") << c.name;
        EXPECT_EQ(ownModule.settings.strCpctDay, "Mon") << c.name;
        EXPECT_EQ(ownModule.settings.strSmtpFrom, "reports@example.org") << c.name;
        EXPECT_EQ(ownModule.settings.strBackupLocation, "/srv/backup") << c.name;
        EXPECT_EQ(window.isVisible(), !c.hidden) << c.name;
        EXPECT_EQ(ownModule.blnInTray, c.hidden) << c.name;
    }
}

TEST_F(StartupTest, AStoredPasswordNotOfTheEncodedFormGivesNoPassword)
{
    world.makeLibrary(world.library());
    world.writeDataLocation(world.library());
    world.writeSettingsFile("TYRP.ini", "[ras]\r\nRAS=True\r\nRASPassWord=plain-text\r\n");
    start();
    EXPECT_EQ(module.settings.strRasPassWord, "");
    EXPECT_TRUE(module.settings.blnUseRas);
}

TEST_F(StartupTest, AnExistingSettingsFileIsNeverReplaced)
{
    world.makeLibrary(world.library());
    world.writeDataLocation(world.library());
    world.writeSettingsFile("TYRP.ini", "[smtp]\r\nSMTPServer=mail.example.org\r\n");
    start();
    EXPECT_EQ(fileBytes(world.settingsFile("TYRP.ini")), QByteArray("[smtp]\r\nSMTPServer=mail.example.org\r\n"));
    EXPECT_EQ(module.settings.strSmtpServer, "mail.example.org");
}

TEST_F(StartupTest, AHiddenStartWithoutANotificationAreaStartsMinimised)
{
    world.makeLibrary(world.library());
    world.writeDataLocation(world.library());
    world.writeSettingsFile("TYRP.ini", "[Hide]\r\nHideRet=Hide\r\n");
    trayAvailable = false;
    dialogs.answer(Answer::Ok);
    start();
    runEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->isMinimized());
    EXPECT_FALSE(module.blnInTray);
    EXPECT_EQ(form->findChild<QSystemTrayIcon*>("TrayIcon"), nullptr);
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].text, Form1::minimisedWithoutTray);
}

TEST_F(StartupTest, TheScheduleListIsLoadedInFileOrder)
{
    world.makeLibrary(world.library());
    world.writeDataLocation(world.library());
    world.writeSettingsFile("ScheduledReports.txt", "A.xlsx,Everyday,,01:00,1,\r\nB.xlsx,Every week,Mon,02:00,2,"
                                                    "240101-010101M\r\nC.xlsx,Every month,15,03:00,3,\r\n");
    start();
    ASSERT_EQ(module.schedules.intSchCount(), 3);
    EXPECT_EQ(module.schedules.intSchGridRows(), 13);
    EXPECT_EQ(module.schedules.entries[1].strFileName, "B.xlsx");
    EXPECT_EQ(module.schedules.entries[1].strMailFile, "240101-010101M");
    EXPECT_EQ(module.schedules.entries[2].intID, 3);
}

// ---- The menu's choice of another data location

class DataLocationMenuTest : public ReporterTest {
protected:
    void SetUp() override
    {
        world.makeLibrary(world.library());
        world.writeDataLocation(world.library());
        world.registerReport(world.library(), "Old.xlsx");
        start();
        ASSERT_EQ(module.reports.size(), 1u);
    }
    void choose() { child<QAction>("MDataLoc")->trigger(); }
};

TEST_F(DataLocationMenuTest, AnotherLibraryIsStoredAndItsReportsAreRead)
{
    world.makeLibrary(world.otherLibrary());
    const auto id = world.registerReport(world.otherLibrary(), "New.xlsx");
    dialogs.answerFolder(world.otherLibrary() + "/");

    choose();

    EXPECT_EQ(module.strDataLocation, world.otherLibrary());
    EXPECT_EQ(fileBytes(world.settingsFile("DataLocation.txt")), world.otherLibrary().toUtf8() + "\r\n");
    EXPECT_EQ(listed(module), (std::vector<std::pair<QString, std::int64_t>>{{"New.xlsx", id}}));
    // The choice makes nothing in the new library.
    EXPECT_FALSE(QFileInfo::exists(world.otherLibrary() + "/Reports"));
}

TEST_F(DataLocationMenuTest, ALibraryWhosePathHoldsACommaIsFoundAgainAtTheNextStart)
{
    const QString location = world.root() + "/north, south/Tabularix_Data";
    world.makeLibrary(location);
    const auto id = world.registerReport(location, "New.xlsx");
    dialogs.answerFolder(location);
    choose();
    ASSERT_EQ(module.strDataLocation, location);

    Module1 next;
    ScriptedDialogsForTest nextDialogs;
    Services nextServices{nextDialogs, clock};
    Form1 window(next, nextServices);
    window.setEndProgram([](int) { ADD_FAILURE() << "the program ended"; });
    window.Form_Load();

    EXPECT_TRUE(nextDialogs.shown().empty());
    EXPECT_EQ(next.strDataLocation, location);
    EXPECT_EQ(listed(next), (std::vector<std::pair<QString, std::int64_t>>{{"New.xlsx", id}}));
}

// The program keeps to the settings folder it opened: a library chosen while that folder was put aside,
// and a copy put in its place, is stored in the folder opened, and the copy keeps the old one.
TEST_F(DataLocationMenuTest, ALibraryChosenWhileTheSettingsFolderIsReplacedIsStoredInTheFolderOpened)
{
    world.makeLibrary(world.otherLibrary());
    const QString aside = world.root() + "/settings aside";
    const QString copy = world.root() + "/settings copy";
    const struct {
        const char* name;
        QString copyAt; // the settings path itself, or beside it with a link there
    } cases[] = {
        {"the folder replaced by a link to a copy", copy},
        {"the folder moved aside and a copy put in its place", world.settings()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        world.writeDataLocation(world.library());
        module.strDataLocation = world.library();
        ScriptedDialogsForTest scripted;
        ChangedWhileChoosing choosing(scripted, [&] { replaceByACopy(world.settings(), aside, c.copyAt); });
        Services ownServices{choosing, clock};
        Form1 window(module, ownServices);
        window.setEndProgram([](int) { ADD_FAILURE() << "the program ended"; });
        scripted.answerFolder(world.otherLibrary());

        window.findChild<QAction*>("MDataLoc")->trigger();

        EXPECT_EQ(module.strDataLocation, world.otherLibrary());
        EXPECT_EQ(QString::fromUtf8(fileBytes(aside + "/DataLocation.txt")), world.otherLibrary() + "\r\n");
        EXPECT_EQ(QString::fromUtf8(fileBytes(c.copyAt + "/DataLocation.txt")), world.library() + "\r\n");
        removeReplaced(world.settings(), aside, c.copyAt);
    }
}

TEST_F(DataLocationMenuTest, NothingChangesForACancelTheSameFolderOrAFolderThatIsNoLibrary)
{
    const struct {
        const char* name;
        QString chosen;
        QStringList shown;
    } cases[] = {
        {"cancelled", "", {}},
        {"the same folder", world.library(), {}},
        {"no 'Tabularix_Data' in the path", world.root() + "/office", {notALibrary}},
        {"the name test is case-sensitive", world.root() + "/tabularix_data", {notALibrary}},
    };
    for (const auto& c : cases) {
        ScriptedDialogsForTest scripted;
        Services ownServices{scripted, clock};
        Form1 window(module, ownServices);
        window.setEndProgram([](int) { ADD_FAILURE() << "the program ended"; });
        scripted.answerFolder(c.chosen);
        if (!c.shown.isEmpty())
            scripted.answer(Answer::Ok);

        window.findChild<QAction*>("MDataLoc")->trigger();

        EXPECT_EQ(testing::messageTexts(scripted), c.shown) << c.name;
        EXPECT_EQ(module.strDataLocation, world.library()) << c.name;
        EXPECT_EQ(fileBytes(world.settingsFile("DataLocation.txt")), world.library().toUtf8() + "\r\n") << c.name;
        EXPECT_EQ(module.reports.size(), 1u) << c.name;
    }
}

} // namespace
} // namespace reporter
