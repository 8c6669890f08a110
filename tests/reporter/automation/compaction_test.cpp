// Compaction of a library of real SQLite files: the order and labels of the two phases, data kept
// row for row, files that shrink, and databases in use or not databases at all left untouched.
#include "reporter/automation/Compaction.h"

#include "tests/reporter/automation/LibraryFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UnprivilegedUser.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <map>

using namespace reporter;

namespace {

// Both vectors keep the calls in the order they came, but apart from each other, so a new phase
// shows in values only by the index starting again at 0.
struct RecordingProgress : CompactionProgress {
    std::vector<std::pair<QString, QStringList>> phases;
    std::vector<int> values;
    void phase(const QString& label, const QStringList& files) override { phases.push_back({label, files}); }
    void at(int index) override { values.push_back(index); }
};

// Each test gets its own temporary library of five databases, three in the Database folder and two
// beside it, so a test may damage or delete files without touching another.
class CompactionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running. Without it, filePath() of an
        // invalid folder would be empty and the databases would be made below "/Database".
        ASSERT_TRUE(m_dir.isValid());
        m_library = m_dir.filePath("Tabularix_Data");
        // The names mix upper and lower case on purpose: sorting by bytes would give Old, Sales,
        // accounts, and Old.XLSX.MDB is only found if the ending is matched without regard to
        // case.
        for (const char* file : {"Database/Sales.xlsx.mdb", "Database/accounts.xlsx.mdb", "Database/Old.XLSX.MDB",
                                 "forms.mdb", "report.mdb"})
            makeDatabase(path(file));
    }
    QString path(const QString& relative) const { return m_library + "/" + relative; }

    QTemporaryDir m_dir;
    QString m_library;
};

TEST_F(CompactionTest, DataFilesThenSystemFilesEachByNameWithTheirLabels)
{
    // Neither file may turn up in a phase or in the results. The scratch file has the .mdb ending,
    // so the ending alone does not make a file one to compact.
    writeFile(path("tmp.mdb"), "a scratch file left by an older program");
    writeFile(path("Database/notes.txt"), "not a database");
    RecordingProgress progress;
    const std::vector<CompactResult> results = compactLibrary(m_library, progress);

    // Stops the test here on a wrong count, because the lines below index both phases.
    ASSERT_EQ(progress.phases.size(), 2u);
    EXPECT_EQ(progress.phases[0].first, "Compacting data files");
    // The order ignores case: "accounts" comes before "Old" although a lower-case letter has the
    // higher byte value.
    EXPECT_EQ(progress.phases[0].second, (QStringList{"accounts.xlsx.mdb", "Old.XLSX.MDB", "Sales.xlsx.mdb"}));
    EXPECT_EQ(progress.phases[1].first, "Compacting system files");
    EXPECT_EQ(progress.phases[1].second, (QStringList{"forms.mdb", "report.mdb"}));
    // The index counts within a phase: 0, 1, 2 for the three data files, then 0, 1 for the two
    // system files.
    EXPECT_EQ(progress.values, (std::vector<int>{0, 1, 2, 0, 1}));
    ASSERT_EQ(results.size(), 5u);
    for (const CompactResult& result : results)
        EXPECT_EQ(result.outcome, CompactOutcome::Compacted) << result.path.toStdString();
    EXPECT_EQ(fileBytes(path("tmp.mdb")), "a scratch file left by an older program");
}

TEST_F(CompactionTest, EveryDatabaseKeepsItsRowsAndGivesBackItsFreePages)
{
    // Contents and size of one database from each phase, taken before the compaction because it
    // rewrites the files in place.
    std::map<QString, std::pair<std::string, qint64>> before;
    for (const char* file : {"Database/Sales.xlsx.mdb", "forms.mdb"})
        before[file] = {dumpDatabase(path(file)), sizeOf(path(file))};
    RecordingProgress progress;
    compactLibrary(m_library, progress);
    for (const auto& [file, state] : before) {
        EXPECT_EQ(dumpDatabase(path(file)), state.first) << file.toStdString();
        // The file must fall below half its former size, so a mere rewrite of the same pages does
        // not pass. This relies on makeDatabase leaving enough free pages.
        EXPECT_LT(sizeOf(path(file)), state.second / 2) << file.toStdString();
        EXPECT_EQ(integrityOf(path(file)), "ok") << file.toStdString();
    }
    // This test never made a tmp.mdb, so one found here would have been left behind by the
    // compaction.
    EXPECT_FALSE(QFile::exists(path("tmp.mdb")));
}

TEST_F(CompactionTest, ADatabaseInUseOrNoDatabaseIsLeftAsItWasAndTheRestAreCompacted)
{
    // A SQLite file begins with a fixed header text, so a page full of "x" cannot pass for one.
    writeFile(path("Database/Broken.xlsx.mdb"), QByteArray(4096, 'x'));
    // Taken before the transaction opens and compared while it is still open, so neither the
    // pending insert nor the compaction may have altered the file by then.
    const QByteArray heldBytes = fileBytes(path("Database/Sales.xlsx.mdb"));
    platform::Database other(library::toPath(path("Database/Sales.xlsx.mdb")));
    platform::Transaction writing(other); // another PC in the middle of an import
    // The insert makes the connection hold SQLite's write lock until the commit below, and so
    // throughout the compaction.
    other.exec("INSERT INTO [Data] (DataName, Data) VALUES ('Sales', 'uncommitted')");

    RecordingProgress progress;
    const std::vector<CompactResult> results = compactLibrary(m_library, progress);
    std::map<QString, CompactOutcome> outcomes;
    // The bare file name is enough as a key because no name occurs in both folders.
    for (const CompactResult& result : results)
        outcomes[QFileInfo(result.path).fileName()] = result.outcome;
    EXPECT_EQ(outcomes["Sales.xlsx.mdb"], CompactOutcome::InUse);
    EXPECT_EQ(outcomes["Broken.xlsx.mdb"], CompactOutcome::NotADatabase);
    EXPECT_EQ(outcomes["accounts.xlsx.mdb"], CompactOutcome::Compacted);
    EXPECT_EQ(outcomes["report.mdb"], CompactOutcome::Compacted);
    EXPECT_EQ(fileBytes(path("Database/Sales.xlsx.mdb")), heldBytes);
    EXPECT_EQ(fileBytes(path("Database/Broken.xlsx.mdb")), QByteArray(4096, 'x'));

    // Only databases that were not compacted are listed, by their path relative to the library,
    // with Broken before Sales. The compacted ones add no line.
    EXPECT_EQ(compactionSummary(results, m_library), "These databases were not compacted and were left as they were:\n"
                                                     "Database/Broken.xlsx.mdb: not a database, or damaged\n"
                                                     "Database/Sales.xlsx.mdb: in use by another program or PC");
    // The held transaction must still be able to finish after the compaction has passed by, and
    // the database must be sound with its row added.
    writing.commit();
    EXPECT_EQ(integrityOf(path("Database/Sales.xlsx.mdb")), "ok");
}

TEST_F(CompactionTest, ADatabaseWithAPipeUnderACompanionsNameIsNamedAndTheRestAreCompacted)
{
    // SQLite would wait on the pipe for ever when it opened the journal or WAL file beside the database.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        // One data file and one system file, so the refusal is tested in both phases.
        for (const char* database : {"Database/Sales.xlsx.mdb", "report.mdb"})
            ASSERT_EQ(::mkfifo(QFile::encodeName(path(database) + suffix).constData(), 0600), 0);
        RecordingProgress progress;
        const std::vector<CompactResult> results = compactLibrary(m_library, progress);
        // The three-argument arg() fills all places in one pass, so a "%" in a path is not taken
        // for a place. With "-wal", the first line ends in "Sales.xlsx.mdb-wal beside it is not a
        // file".
        EXPECT_EQ(compactionSummary(results, m_library),
                  QString("These databases were not compacted and were left as they were:\n"
                          "Database/Sales.xlsx.mdb: Cannot open the database %1: %1%2 beside it is not a file\n"
                          "report.mdb: Cannot open the database %3: %3%2 beside it is not a file")
                      .arg(path("Database/Sales.xlsx.mdb"), suffix, path("report.mdb")));
        // A refused database still has its own result, so the count stays at five.
        EXPECT_EQ(results.size(), 5);
        // Removed before the next round, so that each round meets the pipe of its own suffix only
        // and the message can name no other.
        for (const char* database : {"Database/Sales.xlsx.mdb", "report.mdb"})
            QFile::remove(path(database) + suffix);
    }
}

TEST_F(CompactionTest, AnEmptyOrMissingDatabaseFolderOnlySkipsTheDataPhase)
{
    // entryList() gives names without their folder, hence the prefix when removing.
    for (const QString& name : QDir(path("Database")).entryList(QDir::Files))
        QFile::remove(path("Database/" + name));
    RecordingProgress progress;
    EXPECT_EQ(compactLibrary(m_library, progress).size(), 2u);
    // The data phase is still announced, with an empty list, so the phase for system files stays
    // the second one.
    EXPECT_TRUE(progress.phases[0].second.isEmpty());

    // A missing folder counts as no data files, unlike one that exists but cannot be read, which
    // the shapes below expect to be named in the message.
    QDir(path("Database")).removeRecursively();
    RecordingProgress again;
    EXPECT_EQ(compactLibrary(m_library, again).size(), 2u);
    // With nothing to report there is no heading either, just an empty text.
    EXPECT_EQ(compactionSummary({}, m_library), "");
}

// One shape of a library that the compaction cannot take whole per row: what it says at the end, and
// which databases it compacted.
TEST(CompactionShapesTest, WhatTheCompactionCannotReachIsNamedAndTheRestIsCompacted)
{
    const QString datafile = "Database/Sales.xlsx.mdb";
    const QString notCompacted = "These databases were not compacted and were left as they were:\n";
    const struct Shape {
        const char* name;
        // Returns void because the ASSERT macros used in some rows return without a value. A
        // failed one leaves only the lambda, not the test.
        std::function<void(const LibraryShape&)> make;
        QString location; // the data location: "{library}" or a path below "{root}"
        // The whole text expected from runCompaction, with "{library}" and "{root}" filled in for
        // each row's own folder.
        QString message;
        QStringList compacted; // the databases whose free pages were given back
        bool unreadable = false; // needs a user who cannot read a folder without permissions
    } shapes[] = {
        {"the library renamed away while the program runs",
         [](const LibraryShape& f) { ASSERT_TRUE(QDir().rename(f.library, f.library + "_old")); },
         "{library}",
         "The databases were not compacted. The data library {library} cannot be found.",
         {}},
        {"a location that is a link leading nowhere",
         [](const LibraryShape& f) { f.linkAs(f.root + "/Gone/Tabularix_Data", "Tabularix_Data"); },
         "{root}/Tabularix_Data",
         "The databases were not compacted. The data library {root}/Tabularix_Data cannot be found.",
         {}},
        {"a location that is a file",
         [](const LibraryShape& f) {
             // The folder has to go before a file can take its name. The databases go with it, so
             // the size check below finds none to compare.
             QDir(f.library).removeRecursively();
             writeFile(f.library, "not a folder");
         },
         "{library}",
         "The databases were not compacted. The data library {library} is not a folder.",
         {}},
        {"a location that is a loop of links",
         [](const LibraryShape& f) {
             // Tabularix_Data leads to Loop and Loop back to Tabularix_Data, so following either
             // one ends in the system's error for too many links.
             f.linkAs(f.root + "/Loop", "Tabularix_Data");
             f.linkAs(f.root + "/Tabularix_Data", "Loop");
         },
         "{root}/Tabularix_Data",
         "The databases were not compacted. The data library {root}/Tabularix_Data cannot be read (Too many levels "
         "of symbolic links).",
         {}},
        {"a library folder that cannot be read",
         [](const LibraryShape& f) { f.setMode("", 0); },
         "{library}",
         "The databases were not compacted. The data library {library} cannot be read (Permission denied).",
         {},
         true},
        {"a library folder whose names can be read but that cannot be entered",
         [](const LibraryShape& f) { f.setMode("", 0400); },
         "{library}",
         "The databases were not compacted. The data library {library} cannot be read (Permission denied).",
         {},
         true},
        {"a Database folder that cannot be read",
         [](const LibraryShape& f) { f.setMode("Database", 0); },
         "{library}",
         notCompacted + "Database: the folder cannot be read (Permission denied)",
         {"forms.mdb", "report.mdb"},
         true},
        {"a Database folder whose names can be read but that cannot be entered",
         [](const LibraryShape& f) { f.setMode("Database", 0400); },
         "{library}",
         notCompacted + "Database: the folder cannot be read (Permission denied)",
         {"forms.mdb", "report.mdb"},
         true},
        {"a Database that is a file",
         [](const LibraryShape& f) {
             QDir(f.library + "/Database").removeRecursively();
             writeFile(f.library + "/Database", "not a folder");
         },
         "{library}",
         notCompacted + "Database: not a folder",
         {"forms.mdb", "report.mdb"}},
        {"a Database that is a link leading nowhere",
         [](const LibraryShape& f) {
             // A link to nowhere differs from a missing Database folder: the latter is passed over
             // in silence, this one is named with its target.
             QDir(f.library + "/Database").removeRecursively();
             ASSERT_TRUE(QFile::link(f.root + "/Gone", f.library + "/Database"));
         },
         "{library}",
         notCompacted + "Database: a link to {root}/Gone, which cannot be reached (No such file or directory)",
         {"forms.mdb", "report.mdb"}},
        {"a datafile name that is no file",
         [](const LibraryShape& f) { ASSERT_TRUE(QDir().mkpath(f.library + "/Database/Folder.xlsx.mdb")); },
         "{library}",
         notCompacted + "Database/Folder.xlsx.mdb: Cannot open the database {library}/Database/Folder.xlsx.mdb: it "
                        "is not a file",
         {"Database/Sales.xlsx.mdb", "forms.mdb", "report.mdb"}},
    };

    // One object for the whole table, since it has to remember until the end whether a row could
    // not be tried.
    RowsAsTheirUser rows;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        // A fresh library for each row, so what one shape renames, deletes or locks cannot reach
        // the next.
        const LibraryShape f(dir);
        std::map<QString, qint64> sizes; // of the databases before the compaction
        for (const QString& database : {datafile, QString("forms.mdb"), QString("report.mdb")}) {
            makeDatabase(f.library + u'/' + database);
            sizes[database] = sizeOf(f.library + u'/' + database);
        }
        // Comes after the databases are made and measured, as some shapes close or remove the very
        // folders that hold them.
        shape.make(f);
        const QString location = f.expand(shape.location);
        // Wrapped as a function so that rows.run decides whether it is called. Holding location by
        // reference is fine because the call happens within this round of the loop.
        const std::function<QString()> compact = [&location] {
            RecordingProgress progress;
            return runCompaction(location, progress);
        };
        const std::optional<QString> message = rows.run(shape.unreadable, f.root, compact);
        // Permissions come back before the sizes are read, and before the check for an untried
        // row, so that the temporary folder can be deleted in either case.
        reopenFolders(f.root);
        if (!message) {
            continue;
        }
        EXPECT_EQ(*message, f.expand(shape.message));
        // For a closed Database folder, for example, forms.mdb and report.mdb must have shrunk
        // while Sales.xlsx.mdb keeps its size.
        for (const auto& [database, before] : sizes) {
            const QString path = f.library + u'/' + database;
            if (shape.compacted.contains(database)) {
                // Here any shrinking will do; the test of kept rows above asks for less than half.
                EXPECT_LT(sizeOf(path), before) << database.toStdString();
            } else if (QFileInfo(path).isFile()) {
                EXPECT_EQ(sizeOf(path), before) << database.toStdString();
            }
        }
    }
    // GTEST_SKIP returns from the test, so it stands after the loop, when the rows that could be
    // tried have been checked.
    if (rows.untried())
        GTEST_SKIP() << RowsAsTheirUser::untriedReason;
}

} // namespace
