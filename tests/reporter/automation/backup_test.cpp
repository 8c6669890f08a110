// The data-library backup with real databases and the real archiver: what the archive holds, read
// back by readers that are not ours, and what a failing backup leaves (nothing under a backup's name).
#include "reporter/automation/Backup.h"

#include "platform/archive/LibArchive.h"
#include "platform/archive/ZipArchive.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/reporter/automation/LibraryFixture.h"
#include "tests/reporter/automation/RecordingArchivers.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogsForTest.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace reporter;

namespace {

const QDateTime at(QDate(2024, 5, 1), QTime(3, 0, 7));
const QString stampedName = "(2024-05-01_03-00-07)Tabularix_Data.Zip";

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_library = path("Shared/Tabularix_Data");
        makeDatabase(m_library + "/Database/Sales.xlsx.mdb");
        makeDatabase(m_library + "/forms.mdb");
        makeDatabase(m_library + "/report.mdb");
        writeFile(m_library + "/Reports/Sales.xlsx/(2024-04-30_08-00-00)Sales.xlsx", "saved report");
        writeFile(m_library + "/ExcelData/Übersicht März.xlsx/copy.xlsx", "stored workbook");
        QDir().mkpath(path("Backup"));
        QDir().mkpath(path("tmp"));
    }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString backup(const QString& destination, platform::ArchiverLibraries* libraries = nullptr)
    {
        return makeBackup(m_library, destination, m_clock, {m_dialogs, path("tmp"), libraries}, m_busy);
    }
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    QString m_library;
    platform::FixedClock m_clock{at};
    ScriptedDialogsForTest m_dialogs;
    bool m_busy = false;
};

TEST_F(BackupTest, TheArchiveHoldsTheWholeLibraryUnderItsNameWithDatabasesThatOpen)
{
    const QString archive = backup(path("Backup"));
    EXPECT_EQ(archive, path("Backup/") + stampedName);
    EXPECT_EQ(filesIn(path("Backup")), QStringList{stampedName}); // no staging or partial file left
    EXPECT_EQ(filesIn(path("Shared")), QStringList{"Tabularix_Data"});
    EXPECT_FALSE(m_busy);
    EXPECT_TRUE(QDir(path("tmp")).isEmpty());

    for (const QString& entry : platform::listArchive(archive))
        EXPECT_TRUE(entry.startsWith("Tabularix_Data/")) << entry.toStdString();
    ASSERT_EQ(runUnzip({"-t", archive}), 0) << "Debian's unzip must accept the archive (is unzip installed?)";

    platform::extractArchive(archive, path("Restored"), {"*"});
    const QString restored = path("Restored/Tabularix_Data");
    for (const char* database : {"/Database/Sales.xlsx.mdb", "/forms.mdb", "/report.mdb"}) {
        EXPECT_EQ(integrityOf(restored + database), "ok") << database;
        EXPECT_EQ(dumpDatabase(restored + database), dumpDatabase(m_library + database)) << database;
    }
    EXPECT_EQ(fileBytes(restored + "/Reports/Sales.xlsx/(2024-04-30_08-00-00)Sales.xlsx"), "saved report");
    EXPECT_EQ(fileBytes(restored + "/ExcelData/Übersicht März.xlsx/copy.xlsx"), "stored workbook");
}

TEST_F(BackupTest, ADatabaseBeingWrittenGoesInAsItsLastCommittedState)
{
    const std::string committed = dumpDatabase(m_library + "/Database/Sales.xlsx.mdb");
    platform::Database other(library::toPath(m_library + "/Database/Sales.xlsx.mdb"));
    platform::Transaction writing(other);
    other.exec("INSERT INTO [Data] (DataName, Data) VALUES ('Sales', 'not yet committed')");
    other.exec("DELETE FROM [Data] WHERE ID < 10");

    const QString archive = backup(path("Backup"));
    platform::extractArchive(archive, path("Restored"), {"*"});
    const QString copy = path("Restored/Tabularix_Data/Database/Sales.xlsx.mdb");
    EXPECT_EQ(integrityOf(copy), "ok");
    EXPECT_EQ(dumpDatabase(copy), committed);
    EXPECT_FALSE(QFile::exists(copy + "-journal"));
}

TEST_F(BackupTest, TheDestinationMayEndWithASeparatorOrBeTheLibrarysParent)
{
    struct Case {
        const char* name;
        QString destination;
        QString expected;
    };
    const Case cases[] = {
        {"with separator", path("Backup/"), path("Backup/") + stampedName},
        {"the parent folder", path("Shared"), path("Shared/") + stampedName},
        {"a name that ends in a blank", path("Backup "), path("Backup /") + stampedName},
    };
    QDir().mkpath(path("Backup "));
    for (const Case& c : cases) {
        EXPECT_EQ(backup(c.destination), c.expected) << c.name;
        EXPECT_FALSE(platform::verifyZip(c.expected).isEmpty()) << c.name;
    }
}

TEST_F(BackupTest, ARefusedOrFailedBackupLeavesNoFileUnderABackupsName)
{
    writeFile(path("a file"), "not a folder");
    struct Case {
        const char* name;
        QString destination;
        const char* says;
    };
    const Case cases[] = {
        {"inside the library", m_library + "/Reports", "cannot be saved inside the data library"},
        {"the library itself", m_library, "cannot be saved inside the data library"},
        {"a missing folder", path("Nowhere"), "does not exist"},
        {"a file", path("a file"), "does not exist"},
    };
    for (const Case& c : cases) {
        try {
            backup(c.destination);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const BackupError& error) {
            EXPECT_TRUE(QString(error.what()).contains(c.says)) << c.name << ": " << error.what();
        }
    }
    EXPECT_EQ(filesIn(m_library + "/Reports"), QStringList{"Sales.xlsx"});

    // The archiver fails: its box is shown, the destination keeps only what it had.
    RecordingArchivers failing;
    failing.runResults = {0x8004};
    m_dialogs.answer(platform::Answer::Ok);
    EXPECT_THROW(backup(path("Backup"), &failing), BackupError);
    EXPECT_EQ(m_dialogs.shown().back().text, "Failed to compress file. Error Code:0x8004");
    EXPECT_TRUE(filesIn(path("Backup")).isEmpty());
    EXPECT_FALSE(m_busy);
    EXPECT_TRUE(QDir(path("tmp")).isEmpty());
}

TEST_F(BackupTest, ASecondBackupInTheSameSecondKeepsTheFirstAndSaysWhereItWent)
{
    const QString first = backup(path("Backup"));
    const QByteArray firstBytes = fileBytes(first);
    try {
        backup(path("Backup"));
        ADD_FAILURE() << "no failure";
    } catch (const BackupError& error) {
        EXPECT_TRUE(QString(error.what()).contains("Tabularix_Data.zip")) << error.what();
    }
    EXPECT_EQ(fileBytes(first), firstBytes);
    EXPECT_FALSE(platform::verifyZip(path("Backup/Tabularix_Data.zip")).isEmpty());
}

TEST_F(BackupTest, ALibraryFolderOfAnotherNameStillGoesInAsTabularixData)
{
    QDir().rename(m_library, path("Shared/Tabularix_Data_2024"));
    m_library = path("Shared/Tabularix_Data_2024");
    const QString archive = backup(path("Backup"));
    EXPECT_TRUE(platform::verifyZip(archive).contains("Tabularix_Data/forms.mdb"));
}

} // namespace
