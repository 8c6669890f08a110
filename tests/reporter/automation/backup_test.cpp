// The data-library backup with real databases and the real archiver: what the archive holds, read
// back by readers that are not ours, and what a failing backup leaves (nothing under a backup's name).
#include "reporter/automation/Backup.h"

#include "library/DataLocationFile.h"
#include "platform/archive/LibArchive.h"
#include "platform/archive/ZipArchive.h"
#include "tests/platform/archive/ArchiveTestSupport.h"
#include "tests/reporter/automation/LibraryFixture.h"
#include "tests/reporter/automation/RecordingArchivers.h"
#include "tests/support/QtApplicationForTest.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ScriptedDialogsForTest.h"
#include "tests/support/UnprivilegedUser.h"

#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <random>

using namespace reporter;

namespace {

// The instant the fixed clocks give. Month, day, hour and second are single digits, so the archive
// name shows the zero padding: 5, 1, 3 and 7 become 05, 01, 03 and 07.
const QDateTime at(QDate(2024, 5, 1), QTime(3, 0, 7));

// Leaves `database` as a writer killed inside its transaction leaves it, at `copy`: pages of the
// unfinished transaction already written into the file, and the hot journal that undoes them beside
// it. The pair is copied while the transaction is open, as the kill would have left it.
void copyWithHotJournal(const QString& database, const QString& copy)
{
    // The connection and its transaction live until the function returns, so both copies below are
    // taken while the transaction is open. `database` must therefore be a scratch file and not the
    // one under test.
    platform::Database writer(library::toPath(database));
    writer.exec("PRAGMA cache_size = 2"); // a cache this small spills changed pages into the file
    platform::Transaction transaction(writer);
    // Touches each row, so a copy of the file without its journal differs from the committed
    // state.
    writer.exec("UPDATE [Data] SET Data = 'half written ' || ID");
    // Doubles the rows and gives each new one 400 hex characters (200 random bytes). That changes
    // more pages than the cache of two can hold, which forces some into the file before any
    // commit.
    writer.exec("INSERT INTO [Data] (DataName, Data) SELECT DataName, hex(randomblob(200)) FROM [Data]");
    // The journal stands beside the file while the transaction is open. A fatal assertion leaves
    // just this helper and not the test that called it, so the caller checks the result by itself
    // as well.
    ASSERT_TRUE(QFile::exists(database + "-journal"));
    QDir().mkpath(QFileInfo(copy).path());
    // QFile::copy does not overwrite: it returns false when `copy` exists, so the caller has to
    // remove an old file first.
    ASSERT_TRUE(QFile::copy(database, copy));
    // SQLite finds a hot journal by its name, the database's name with "-journal" added. The
    // copied journal must follow the name of the copy, or the unfinished changes could not be
    // undone there.
    ASSERT_TRUE(QFile::copy(database + "-journal", copy + "-journal"));
}

// The name a backup gets at the instant `at`. With the clock fixed, a test can compare the whole
// path and need not search for the archive.
const QString stampedName = "(2024-05-01_03-00-07)Tabularix_Data.Zip";

// A small library in a temporary folder, with a destination and a private temporary folder beside
// it. The three are kept apart so that a test can check each for leftovers on its own.
class BackupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The library is the sole entry of Shared, so anything a backup leaves beside the library
        // shows up at once in a listing of that folder.
        m_library = path("Shared/Tabularix_Data");
        makeDatabase(m_library + "/Database/Sales.xlsx.mdb");
        makeDatabase(m_library + "/forms.mdb");
        makeDatabase(m_library + "/report.mdb");
        // Two ordinary files beside the databases. One has brackets in its name, the other lies in
        // a folder with a blank and letters beyond ASCII, so the archive's handling of names is
        // tried too.
        writeFile(m_library + "/Reports/Sales.xlsx/(2024-04-30_08-00-00)Sales.xlsx", "saved report");
        writeFile(m_library + "/ExcelData/Übersicht März.xlsx/copy.xlsx", "stored workbook");
        // The destination has to exist beforehand, since a backup into a missing folder is
        // refused.
        QDir().mkpath(path("Backup"));
        QDir().mkpath(path("tmp"));
    }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    // Backs up the current `m_library` at the fixed instant and returns the archive's path. A test
    // may point `m_library` elsewhere first. With no `libraries` given the real archiver does the
    // work; a recorder can be passed to make it fail. A BackupError goes through to the test.
    QString backup(const QString& destination, platform::ArchiverLibraries* libraries = nullptr)
    {
        return makeBackup(m_library, destination, m_clock, {m_dialogs, path("tmp"), libraries}).archive;
    }
    // Hidden entries are listed too, because the staging folders begin with a dot and would
    // otherwise go unseen in the checks for leftovers. Names come sorted, so "(" (0x28) stands
    // before "." (0x2E).
    QStringList filesIn(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir m_dir;
    QString m_library;
    platform::FixedClock m_clock{at};
    ScriptedDialogsForTest m_dialogs;
};

// Follows one successful backup to its end: the name, the leftovers in all three folders, the
// reading by another program and then the contents after extraction.
TEST_F(BackupTest, TheArchiveHoldsTheWholeLibraryUnderItsNameWithDatabasesThatOpen)
{
    const QString archive = backup(path("Backup"));
    EXPECT_EQ(archive, path("Backup/") + stampedName);
    EXPECT_EQ(filesIn(path("Backup")), QStringList{stampedName}); // no staging or partial file left
    // The folder that holds the library gains nothing: no staging folder is made or left beside
    // the source.
    EXPECT_EQ(filesIn(path("Shared")), QStringList{"Tabularix_Data"});
    EXPECT_TRUE(QDir(path("tmp")).isEmpty());

    for (const QString& entry : platform::listArchive(archive))
        EXPECT_TRUE(entry.startsWith("Tabularix_Data/")) << entry.toStdString();
    // With -t unzip reads each entry and checks it against its stored checksum without writing any
    // file, so this tests the format independently of the archive code used below.
    ASSERT_EQ(runUnzip({"-t", archive}), 0) << "Debian's unzip must accept the archive (is unzip installed?)";

    platform::extractArchive(archive, path("Restored"), {"*"});
    const QString restored = path("Restored/Tabularix_Data");
    // Databases are compared by integrity check and dump and not byte by byte, since a snapshot
    // may lay out its pages differently from the source and still hold the same rows.
    for (const char* database : {"/Database/Sales.xlsx.mdb", "/forms.mdb", "/report.mdb"}) {
        EXPECT_EQ(integrityOf(restored + database), "ok") << database;
        EXPECT_EQ(dumpDatabase(restored + database), dumpDatabase(m_library + database)) << database;
    }
    EXPECT_EQ(fileBytes(restored + "/Reports/Sales.xlsx/(2024-04-30_08-00-00)Sales.xlsx"), "saved report");
    EXPECT_EQ(fileBytes(restored + "/ExcelData/Übersicht März.xlsx/copy.xlsx"), "stored workbook");
}

// Another connection holds an open transaction over the whole backup. The backup must neither fail
// on it nor take in what it has changed.
TEST_F(BackupTest, ADatabaseBeingWrittenGoesInAsItsLastCommittedState)
{
    // Dumped before the writer starts, so this is the state the archive has to hold.
    const std::string committed = dumpDatabase(m_library + "/Database/Sales.xlsx.mdb");
    platform::Database other(library::toPath(m_library + "/Database/Sales.xlsx.mdb"));
    platform::Transaction writing(other);
    // One added row and several deleted ones: a snapshot that took in uncommitted changes would
    // differ from `committed` in both directions.
    other.exec("INSERT INTO [Data] (DataName, Data) VALUES ('Sales', 'not yet committed')");
    other.exec("DELETE FROM [Data] WHERE ID < 10");

    const QString archive = backup(path("Backup"));
    platform::extractArchive(archive, path("Restored"), {"*"});
    const QString copy = path("Restored/Tabularix_Data/Database/Sales.xlsx.mdb");
    EXPECT_EQ(integrityOf(copy), "ok");
    EXPECT_EQ(dumpDatabase(copy), committed);
    // A journal must not travel with the snapshot. The copy is complete by itself, and SQLite
    // could take a journal beside it for one it has to roll back.
    EXPECT_FALSE(QFile::exists(copy + "-journal"));
}

// Here the writer is gone and its half-written pages are in the file, unlike in the test above,
// where a live connection holds the transaction. The committed state can be had just by applying
// the journal.
TEST_F(BackupTest, ADatabaseLeftWithAHotJournalGoesInAsItsCommittedState)
{
    const QString datafile = m_library + "/Database/Sales.xlsx.mdb";
    const std::string committed = dumpDatabase(datafile);
    // `committed` is dumped from the library's datafile but compared with a copy that stems from
    // this one, so makeDatabase must give the same contents at each call with the same arguments.
    makeDatabase(path("scratch/Sales.xlsx.mdb"));
    // Clears the place for copyWithHotJournal, whose QFile::copy refuses to replace an existing
    // file.
    QFile::remove(datafile);
    copyWithHotJournal(path("scratch/Sales.xlsx.mdb"), datafile);
    // The file alone is not the committed state: a raw copy of it would not be either.
    ASSERT_TRUE(QFile::copy(datafile, path("raw.mdb")));
    // Shows that the setup works: without a journal beside it, the raw copy gives the half-written
    // rows. Were the pages not spilled into the file, the checks below would pass even for a plain
    // file copy.
    ASSERT_NE(dumpDatabase(path("raw.mdb")), committed);

    const QString archive = backup(path("Backup"));
    platform::extractArchive(archive, path("Restored"), {"*"});
    const QString copy = path("Restored/Tabularix_Data/Database/Sales.xlsx.mdb");
    EXPECT_EQ(integrityOf(copy), "ok");
    EXPECT_EQ(dumpDatabase(copy), committed);
    EXPECT_FALSE(QFile::exists(copy + "-journal"));
    // SQLite rolled the live file back on the way.
    EXPECT_FALSE(QFile::exists(datafile + "-journal"));
    // The live database must come out of the backup with its committed rows, since applying the
    // journal wrote to the library's own file.
    EXPECT_EQ(dumpDatabase(datafile), committed);
}

// One unusable database stops the whole backup, though the other three are sound. An archive that
// silently lacked a database would be taken for a full backup.
TEST_F(BackupTest, ADatabaseThatCannotBeSnapshottedFailsTheBackupNamingIt)
{
    const QString broken = m_library + "/Database/Broken.xlsx.mdb";
    // 8192 bytes of "x" have no SQLite header, so the file cannot be read as a database whatever
    // its name says.
    writeFile(broken, QByteArray(8192, 'x'));
    // Written as try and catch and not as EXPECT_THROW, because the message has to name the full
    // path of the database that failed.
    try {
        backup(path("Backup"));
        ADD_FAILURE() << "no failure";
    } catch (const BackupError& error) {
        EXPECT_TRUE(QString(error.what()).contains(broken)) << error.what();
    }
    EXPECT_TRUE(filesIn(path("Backup")).isEmpty()); // no archive, no staging folder
    // The backup leaves the broken file as it was, for whoever wants to repair it.
    EXPECT_EQ(fileBytes(broken), QByteArray(8192, 'x'));
}

// Sets different modes in the source, extracts with unzip and compares, so the permissions must be
// stored in a form that another program understands.
TEST_F(BackupTest, UnzipRestoresEachEntryWithItsSourcesPermissions)
{
    // Keys are relative to the library, and the empty key is the library folder itself. Each
    // folder mode keeps read, write and search for the owner; otherwise the later chmod calls, the
    // backup or the extraction could not get at what lies inside.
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
    // ExcelData was given no mode above, so no exact value is expected. The mask 022 takes the
    // write bits of group and others: 0755 & 022 is 0 and passes, 0775 & 022 is 020 and fails.
    EXPECT_EQ(fileMode(path("Restored/Tabularix_Data/ExcelData")) & 022, 0);
}

// Tells two staging folders apart that both carry the mark: one nobody holds, which the next
// backup removes with its contents, and one whose lock is held, which it must not touch.
TEST_F(BackupTest, StagingFoldersOfKilledBackupsGoAtTheNextOneButNotThatOfARunningOne)
{
    // What a kill can leave behind: the mark, a mirror of the library that was cut short and a
    // partial archive.
    const QString left = path("Backup/.Tabularix_Data-backup-AbC123");
    writeFile(left + u'/' + backupStagingMark, "");
    writeFile(left + "/Tabularix_Data/forms.mdb", "a mirror cut short");
    writeFile(left + "/Tabularix_Data.zip.Xy12Zq", "a partial archive");
    const QString running = path("Backup/.Tabularix_Data-backup-Run456");
    writeFile(running + u'/' + backupStagingMark, "");
    // The lock is taken on the folder itself and not on a file in it. flock locks belong to the
    // open file description, so this one also stands in the way of the backup below, although that
    // runs in the same process.
    const int lock = ::open(QFile::encodeName(running).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);

    // The lock must be held until the backup has returned. Closed earlier, the folder would count
    // as left over and be removed.
    const QString archive = backup(path("Backup"));
    ::close(lock);
    EXPECT_EQ(filesIn(path("Backup")), (QStringList{stampedName, ".Tabularix_Data-backup-Run456"}));
    EXPECT_EQ(archive, path("Backup/") + stampedName);
}

// Kills a process that makes backups without pause, 40 times at random moments, and then checks
// two things: whatever bears an archive's name is a complete archive, and one more backup clears
// the marked staging folders away.
TEST_F(BackupTest, KilledAtRandomMomentsABackupLeavesNoBrokenArchiveAndNoDebrisAfterTheNext)
{
    // The seed is fixed, so the waits are the same in each run. The step of the backup that a wait
    // hits still depends on the speed of the machine.
    std::mt19937 random(20240501);
    // The real clock, unlike elsewhere in this fixture, so that the many archives of the loop are
    // stamped with the time they are made.
    platform::SystemClock clock;
    int cut = 0;
    for (int kill = 0; kill < 40; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child must never get back into the test's code, where it would go on as a second
            // copy of the test program. The endless loop sees to that, and the catch keeps an
            // exception from leaving it. SIGKILL ends it.
            for (;;) {
                try {
                    makeBackup(m_library, path("Backup"), clock, {m_dialogs, path("tmp")});
                } catch (...) {
                }
            }
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(1'000, 60'000)(random));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it has ended before the folder is listed, so the
        // listing does not change under the count.
        int status = 0;
        ::waitpid(child, &status, 0);
        // Counts the staging folders found after each kill. One that outlives several kills is
        // counted several times, which does no harm since just a sum above zero is asked for.
        cut += filesIn(path("Backup")).filter(QLatin1String(backupStagingPrefix)).size();
    }
    // Without this check the test would pass on a machine where each kill fell before or after the
    // work proper, having proved nothing.
    EXPECT_GT(cut, 0) << "no kill came while a backup was being made";
    // A staging folder may hold unfinished work at this point and is skipped. Anything else must
    // have one of the two archive names and pass verifyZip, so an archive may get its final name
    // just when it is complete.
    for (const QString& name : filesIn(path("Backup"))) {
        if (name.startsWith(QLatin1String(backupStagingPrefix)))
            continue;
        EXPECT_TRUE(name.endsWith("Tabularix_Data.Zip") || name == "Tabularix_Data.zip") << name.toStdString();
        EXPECT_NO_THROW(platform::verifyZip(path("Backup/") + name)) << name.toStdString();
    }

    // Puts a marked staging folder there by hand, so that the last backup has one to clear
    // whatever moments the kills happened to hit.
    writeFile(path("Backup/.Tabularix_Data-backup-Killed/") + backupStagingMark, "");
    writeFile(path("Backup/.Tabularix_Data-backup-Killed/Tabularix_Data/forms.mdb"), "cut short");
    backup(path("Backup"));
    // A kill between making a staging folder and marking it leaves it empty and unmarked: it cannot
    // be told from a user's folder, so it stays, but never with anything in it.
    for (const QString& name : filesIn(path("Backup")).filter(QLatin1String(backupStagingPrefix)))
        EXPECT_TRUE(filesIn(path("Backup/") + name).isEmpty()) << name.toStdString();
}

// The destination is used as the system resolves it, and the returned path keeps the spelling it
// was given in.
TEST_F(BackupTest, TheDestinationMayEndWithASeparatorOrBeTheLibrarysParent)
{
    struct Case {
        const char* name;
        QString destination;
        QString expected;
    };
    // The rows write into four different folders. The clock gives each the same stamped name, so
    // two rows in one folder would get in each other's way.
    const Case cases[] = {
        {"with separator", path("Backup/"), path("Backup/") + stampedName},
        {"the parent folder", path("Shared"), path("Shared/") + stampedName},
        {"a name that ends in a blank", path("Backup "), path("Backup /") + stampedName},
        // The system follows the link before it takes the "..", which taken as text would name
        // the Backup folder beside it. The archive is named as the destination was given.
        {"through a link and \"..\"", path("ln/../Backup"), path("ln/../Backup/") + stampedName},
    };
    QDir().mkpath(path("Backup "));
    QDir().mkpath(path("Office/Backup"));
    QDir().mkpath(path("Office/Archive"));
    // With ln leading to Office/Archive, the system takes ln/.. as Office, and ln/../Backup is
    // Office/Backup. Shortened as text it would be the Backup folder of the first row.
    ASSERT_EQ(::symlink(QFile::encodeName(path("Office/Archive")).constData(), QFile::encodeName(path("ln"))), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(backup(c.destination), c.expected) << c.name;
        EXPECT_TRUE(platform::verifyZip(c.expected).contains("Tabularix_Data/forms.mdb")) << c.name;
    }
    // The returned path alone does not show where the archive went, because ln/../Backup reads the
    // same in both interpretations. Listing the real folders does.
    EXPECT_EQ(filesIn(path("Office/Backup")), QStringList{stampedName});
    EXPECT_EQ(filesIn(path("Backup")), QStringList{stampedName}); // the separator case's alone
}

// First the destinations that are refused, then an archiver that fails during the work. Neither
// may leave anything that could be mistaken for a backup.
TEST_F(BackupTest, ARefusedOrFailedBackupLeavesNoFileUnderABackupsName)
{
    writeFile(path("a file"), "not a folder");
    struct Case {
        const char* name;
        QString destination;
        const char* says;
    };
    // A plain file as destination gets the same message as a missing folder. The library itself
    // and a folder below it are both refused, as the archive would otherwise lie inside what it is
    // meant to save.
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
    // Reports holds just the folder from SetUp, so the refusal came before anything was written
    // into the library.
    EXPECT_EQ(filesIn(m_library + "/Reports"), QStringList{"Sales.xlsx"});

    // The archiver fails: its box is shown, the destination keeps only what it had.
    RecordingArchivers failing;
    // The recorder hands out this result instead of making an archive. A value other than 0 counts
    // as failure.
    failing.runResults = {0x8004};
    // The box comes up during the backup, so its answer has to be queued before the call.
    m_dialogs.answer(platform::Answer::Ok);
    EXPECT_THROW(backup(path("Backup"), &failing), BackupError);
    EXPECT_EQ(m_dialogs.shown().back().text, "Failed to compress file. Error Code:0x8004");
    EXPECT_TRUE(filesIn(path("Backup")).isEmpty());
    EXPECT_TRUE(QDir(path("tmp")).isEmpty());
}

// The top folder in the archive has a fixed name and does not follow the name of the library's
// folder, so each backup restores to the same place.
TEST_F(BackupTest, ALibraryFolderOfAnotherNameStillGoesInAsTabularixData)
{
    QDir().rename(m_library, path("Shared/Tabularix_Data_2024"));
    // backup() reads this field, so it has to follow the rename.
    m_library = path("Shared/Tabularix_Data_2024");
    const QString archive = backup(path("Backup"));
    EXPECT_TRUE(platform::verifyZip(archive).contains("Tabularix_Data/forms.mdb"));
}

// One shape of a data library per row, backed up for real into a folder of its own: what the
// archive holds, what the backup says, and what the destination holds afterwards.
TEST(BackupShapesTest, EachShapeOfTheLibraryGoesInWholeOrIsNamedInTheClosingMessage)
{
    // Two backups in the same second get different names: the second one moves on to the next free
    // second, here from 07 to 08, and does not replace the first.
    const QString stamped07 = "(2024-05-01_03-00-07)Tabularix_Data.Zip";
    const QString stamped08 = "(2024-05-01_03-00-08)Tabularix_Data.Zip";
    // {root} and {library} stand for the row's temporary paths, which are not known until the row
    // runs; f.expand puts them in before the comparison.
    const QString made07 = "The data library was backed up to {root}/Backup/" + stamped07;
    const QString leftOut = "\n\nThese entries of the data library were left out of the backup:\n";
    // What the untouched library of each row gives, relative to Tabularix_Data/. The empty string
    // is the entry of the library folder itself, and folders end with a slash. Reports is empty
    // and still has its entry.
    const QStringList base = {"",
                              "Database/",
                              "Database/Sales.xlsx.mdb",
                              "ExcelData/",
                              "ExcelData/Sales.xlsx/",
                              "ExcelData/Sales.xlsx/(2024-04-30_08-00-00)Sales.xlsx",
                              "Reports/",
                              "forms.mdb"};
    // The failure text for a database whose companion file is something other than a file. The
    // whole text is compared, so it must name the database and the companion by their full paths.
    const auto notMade = [](const QString& database, const QString& companion) {
        return "The database {library}/" + database +
               " could not be copied as a database, so no backup was made "
               "(Cannot open the database {library}/" +
               database + ": {library}/" + companion + " beside it is not a file).";
    };
    // Makes a row's setup function that puts a named pipe at `entry`. The inner lambda holds its
    // own copy of the name, because it is called long after pipeAs has returned.
    const auto pipeAs = [](const QString& entry) {
        return [entry](const LibraryShape& f) { f.pipe(f.library + u'/' + entry); };
    };
    // {root}/ln/../Tabularix_Data, as DataLocation.txt holds it.
    const auto throughLinkAndParent = [](const LibraryShape& f) {
        // The path goes into the file with its ".." unresolved. If the program shortened it as
        // text, it would arrive at another folder, and the rows using this function would show
        // that.
        writeFile(f.path("settings/DataLocation.txt"), (f.path("ln/../Tabularix_Data") + "\r\n").toUtf8());
        return library::DataLocationFile(f.path("settings")).read();
    };
    // One row of the table. The defaults from `destination` on fit a row that makes no archive, so
    // the failing rows can end after their message.
    struct Shape {
        const char* name;
        std::function<void(const LibraryShape&)> make;
        QStringList archive; // the entries below "Tabularix_Data/"; none when no archive is made
        QString message;     // the manual backup's closing message, or the failure
        QStringList destination = {};
        // How often the row is backed up in a row at the same instant. A second run shows that
        // names do not collide and, with a link to Backup, that the first archive is not taken
        // into the second.
        int backups = 1;
        // Permissions do not stop root from reading, so these rows mean something just for an
        // ordinary user. That goes for mode 0 and for 0400 on a folder, which lets names be listed
        // but nothing in it be opened.
        bool unreadable = false; // needs a user who cannot read a file without permissions
        // The data location the backup is given, which may change the current folder; the library's
        // absolute path when there is none.
        std::function<QString(const LibraryShape&)> location = {};
    };
    // The rows differ in what `make` does to the same starting library. Links are followed where
    // that ends; what cannot go in is named with its reason; a doubtful database companion or an
    // unusable library stops the backup.
    const Shape shapes[] = {
        {"a linked datafile",
         [](const LibraryShape& f) { f.move("Database/Sales.xlsx.mdb", f.path("Disk2/Sales.xlsx.mdb")); },
         base,
         made07,
         {stamped07}},
        {"a linked Database folder, as when it was moved to another disk",
         [](const LibraryShape& f) { f.move("Database", f.path("Disk2/Database")); },
         base,
         made07,
         {stamped07}},
        {"links to files and to a folder outside the library",
         [](const LibraryShape& f) {
             writeFile(f.path("Templates/Monthly.xlsx"), "template");
             writeFile(f.path("Templates/Old/Weekly.xlsx"), "old template");
             // Monthly.xlsx is reached by this link and again through the linked folder below, and
             // goes in at both places. A folder reached a second time is treated otherwise, as the
             // row with the second link shows.
             f.link(f.path("Templates/Monthly.xlsx"), "Reports/Monthly.xlsx");
             f.link(f.path("Templates"), "Report_Forms");
         },
         base + QStringList{"Report_Forms/", "Report_Forms/Monthly.xlsx", "Report_Forms/Old/",
                            "Report_Forms/Old/Weekly.xlsx", "Reports/Monthly.xlsx"},
         made07,
         {stamped07}},
        {"a link loop",
         [](const LibraryShape& f) {
             // Link targets count from the folder that holds the link: "../Reports" in Reports is
             // that folder itself, and ".." is the library.
             f.link("../Reports", "Reports/Again");
             f.link("..", "Reports/Library");
             f.move("Database", f.path("Disk2/Database"));
             // This link lands in Disk2/Database, as Database is itself a link by now. The way
             // back to the library thus leads through a folder outside it, and the loop cannot be
             // seen by comparing path texts.
             f.link(f.library, "Database/Back");
         },
         base,
         made07 + leftOut +
             "Reports/Again: a link back into the folder Reports, a loop\n"
             "Reports/Library: a link back into the data library itself, a loop\n"
             "Database/Back: a link back into the data library itself, a loop",
         {stamped07}},
        {"a second link to one folder",
         [](const LibraryShape& f) { f.link("../ExcelData/Sales.xlsx", "Reports/Latest"); },
         base,
         made07 + leftOut + "Reports/Latest: a link to the folder ExcelData/Sales.xlsx, which the backup holds already",
         {stamped07}},
        {"a dangling link, a link to a pipe and pipes",
         [](const LibraryShape& f) {
             f.link(f.path("Gone/Old.xlsx"), "Reports/Old.xlsx");
             f.pipe(f.path("feed"));
             f.link(f.path("feed"), "Reports/Feed");
             f.pipe(f.library + "/Reports/pipe");
             // A pipe with a database's name. It has to be told by its type before it is opened,
             // since opening a pipe to read waits until somebody writes to it.
             f.pipe(f.library + "/Database/Pipe.xlsx.mdb");
         },
         base,
         made07 + leftOut +
             "Database/Pipe.xlsx.mdb: not a file or folder\n"
             "Reports/Feed: a link to {root}/feed, which is not a file or folder\n"
             "Reports/Old.xlsx: a link to {root}/Gone/Old.xlsx, which cannot be reached (No such file or directory)\n"
             "Reports/pipe: not a file or folder",
         {stamped07}},
        {"an unreadable file and folder",
         [](const LibraryShape& f) {
             const QString locked = f.library + "/ExcelData/Sales.xlsx/(2024-04-30_09-00-00)Sales.xlsx";
             writeFile(locked, "stored workbook");
             // The folder itself is expected in the archive as an empty entry, while this file
             // appears nowhere, as its name cannot even be listed. The message therefore names the
             // folder.
             writeFile(f.library + "/ExcelData/Private/Salaries.xlsx", "stored workbook");
             ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
             ASSERT_EQ(::chmod(QFile::encodeName(f.library + "/ExcelData/Private").constData(), 0), 0);
         },
         base + QStringList{"ExcelData/Private/"},
         made07 + leftOut +
             "ExcelData/Private: the folder cannot be read (Permission denied)\n"
             "ExcelData/Sales.xlsx/(2024-04-30_09-00-00)Sales.xlsx: cannot be read (Permission denied)",
         {stamped07},
         1,
         true},
        {"a pipe as a datafile's journal",
         pipeAs("Database/Sales.xlsx.mdb-journal"),
         {},
         notMade("Database/Sales.xlsx.mdb", "Database/Sales.xlsx.mdb-journal")},
        {"a pipe as a datafile's WAL file",
         pipeAs("Database/Sales.xlsx.mdb-wal"),
         {},
         notMade("Database/Sales.xlsx.mdb", "Database/Sales.xlsx.mdb-wal")},
        {"a pipe as a datafile's shared-memory file",
         pipeAs("Database/Sales.xlsx.mdb-shm"),
         {},
         notMade("Database/Sales.xlsx.mdb", "Database/Sales.xlsx.mdb-shm")},
        {"a pipe as the catalogue's journal",
         pipeAs("forms.mdb-journal"),
         {},
         notMade("forms.mdb", "forms.mdb-journal")},
        {"a user's folders named like staging folders",
         [](const LibraryShape& f) {
             // The names fit the pattern of staging folders, but there is no mark inside. The mark
             // decides, so both folders must outlive the backup with their contents.
             writeFile(f.path("Backup/.Tabularix_Data-backup-Mine/notes.txt"), "the user's");
             writeFile(f.path("Backup/.Tabularix_Data-backup-Ab12Cd/old.zip"), "the user's");
         },
         base,
         made07,
         {stamped07, ".Tabularix_Data-backup-Ab12Cd/", ".Tabularix_Data-backup-Ab12Cd/old.zip",
          ".Tabularix_Data-backup-Mine/", ".Tabularix_Data-backup-Mine/notes.txt"}},
        {"two backups in one second, beside a file of the plain archive's name",
         [](const LibraryShape& f) { writeFile(f.path("Backup/Tabularix_Data.zip"), "the user's"); },
         base,
         "The data library was backed up to {root}/Backup/" + stamped08,
         {stamped07, stamped08, "Tabularix_Data.zip"},
         2},
        {"a data location file naming the library relative to the folder the program starts in",
         [](const LibraryShape& f) { writeFile(f.path("settings/DataLocation.txt"), "Shared/Tabularix_Data\r\n"); },
         base,
         made07,
         {stamped07},
         1,
         false,
         [](const LibraryShape& f) {
             // From here "Shared/Tabularix_Data" is the library. Were the text resolved after the
             // next change of folder, it would lead to {root}/Shared/Shared/Tabularix_Data, which
             // does not exist.
             QDir::setCurrent(f.root);
             const QString location = library::DataLocationFile(f.path("settings")).read();
             QDir::setCurrent(f.path("Shared")); // the location keeps naming the folder it named when read
             return location;
         }},
        {"a library named relative to the current folder",
         [](const LibraryShape&) {},
         base,
         made07,
         {stamped07},
         1,
         false,
         [](const LibraryShape& f) {
             QDir::setCurrent(f.root);
             // Handed over as it stands, so here makeBackup itself has to resolve the relative
             // path, while in the row above the reading of the location file did it.
             return QStringLiteral("Shared/Tabularix_Data");
         }},
        {"a link to the backup's own folder, backed up twice",
         [](const LibraryShape& f) { f.link(f.path("Backup"), "Old backups"); },
         base,
         "The data library was backed up to {root}/Backup/" + stamped08 + leftOut +
             "Old backups: a link to {root}/Backup, which is the folder the backup is saved in",
         {stamped07, stamped08},
         2},
        {"a link to a folder that holds the backup's own folder",
         [](const LibraryShape& f) { f.link(f.root, "Everything"); },
         base + QStringList{"Everything/", "Everything/Shared/", "Everything/tmp/"},
         made07 + leftOut +
             "Everything/Backup: the folder the backup is saved in\n"
             "Everything/Shared/Tabularix_Data: the same folder as the data library itself, which the backup holds "
             "already",
         {stamped07}},
        // The system follows the link before it takes the "..": the location names the library
        // itself, while the text read with ".." taken as text names {root}/Tabularix_Data.
        {"a location through a link and \"..\", read from the data location file",
         [](const LibraryShape& f) { f.linkAs(f.library, "ln"); },
         base,
         made07,
         {stamped07},
         1,
         false,
         throughLinkAndParent},
        {"a location through a link and \"..\", with an old copy of the library where its text leads",
         [](const LibraryShape& f) {
             f.linkAs(f.library, "ln");
             // The old copy has 4 and 2 where the library has 40 and 20, so its databases give
             // other dumps. With the other bytes in the shared workbook and the additional
             // Old.xlsx, taking the wrong folder would fail several checks.
             makeDatabase(f.path("Tabularix_Data/Database/Sales.xlsx.mdb"), 4, 2);
             makeDatabase(f.path("Tabularix_Data/forms.mdb"), 4, 2);
             writeFile(f.path("Tabularix_Data/ExcelData/Sales.xlsx/(2024-04-30_08-00-00)Sales.xlsx"), "old copy");
             writeFile(f.path("Tabularix_Data/ExcelData/Old.xlsx/(2023-01-02_08-00-00)Old.xlsx"), "old copy");
         },
         base,
         made07,
         {stamped07},
         1,
         false,
         throughLinkAndParent},
        {"a location whose link leads nowhere, with an old copy of the library where its text leads",
         [](const LibraryShape& f) {
             // The location cannot be resolved, so the backup has to fail. Falling back to the
             // path taken as text would find the old copy and save that as if it were the library.
             f.linkAs(f.path("Gone/Tabularix_Data"), "ln");
             writeFile(f.path("Tabularix_Data/ExcelData/Sales.xlsx/(2024-04-30_08-00-00)Sales.xlsx"), "old copy");
         },
         {},
         "The data library {root}/ln/../Tabularix_Data cannot be found.",
         {},
         1,
         false,
         throughLinkAndParent},
        {"a library folder that is a file",
         [](const LibraryShape& f) {
             QDir(f.library).removeRecursively();
             writeFile(f.library, "not a folder");
         },
         {},
         "The data library {library} is not a folder."},
        {"a library folder that cannot be read",
         [](const LibraryShape& f) { f.setMode("", 0); },
         {},
         "The data library {library} cannot be read (Permission denied).",
         {},
         1,
         true},
        {"a library folder whose names can be read but that cannot be entered",
         [](const LibraryShape& f) { f.setMode("", 0400); },
         {},
         "The data library {library} cannot be read (Permission denied).",
         {},
         1,
         true},
        {"a link to another backup's staging folder",
         [](const LibraryShape& f) {
             const QString staging = f.path("Elsewhere/.Tabularix_Data-backup-Ab12Cd");
             // The mark makes this a staging folder for the backup wherever it lies, so a link to
             // it is left out and named. Nothing is cleaned up here, as the folder is not in the
             // destination.
             writeFile(staging + u'/' + backupStagingMark, "");
             writeFile(staging + "/Tabularix_Data/forms.mdb", "a mirror cut short");
             f.link(staging, "Reports/Staging");
         },
         base,
         made07 + leftOut +
             "Reports/Staging: a link to {root}/Elsewhere/.Tabularix_Data-backup-Ab12Cd, which is a backup's "
             "staging folder",
         {stamped07}},
    };

    const platform::FixedClock clock(at);
    // Runs a row as a user for whom its permissions count, and remembers whether a row could not
    // be tried.
    RowsAsTheirUser rows;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // A new folder for each row, so no row sees the links, modes or archives of another.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const LibraryShape f(dir);
        makeDatabase(f.library + "/Database/Sales.xlsx.mdb", 40, 20);
        makeDatabase(f.library + "/forms.mdb", 40, 20);
        writeFile(f.library + "/ExcelData/Sales.xlsx/(2024-04-30_08-00-00)Sales.xlsx", "stored workbook");
        QDir().mkpath(f.library + "/Reports");
        QDir().mkpath(f.path("Backup"));
        QDir().mkpath(f.path("tmp"));
        shape.make(f);
        // Taken after `make`, so the files a row puts into the destination as the user's belong to
        // what must survive.
        const std::map<QString, QByteArray> before = treeOf(f.path("Backup"));

        ScriptedDialogsForTest dialogs;
        // Some rows change the current folder to one inside `dir`. This guard is declared after
        // `dir` and so destroyed before it, which moves the process out of the folder before that
        // is deleted.
        const struct CurrentFolderKept {
            QString previous = QDir::currentPath();
            ~CurrentFolderKept() { QDir::setCurrent(previous); }
        } currentFolderKept;
        // Called before the backup, and the current folder it sets stays in force during it. The
        // rows with relative paths depend on that.
        const QString location = shape.location ? shape.location(f) : f.library;
        // Gives one text for either outcome, the closing message or the failure, so the table
        // needs a single column for both. With several backups the message is that of the last
        // one, and a failure in any of them ends the series.
        const std::function<QString()> backUp = [&] {
            try {
                BackupResult result;
                for (int i = 0; i < shape.backups; ++i)
                    result = makeBackup(location, f.path("Backup"), clock, {dialogs, f.path("tmp")});
                return closingMessage(result, true);
            } catch (const BackupError& error) {
                return QString::fromUtf8(error.what());
            }
        };
        const std::optional<QString> message = rows.run(shape.unreadable, f.root, backUp);
        // The row could not be run, so there is nothing to compare. The skip at the end reports
        // it.
        if (!message) {
            continue;
        }
        // Compared as a whole, so the order of the left-out entries counts as well.
        EXPECT_EQ(*message, f.expand(shape.message));

        const std::map<QString, QByteArray> after = treeOf(f.path("Backup"));
        QStringList destination;
        for (const auto& [entry, bytes] : after)
            destination << entry;
        // The entries come in the sorted order of the map's keys, so a row has to list them like
        // that: "(" before "." before "T".
        EXPECT_EQ(destination, shape.destination);
        for (const auto& [entry, bytes] : before) // nothing that was there is replaced or removed
            EXPECT_TRUE(after.contains(entry) && after.at(entry) == bytes) << entry.toStdString();

        // The filter minds upper and lower case. One row has a Tabularix_Data.zip of the user's
        // beside the stamped .Zip names, and that file is plain text which verifyZip could not
        // read.
        for (const QString& name : destination.filter(QLatin1String(backupArchiveName))) {
            const QString archive = f.path("Backup/") + name;
            QStringList entries = platform::verifyZip(archive);
            for (QString& entry : entries) {
                EXPECT_TRUE(entry.startsWith("Tabularix_Data/")) << entry.toStdString();
                // Cuts the 15 characters of the prefix: "Tabularix_Data/forms.mdb" becomes
                // "forms.mdb", and the library folder's own entry becomes the empty string that
                // `base` begins with.
                entry.remove(0, static_cast<qsizetype>(std::strlen("Tabularix_Data/")));
            }
            // Both lists are sorted, because the order of the entries in the archive is not part
            // of what is promised.
            entries.sort();
            QStringList expected = shape.archive;
            expected.sort();
            EXPECT_EQ(entries, expected) << name.toStdString();
            platform::extractArchive(archive, f.path("Restored"), {"*"});
            // Each entry holds what the reports read at its path in the library.
            for (const QString& entry : entries) {
                const QString restored = f.path("Restored/Tabularix_Data/") + entry;
                // Read through the links of the library, so for a linked file this is the content
                // of its target, which the archive must hold as an ordinary file.
                const QString live = f.library + u'/' + entry;
                if (entry.isEmpty() || entry.endsWith(u'/'))
                    continue;
                if (!entry.endsWith(".mdb")) {
                    EXPECT_EQ(fileBytes(restored), fileBytes(live)) << entry.toStdString();
                    continue;
                }
                EXPECT_EQ(integrityOf(restored), "ok") << entry.toStdString();
                EXPECT_EQ(dumpDatabase(restored), dumpDatabase(live)) << entry.toStdString();
            }
            // Rows with two archives extract into the same folder, and files left from the first
            // could hide what the second lacks.
            QDir(f.path("Restored")).removeRecursively();
        }
        // Some rows take all access from a folder. It has to be restored before `dir` goes, as a
        // folder that cannot be entered cannot be emptied.
        reopenFolders(f.root);
    }
    // The skip comes after the loop, so the rows that could run have been checked by then, and a
    // failure among them still counts.
    if (rows.untried())
        GTEST_SKIP() << RowsAsTheirUser::untriedReason;
}

} // namespace
