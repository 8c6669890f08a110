// The files of the report program's settings folder and its data location file: on a disk that takes
// no more bytes, made read-only, reached through a link, or in a settings folder removed meanwhile.
// A write that fails names its file and the reason, and the file keeps what it held.
#include "library/DataLocationFile.h"
#include "reporter/automation/EmailOptionFile.h"
#include "reporter/automation/ExaminedMinute.h"
#include "reporter/automation/ScheduleList.h"
#include "reporter/core/iniEdit.h"

#include "tests/support/EnvironmentOverride.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScheduleEntries.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace reporter {
namespace {

// What the write tells: a thrown error's message, or the text it returned; "" when it says nothing.
QString toldBy(const std::function<QString()>& write)
{
    try {
        return write();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// A writer of a file in the settings folder, with what the file held before and what a failed write
// tells (%1: the file, %2: the reason).
struct Writer {
    const char* name;
    const char* file;
    QByteArray held;
    std::function<QString(const QString& folder)> write;
    QString told;
};

const std::vector<Writer>& writers()
{
    static const std::vector<Writer> all = {
        {"the schedule list", "ScheduledReports.txt", "A.xlsx,Everyday,,01:00,1,\r\nB.xlsx,Everyday,,02:00,2,\r\n",
         [](const QString& folder) {
             ScheduleList(folder).write({schedule("A.xlsx", "Everyday", "", "01:00", 1, ""),
                                         schedule("B.xlsx", "Everyday", "", "02:00", 2, ""),
                                         schedule("C.xlsx", "Everyday", "", "03:00", 3, "")});
             return QString();
         },
         "Cannot write the schedule list %1: %2"},
        {"an email option file", "M240304-080000", "Old\r\nold@example.org\r\n\r\nBody\r\n",
         [](const QString& folder) {
             EmailOptionFile(folder, "M240304-080000").write({"New", "new@example.org", "", "Body", false});
             return QString();
         },
         "Cannot write the email option file %1: %2"},
        {"a key of the settings file", "TYRP.ini", "[smtp]\r\nSMTPServer=mail.example.org\r\n",
         [](const QString& folder) {
             const iniEdit ini(folder);
             QString failure;
             return ini.WriteIni("smtp", "SMTPServer", "other.example.org", &failure)
                        ? QString()
                        : ini.unwritten(failure, "the mail settings hold until the program ends");
         },
         "The settings file %1 cannot be written (%2); the mail settings hold until the program ends."},
        {"the blank settings file", "TYRP.ini", "[smtp]\r\nSMTPServer=mail.example.org\r\n",
         [](const QString& folder) {
             iniEdit(folder).CreateIniTemplate();
             return QString();
         },
         "Cannot write the settings file %1: %2"},
        {"the data location file", "DataLocation.txt", "/srv/Tabularix_Data\r\n",
         [](const QString& folder) {
             library::DataLocationFile(folder).write("/home/user/Tabularix_Data");
             return QString();
         },
         "Cannot write the data location file %1: %2"},
        {"the kept minute", "ExaminedMinute.txt", "2024/03/04 08:00\n",
         [](const QString& folder) {
             return ExaminedMinuteFile(platform::fixedFolder(folder)).keep(KeptMinute{1, QStringList{"a"}, 0});
         },
         "The scheduler cannot keep what a restart needs in %1: %2. A start within a minute whose jobs ran would run "
         "them again"},
    };
    return all;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A write that cannot be made, on a disk that takes no more bytes or to a file the user made read-only
// (which root, whom the system lets write it, refuses too), is told as failed, naming the file and why,
// and the file stays as it was.
TEST(SettingsFiles, AWriteThatCannotBeMadeNamesTheFileAndTheReasonAndLeavesTheFileWhole)
{
    const struct {
        const char* name;
        bool readOnly; // else the disk is full
        QString reason;
    } conditions[] = {
        {"a full disk", false, "File too large"},
        {"a file made read-only", true, "it is read-only"},
    };
    for (const auto& condition : conditions) {
        for (const Writer& c : writers()) {
            SCOPED_TRACE(std::string(c.name) + " on " + condition.name);
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const QString file = folder.filePath(c.file);
            writeFile(file, c.held);
            if (condition.readOnly) {
                ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
            }
            const int mode = fileMode(file);
            QString told;
            {
                std::optional<FileSizeLimit> full;
                if (!condition.readOnly)
                    full.emplace(0);
                told = toldBy([&] { return c.write(folder.path()); });
            }
            EXPECT_EQ(told, c.told.arg(file, condition.reason));
            EXPECT_EQ(fileBytes(file), c.held);
            EXPECT_EQ(fileMode(file), mode);
            EXPECT_EQ(entriesOf(folder.path()), QStringList{c.file});
        }
    }
}

// A settings file that is a link to a file not made yet: the write makes that file and the link stays.
TEST(SettingsFiles, AWriteThroughALinkToAMissingFileMakesTheFileAndKeepsTheLink)
{
    for (const Writer& c : writers()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(root.filePath("settings")));
        ASSERT_TRUE(QDir().mkpath(root.filePath("kept")));
        const QString link = root.filePath("settings/") + c.file;
        const QString leadsTo = QStringLiteral("../kept/") + c.file;
        ASSERT_EQ(::symlink(QFile::encodeName(leadsTo).constData(), QFile::encodeName(link).constData()), 0);

        EXPECT_EQ(toldBy([&] { return c.write(root.filePath("settings")); }), "");

        EXPECT_EQ(QFile::symLinkTarget(link), root.filePath("kept/") + c.file);
        EXPECT_FALSE(fileBytes(root.filePath("kept/") + c.file).isEmpty());
        EXPECT_EQ(entriesOf(root.filePath("settings")), QStringList{c.file});
        EXPECT_EQ(entriesOf(root.filePath("kept")), QStringList{c.file});
    }
}

// The program works in the settings folder it opened. Once that folder is removed, it is reached only
// through the descriptor the program holds, but a failed write names it by the path it had.
TEST(SettingsFiles, AWriteIntoARemovedSettingsFolderNamesTheFolderByItsPathAndSaysItIsGone)
{
    for (const Writer& c : writers()) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString settings = QDir(root.path()).canonicalPath() + "/settings";
        EnvironmentOverride environment;
        environment.set("TABULARIX_SETTINGS", settings);
        const platform::Folders folders("Tabularix_Reporter");
        ASSERT_EQ(folders.settings(), settings);
        ASSERT_TRUE(QDir(settings).removeRecursively());

        EXPECT_EQ(toldBy([&] { return c.write(folders.settings()); }),
                  c.told.arg(settings + '/' + c.file, "the folder " + settings + " is gone"));
        EXPECT_EQ(entriesOf(root.path()), QStringList{});
    }
}

} // namespace
} // namespace reporter
