// The files of the report program's settings folder on a disk that takes no more bytes: each write
// fails naming its file and the system's reason, and the file keeps what it held.
#include "library/DataLocationFile.h"
#include "reporter/automation/EmailOptionFile.h"
#include "reporter/automation/ExaminedMinute.h"
#include "reporter/automation/ScheduleList.h"
#include "reporter/core/iniEdit.h"

#include "tests/support/FileContents.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScheduleEntries.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exception>
#include <functional>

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

TEST(SettingsFiles, AWriteOnAFullDiskNamesTheFileAndTheReasonAndLeavesTheFileWhole)
{
    struct Case {
        const char* name;
        const char* file;
        QByteArray held;
        std::function<QString(const QString& folder)> write;
        QString told; // %1: the file
    };
    const Case cases[] = {
        {"the schedule list", "ScheduledReports.txt", "A.xlsx,Everyday,,01:00,1,\r\nB.xlsx,Everyday,,02:00,2,\r\n",
         [](const QString& folder) {
             ScheduleList(folder).write({schedule("A.xlsx", "Everyday", "", "01:00", 1, ""),
                                         schedule("B.xlsx", "Everyday", "", "02:00", 2, ""),
                                         schedule("C.xlsx", "Everyday", "", "03:00", 3, "")});
             return QString();
         },
         "Cannot write the schedule list %1: File too large"},
        {"an email option file", "M240304-080000", "Old\r\nold@example.org\r\n\r\nBody\r\n",
         [](const QString& folder) {
             EmailOptionFile(folder, "M240304-080000").write({"New", "new@example.org", "", "Body", false});
             return QString();
         },
         "Cannot write the email option file %1: File too large"},
        {"a key of the settings file", "TYRP.ini", "[smtp]\r\nSMTPServer=mail.example.org\r\n",
         [](const QString& folder) {
             const iniEdit ini(folder);
             QString failure;
             return ini.WriteIni("smtp", "SMTPServer", "other.example.org", &failure)
                        ? QString()
                        : ini.unwritten(failure, "the mail settings hold until the program ends");
         },
         "The settings file %1 cannot be written (File too large); the mail settings hold until the program ends."},
        {"the blank settings file", "TYRP.ini", "[smtp]\r\nSMTPServer=mail.example.org\r\n",
         [](const QString& folder) {
             iniEdit(folder).CreateIniTemplate();
             return QString();
         },
         "Cannot write the settings file %1: File too large"},
        {"the data location file", "DataLocation.txt", "/srv/Tabularix_Data\r\n",
         [](const QString& folder) {
             library::DataLocationFile(folder).write("/home/user/Tabularix_Data");
             return QString();
         },
         "Cannot write the data location file %1: File too large"},
        {"the kept minute", "ExaminedMinute.txt", "2024/03/04 08:00\n",
         [](const QString& folder) {
             return ExaminedMinuteFile(platform::fixedFolder(folder)).keep(KeptMinute{1, QStringList{"a"}, 0});
         },
         "The scheduler cannot keep what a restart needs in %1: File too large. A start within a minute whose jobs "
         "ran would run them again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString file = folder.filePath(c.file);
        writeFile(file, c.held);
        QString told;
        {
            const FileSizeLimit full(0);
            told = toldBy([&] { return c.write(folder.path()); });
        }
        EXPECT_EQ(told, c.told.arg(file));
        EXPECT_EQ(fileBytes(file), c.held);
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{c.file});
    }
}

} // namespace
} // namespace reporter
