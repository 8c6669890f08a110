// The first start of the import program: the marker, the desktop entry, the transient catalogue copy
// and the add-in installer, each against folders of its own and a stand-in spreadsheet program.
#include "importer/core/FirstRun.h"
#include "platform/os/Clock.h"
#include "tests/importer/core/importer_support.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

namespace encoder {
namespace {

QString readAll(const QString& file)
{
    return QString::fromUtf8(fileBytes(file));
}

const QString installingText =
    QStringLiteral("Since this is the first time to open Tabularix Encoder, this will install Tabularix AddIn to your "
                   "Microsoft Excel. When Excel asks to Enable Macro, please accept. Please close Excel after you will "
                   "place new command button to the tool bar.");

// A user's folders in one temporary folder: resources holding the blank catalogue, the desktop
// entry template and the add-in installer; an empty settings folder; a home with a desktop; a
// private runtime folder. The spreadsheet program is a script that records how it was started.
class FirstRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        const QDir root(m_root.path());
        for (const char* folder : {"resources", "settings", "home/Desktop", "config", "runtime", "bin"})
            ASSERT_TRUE(root.mkpath(folder));
        testing::makePrivateFolder(path("runtime"));
        m_environment.set("TABULARIX_RESOURCES", path("resources"));
        m_environment.set("TABULARIX_SETTINGS", path("settings"));
        m_environment.set("HOME", path("home"));
        m_environment.set("XDG_CONFIG_HOME", path("config"));
        m_environment.set("XDG_RUNTIME_DIR", path("runtime"));

        ASSERT_TRUE(QFile::copy(TABULARIX_RESOURCE_DIR "/forms.mdb", path("resources/forms.mdb")));
        ASSERT_TRUE(QFile::copy(TABULARIX_SOURCE_DIR "/resources/Tabularix_Encoder.desktop.in",
                                path("resources/Tabularix_Encoder.desktop.in")));
        writeFile(path("resources/TabularixAddIn_Setup.xls"), "installer");

        // Sleeps a little before it ends, so that a caller that did not wait would miss "ended".
        writeFile(standIn(), QStringLiteral("#!/bin/sh\n"
                                            "printf '%s\\n' \"$@\" > '%1/arguments'\n"
                                            "[ -f '%2' ] && echo present > '%1/transient-seen'\n"
                                            "sleep 0.3\n"
                                            "echo > '%1/ended'\n")
                                 .arg(m_root.path(), path("runtime/forms.mdb"))
                                 .toUtf8());
        QFile::setPermissions(standIn(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        m_firstRun.setProgramPath(path("bin/Tabularix_Encoder"));
        m_firstRun.setSpreadsheetProgram(standIn(), {"--calc"});
    }

    QString path(const QString& relative) const { return QDir(m_root.path()).filePath(relative); }
    QString standIn() const { return path("bin/calc-standin"); }
    QString marker() const { return path("settings/AddIn"); }
    QString desktopEntry() const { return path("home/Desktop/Tabularix_Encoder.desktop"); }
    QStringList standInArguments() const { return readAll(path("arguments")).split('\n', Qt::SkipEmptyParts); }

    QTemporaryDir m_root;
    testing::EnvironmentOverride m_environment;
    ScriptedDialogsForTest m_dialogs;
    platform::FixedClock m_clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0))};
    Services m_services{m_dialogs, m_clock};
    FirstRun m_firstRun{m_services};
};

TEST_F(FirstRunTest, IsNeededUntilTheMarkerExists)
{
    EXPECT_TRUE(m_firstRun.needed());
    writeFile(marker(), {});
    EXPECT_FALSE(m_firstRun.needed());
}

TEST_F(FirstRunTest, WritesTheMarkerSoTheNextStartSkipsTheSetUp)
{
    m_dialogs.answer(platform::Answer::Ok);
    m_firstRun.run();
    EXPECT_TRUE(QFileInfo::exists(marker()));
    EXPECT_EQ(readAll(marker()), "");
    EXPECT_FALSE(m_firstRun.needed());
}

TEST_F(FirstRunTest, StartsTheSpreadsheetProgramOnTheInstallerAndWaitsUntilItEnds)
{
    m_dialogs.answer(platform::Answer::Ok);
    m_firstRun.run();

    ASSERT_EQ(m_dialogs.shown().size(), 1u);
    EXPECT_EQ(m_dialogs.shown()[0].text, installingText);
    EXPECT_EQ(m_dialogs.shown()[0].icon, platform::Icon::Information);
    EXPECT_EQ(m_dialogs.shown()[0].buttons, platform::Buttons::Ok);
    EXPECT_EQ(standInArguments(), (QStringList{"--calc", path("resources/TabularixAddIn_Setup.xls")}));
    EXPECT_TRUE(QFileInfo::exists(path("ended")));
}

TEST_F(FirstRunTest, LetsWindowEventsRunWhileTheSpreadsheetProgramIsOpen)
{
    // Counts only the events that run after the stand-in started and before it ended, so that a
    // blocking wait followed by one pass of the event loop does not pass.
    int ticksWhileOpen = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (QFileInfo::exists(path("arguments")) && !QFileInfo::exists(path("ended")))
            ++ticksWhileOpen;
    });
    timer.start();
    m_dialogs.answer(platform::Answer::Ok);
    m_firstRun.run();
    EXPECT_GT(ticksWhileOpen, 0);
    EXPECT_TRUE(QFileInfo::exists(path("ended")));
}

TEST_F(FirstRunTest, TransientCatalogueExistsDuringTheInstallationUntilStartUpRemovesIt)
{
    m_dialogs.answer(platform::Answer::Ok);
    m_firstRun.run();

    EXPECT_EQ(m_firstRun.transientCataloguePath(), path("runtime/forms.mdb"));
    EXPECT_EQ(readAll(path("transient-seen")), "present\n");
    EXPECT_EQ(readAll(path("runtime/forms.mdb")), readAll(path("resources/forms.mdb")));

    m_firstRun.removeTransientCatalogue();
    EXPECT_FALSE(QFileInfo::exists(path("runtime/forms.mdb")));
    m_firstRun.removeTransientCatalogue(); // every start removes it, also when there is none
    EXPECT_FALSE(QFileInfo::exists(path("runtime/forms.mdb")));
}

TEST_F(FirstRunTest, DesktopEntryStartsTheProgramWithTheFilesDroppedOnIt)
{
    m_dialogs.answer(platform::Answer::Ok);
    m_firstRun.run();

    const QStringList lines = readAll(desktopEntry()).split('\n');
    EXPECT_EQ(lines.value(0), "[Desktop Entry]");
    EXPECT_TRUE(lines.contains("Type=Application"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=\"%1\" %F").arg(path("bin/Tabularix_Encoder"))));
    EXPECT_TRUE(lines.contains(QStringLiteral("Path=%1").arg(path("bin"))));
    EXPECT_TRUE(QFileInfo(desktopEntry()).isExecutable());
}

TEST_F(FirstRunTest, DesktopEntryReplacesAnOldEntryOfTheSameName)
{
    writeFile(desktopEntry(), "[Desktop Entry]\nType=Application\nExec=/old/Tabularix_Encoder\n");
    m_dialogs.answer(platform::Answer::Ok);
    m_firstRun.run();

    const QString entry = readAll(desktopEntry());
    EXPECT_FALSE(entry.contains("/old/"));
    EXPECT_TRUE(entry.contains(path("bin/Tabularix_Encoder")));
}

// Standard error led into a pipe while it lives, which takes bytes whatever limit the files have.
class StandardErrorPipe {
public:
    StandardErrorPipe()
    {
        EXPECT_EQ(::pipe2(m_pipe, O_CLOEXEC), 0);
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        ::dup2(m_pipe[1], STDERR_FILENO);
        ::close(m_pipe[1]);
    }
    StandardErrorPipe(const StandardErrorPipe&) = delete;
    StandardErrorPipe& operator=(const StandardErrorPipe&) = delete;
    ~StandardErrorPipe() { ::close(m_pipe[0]); }

    // Gives standard error back and returns what was written to it.
    std::string take()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        std::string text;
        char block[4096];
        for (ssize_t got = 0; (got = ::read(m_pipe[0], block, sizeof block)) > 0;)
            text.append(block, static_cast<std::size_t>(got));
        return text;
    }

private:
    int m_pipe[2] = {-1, -1};
    int m_saved = -1;
};

// On a disk that takes no more bytes the old entry stays as it was, and standard error says why.
TEST_F(FirstRunTest, DesktopEntryThatTheDiskCannotTakeLeavesTheOldEntryAndSaysWhy)
{
    const QByteArray old = "[Desktop Entry]\nType=Application\nExec=/old/Tabularix_Encoder\n";
    writeFile(desktopEntry(), old);
    m_dialogs.answer(platform::Answer::Ok);
    StandardErrorPipe standardError;
    {
        const FileSizeLimit full(0);
        m_firstRun.run();
    }
    const std::string diagnostics = standardError.take();

    EXPECT_EQ(fileBytes(desktopEntry()), old);
    EXPECT_NE(diagnostics.find("First start: the desktop entry skipped: Cannot write the desktop entry " +
                               desktopEntry().toStdString() + ": File too large\n"),
              std::string::npos)
        << diagnostics;
    EXPECT_EQ(QDir(path("home/Desktop")).entryList(QDir::Files | QDir::Hidden), QStringList{"Tabularix_Encoder.desktop"});
}

TEST_F(FirstRunTest, DesktopEntryQuotesAProgramPathThatHoldsSpecialCharacters)
{
    struct Case {
        QString program;
        QString exec;
        QString folder;
    };
    const std::vector<Case> cases = {
        {"/opt/My Apps/Tabularix_Encoder", R"(Exec="/opt/My Apps/Tabularix_Encoder" %F)", "Path=/opt/My Apps"},
        // Quoting escapes '"', '$' and '\'; the entry's string form then doubles every '\', and
        // '%' is doubled so that it is not a field code.
        {R"(/opt/"q"/$HOME/a\b%u/Tabularix_Encoder)", R"(Exec="/opt/\\"q\\"/\\$HOME/a\\\\b%%u/Tabularix_Encoder" %F)",
         R"(Path=/opt/"q"/$HOME/a\\b%u)"},
        // The root folder gives no doubled separator.
        {"/Tabularix_Encoder", R"(Exec="/Tabularix_Encoder" %F)", "Path=/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.toStdString());
        m_firstRun.setProgramPath(c.program);
        m_firstRun.createDesktopShortcut();
        const QStringList lines = readAll(desktopEntry()).split('\n');
        EXPECT_TRUE(lines.contains(c.exec)) << readAll(desktopEntry()).toStdString();
        EXPECT_TRUE(lines.contains(c.folder)) << readAll(desktopEntry()).toStdString();
    }
}

TEST_F(FirstRunTest, DesktopEntryIsRefusedForAProgramPathWithALineBreak)
{
    // Written as it stands, the line break would add a key of its own to the entry.
    m_firstRun.setProgramPath("/opt/x\nExec=/tmp/other/Tabularix_Encoder");
    EXPECT_THROW(m_firstRun.createDesktopShortcut(), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(desktopEntry()));
}

TEST_F(FirstRunTest, MissingDesktopFolderIsNotMadeAndTheRestOfTheSetUpRuns)
{
    ASSERT_TRUE(QDir(path("home/Desktop")).removeRecursively());
    m_dialogs.answer(platform::Answer::Ok);
    m_firstRun.run();

    EXPECT_FALSE(QFileInfo::exists(path("home/Desktop")));
    EXPECT_TRUE(QFileInfo::exists(path("ended")));
    EXPECT_TRUE(QFileInfo::exists(marker()));
}

TEST_F(FirstRunTest, MissingInstallerWorkbookSkipsTheInstallationButWritesTheMarker)
{
    ASSERT_TRUE(QFile::remove(path("resources/TabularixAddIn_Setup.xls")));
    m_firstRun.run();

    EXPECT_TRUE(m_dialogs.shown().empty());
    EXPECT_FALSE(QFileInfo::exists(path("arguments")));
    EXPECT_TRUE(QFileInfo::exists(desktopEntry()));
    EXPECT_TRUE(QFileInfo::exists(marker()));
}

TEST_F(FirstRunTest, MissingCatalogueTemplateSkipsOnlyTheTransientCopy)
{
    ASSERT_TRUE(QFile::remove(path("resources/forms.mdb")));
    m_dialogs.answer(platform::Answer::Ok);
    m_firstRun.run();

    EXPECT_FALSE(QFileInfo::exists(path("runtime/forms.mdb")));
    EXPECT_TRUE(QFileInfo::exists(desktopEntry()));
    EXPECT_TRUE(QFileInfo::exists(path("ended")));
    EXPECT_TRUE(QFileInfo::exists(marker()));
}

TEST_F(FirstRunTest, MissingDesktopEntryTemplateSkipsOnlyTheDesktopEntry)
{
    ASSERT_TRUE(QFile::remove(path("resources/Tabularix_Encoder.desktop.in")));
    m_dialogs.answer(platform::Answer::Ok);
    m_firstRun.run();

    EXPECT_FALSE(QFileInfo::exists(desktopEntry()));
    EXPECT_TRUE(QFileInfo::exists(path("ended")));
    EXPECT_TRUE(QFileInfo::exists(marker()));
}

TEST_F(FirstRunTest, SpreadsheetProgramNotFoundIsAskedForAndAnyAnswerWritesTheMarker)
{
    struct Case {
        const char* name;
        bool chooseStandIn;
        QStringList expectedArguments;
    };
    const std::vector<Case> cases = {
        {"chosen", true, {path("resources/TabularixAddIn_Setup.xls")}},
        {"cancelled", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(marker());
        QFile::remove(path("arguments"));
        ScriptedDialogsForTest dialogs;
        Services services{dialogs, m_clock};
        FirstRun firstRun(services);
        firstRun.setProgramPath(path("bin/Tabularix_Encoder"));
        firstRun.setSpreadsheetProgram("no-such-spreadsheet-program", {"--calc"});
        dialogs.answer(platform::Answer::Ok);
        dialogs.answer(platform::Answer::Ok);
        dialogs.answerFile(c.chooseStandIn ? standIn() : QString());

        firstRun.installExcelAddIn();

        ASSERT_EQ(dialogs.shown().size(), 3u);
        EXPECT_EQ(dialogs.shown()[1].text, "Please specify Microsoft Excel installed folder");
        EXPECT_EQ(dialogs.shown()[1].icon, platform::Icon::Information);
        EXPECT_EQ(dialogs.shown()[2].kind, platform::DialogKind::File);
        EXPECT_EQ(standInArguments(), c.expectedArguments);
        EXPECT_TRUE(QFileInfo::exists(marker()));
    }
}

} // namespace
} // namespace encoder

// One application object for the whole run, made before the tests and gone before the program's
// static objects are: the wait for the spreadsheet program runs an event loop.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
