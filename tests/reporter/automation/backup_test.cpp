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

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace reporter;

namespace {

const QDateTime at(QDate(2024, 5, 1), QTime(3, 0, 7));

// Leaves `database` as a writer killed inside its transaction leaves it, at `copy`: pages of the
// unfinished transaction already written into the file, and the hot journal that undoes them beside
// it. The pair is copied while the transaction is open, as the kill would have left it.
void copyWithHotJournal(const QString& database, const QString& copy)
{
    platform::Database writer(library::toPath(database));
    writer.exec("PRAGMA cache_size = 2"); // a cache this small spills changed pages into the file
    platform::Transaction transaction(writer);
    writer.exec("UPDATE [Data] SET Data = 'half written ' || ID");
    writer.exec("INSERT INTO [Data] (DataName, Data) SELECT DataName, hex(randomblob(200)) FROM [Data]");
    ASSERT_TRUE(QFile::exists(database + "-journal"));
    QDir().mkpath(QFileInfo(copy).path());
    ASSERT_TRUE(QFile::copy(database, copy));
    ASSERT_TRUE(QFile::copy(database + "-journal", copy + "-journal"));
}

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
        return makeBackup(m_library, destination, m_clock, {m_dialogs, path("tmp"), libraries}).archive;
    }
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    QString m_library;
    platform::FixedClock m_clock{at};
    ScriptedDialogsForTest m_dialogs;
};

TEST_F(BackupTest, TheArchiveHoldsTheWholeLibraryUnderItsNameWithDatabasesThatOpen)
{
    const QString archive = backup(path("Backup"));
    EXPECT_EQ(archive, path("Backup/") + stampedName);
    EXPECT_EQ(filesIn(path("Backup")), QStringList{stampedName}); // no staging or partial file left
    EXPECT_EQ(filesIn(path("Shared")), QStringList{"Tabularix_Data"});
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

TEST_F(BackupTest, ADatabaseLeftWithAHotJournalGoesInAsItsCommittedState)
{
    const QString datafile = m_library + "/Database/Sales.xlsx.mdb";
    const std::string committed = dumpDatabase(datafile);
    makeDatabase(path("scratch/Sales.xlsx.mdb"));
    QFile::remove(datafile);
    copyWithHotJournal(path("scratch/Sales.xlsx.mdb"), datafile);
    // The file alone is not the committed state: a raw copy of it would not be either.
    ASSERT_TRUE(QFile::copy(datafile, path("raw.mdb")));
    ASSERT_NE(dumpDatabase(path("raw.mdb")), committed);

    const QString archive = backup(path("Backup"));
    platform::extractArchive(archive, path("Restored"), {"*"});
    const QString copy = path("Restored/Tabularix_Data/Database/Sales.xlsx.mdb");
    EXPECT_EQ(integrityOf(copy), "ok");
    EXPECT_EQ(dumpDatabase(copy), committed);
    EXPECT_FALSE(QFile::exists(copy + "-journal"));
    // SQLite rolled the live file back on the way.
    EXPECT_FALSE(QFile::exists(datafile + "-journal"));
    EXPECT_EQ(dumpDatabase(datafile), committed);
}

TEST_F(BackupTest, ADatabaseThatCannotBeSnapshottedFailsTheBackupNamingIt)
{
    const QString broken = m_library + "/Database/Broken.xlsx.mdb";
    writeFile(broken, QByteArray(8192, 'x'));
    try {
        backup(path("Backup"));
        ADD_FAILURE() << "no failure";
    } catch (const BackupError& error) {
        EXPECT_TRUE(QString(error.what()).contains(broken)) << error.what();
    }
    EXPECT_TRUE(filesIn(path("Backup")).isEmpty()); // no archive, no staging folder
    EXPECT_EQ(fileBytes(broken), QByteArray(8192, 'x'));
}

TEST_F(BackupTest, PipesAndSocketsAreLeftOutAndNamedWithoutBlocking)
{
    // Opening a pipe for reading waits for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_library + "/Database/X.xlsx.mdb").constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(m_library + "/Reports/pipe").constData(), 0600), 0);
    const BackupResult result = makeBackup(m_library, path("Backup"), m_clock, {m_dialogs, path("tmp")});
    QStringList skipped = result.skipped;
    skipped.sort();
    EXPECT_EQ(skipped, (QStringList{"Database/X.xlsx.mdb", "Reports/pipe"}));
    const QStringList entries = platform::verifyZip(result.archive);
    EXPECT_TRUE(entries.contains("Tabularix_Data/Database/Sales.xlsx.mdb"));
    EXPECT_FALSE(entries.contains("Tabularix_Data/Database/X.xlsx.mdb"));
    EXPECT_FALSE(entries.contains("Tabularix_Data/Reports/pipe"));
}

TEST_F(BackupTest, UnzipRestoresEachEntryWithItsSourcesPermissions)
{
    const std::map<QString, int> modes = {
        {"", 0750},
        {"Database", 0700},
        {"Reports", 0755},
        {"forms.mdb", 0640},
        {"Database/Sales.xlsx.mdb", 0600},
        {"Reports/Sales.xlsx/(2024-04-30_08-00-00)Sales.xlsx", 0644},
    };
    for (const auto& [relative, mode] : modes)
        ASSERT_EQ(::chmod(QFile::encodeName(m_library + u'/' + relative).constData(), static_cast<mode_t>(mode)), 0);
    const QString archive = backup(path("Backup"));
    QDir().mkpath(path("Restored"));
    ASSERT_EQ(runUnzip({"-q", archive, "-d", path("Restored")}), 0) << "is unzip installed?";
    for (const auto& [relative, mode] : modes)
        EXPECT_EQ(fileMode(path("Restored/Tabularix_Data/") + relative), mode) << relative.toStdString();
    EXPECT_EQ(fileMode(path("Restored/Tabularix_Data/ExcelData")) & 022, 0);
}

TEST_F(BackupTest, StagingFoldersOfKilledBackupsGoAtTheNextOneButNotThatOfARunningOne)
{
    const QString left = path("Backup/.Tabularix_Data-backup-AbC123");
    writeFile(left + "/Tabularix_Data/forms.mdb", "a mirror cut short");
    writeFile(left + "/Tabularix_Data.zip.Xy12Zq", "a partial archive");
    const QString running = path("Backup/.Tabularix_Data-backup-Run456");
    QDir().mkpath(running);
    const int lock = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    const QString archive = backup(path("Backup"));
    ::close(lock);
    EXPECT_EQ(filesIn(path("Backup")), (QStringList{stampedName, ".Tabularix_Data-backup-Run456"}));
    EXPECT_EQ(archive, path("Backup/") + stampedName);
}

TEST_F(BackupTest, KilledAtRandomMomentsABackupLeavesNoBrokenArchiveAndNoDebrisAfterTheNext)
{
    std::mt19937 random(20240501);
    platform::SystemClock clock;
    int cut = 0;
    for (int kill = 0; kill < 40; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                try {
                    makeBackup(m_library, path("Backup"), clock, {m_dialogs, path("tmp")});
                } catch (...) {
                }
            }
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(1'000, 60'000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        cut += filesIn(path("Backup")).filter(QLatin1String(backupStagingPrefix)).size();
    }
    EXPECT_GT(cut, 0) << "no kill came while a backup was being made";
    for (const QString& name : filesIn(path("Backup"))) {
        if (name.startsWith(QLatin1String(backupStagingPrefix)))
            continue;
        EXPECT_TRUE(name.endsWith("Tabularix_Data.Zip") || name == "Tabularix_Data.zip") << name.toStdString();
        EXPECT_NO_THROW(platform::verifyZip(path("Backup/") + name)) << name.toStdString();
    }

    writeFile(path("Backup/.Tabularix_Data-backup-Killed/Tabularix_Data/forms.mdb"), "cut short");
    backup(path("Backup"));
    EXPECT_TRUE(filesIn(path("Backup")).filter(QLatin1String(backupStagingPrefix)).isEmpty());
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
