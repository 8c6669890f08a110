/*
 * Checks the SQLite connection wrapper on real files in a folder made anew for each test. Many
 * tests start from a one-table database or a copy of a blank template, open one or more
 * connections on it, and read back through prepared statements what was written. Transaction and
 * Savepoint are tried both ways, ended by their own call and abandoned by an exception. Failures
 * arrive as DbError, and the tests look at its text, its statement or its busy flag, because
 * callers depend on them to name the file and to tell a lock from other errors.
 */
#include "platform/db/Database.h"
#include "tests/support/HotJournal.h"
#include "tests/support/UnprivilegedUser.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

using platform::Database;
using platform::DbError;
using platform::Savepoint;
using platform::Statement;
using platform::Transaction;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, with helpers for databases in it.
class DatabaseTest : public ::testing::Test {
protected:
    // Only builds the path; nothing is created, which the test of a missing file relies on.
    fs::path file(const std::string& name) const { return fs::path(m_dir.path().toStdString()) / name; }

    // A copy of one of the blank templates made by the build.
    fs::path fromTemplate(const std::string& name) const
    {
        // Tests write to the copy, so the template in the resource folder stays blank. copy_file
        // fails when the target exists, so a test can take each template once.
        const fs::path copy = file(name);
        fs::copy_file(fs::path(TABULARIX_RESOURCE_DIR) / name, copy);
        return copy;
    }

    // A database with one table t(id, name TEXT, n INTEGER).
    fs::path simpleDatabase() const
    {
        const fs::path path = file("simple.mdb");
        // The connection is a temporary that ends with this statement, so a test starts with just
        // the connections it opens itself. As create refuses an existing file, this helper works
        // once per test.
        Database::create(path).exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, n INTEGER)");
        return path;
    }

    // The table name is joined into the text because SQLite takes no parameter in place of a table
    // name; pass only names written in the tests.
    static std::int64_t count(Database& db, const std::string& table)
    {
        auto statement = db.prepare("SELECT COUNT(*) AS c FROM " + table);
        statement.step();
        return statement.integer("c");
    }

    // A test's own connections are locals of its body and are gone before the fixture removes this
    // folder.
    QTemporaryDir m_dir;
};

// Gives the text of the DbError that the action throws. Another kind of exception passes through
// and fails the test. The fallback text contains no path, so a search for the file's name fails
// when nothing was thrown.
std::string messageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const DbError& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST_F(DatabaseTest, OpeningAMissingFileThrowsNamingItAndCreatesNothing)
{
    // SQLite's plain open call creates a missing file, so the read-write mode is the one that
    // could leave an empty database behind. The folder is examined after each mode, so that
    // neither can prepare the file for the other.
    for (const auto mode : {Database::Mode::ReadWrite, Database::Mode::ReadOnly}) {
        const fs::path missing = file("forms.mdb");
        const std::string message = messageOf([&] { Database db(missing, mode); });
        EXPECT_NE(message.find(missing.string()), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(missing));
        EXPECT_TRUE(fs::is_empty(m_dir.path().toStdString())) << "no journal or other file is left";
    }
}

TEST_F(DatabaseTest, AFileThatIsNotADatabaseIsRefusedNamingIt)
{
    const fs::path path = file("old.mdb");
    // The stream is a temporary, so the text is written out and the file closed before the first
    // open. SQLite by itself reads the header only at the first access; for the constructor to
    // throw here, it has to read the file before it returns.
    std::ofstream(path) << "Standard Jet DB, not SQLite";
    for (const auto mode : {Database::Mode::ReadWrite, Database::Mode::ReadOnly}) {
        const std::string message = messageOf([&] { Database db(path, mode); });
        EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    }
}

TEST_F(DatabaseTest, ADatabaseInAFolderThatCannotBeEnteredIsRefusedNamingIt)
{
    const fs::path folder = file("Locked");
    fs::create_directory(folder);
    const fs::path path = folder / "data.mdb";
    // The database has to be created before the folder loses its execute right, since afterwards
    // nothing in it can be reached.
    Database::create(path);
    ASSERT_EQ(::chmod(folder.c_str(), 0400), 0); // its names can be listed, not looked up
    // Root passes over folder rights, so the opens run as another user. That action returns one
    // text, so the messages of both modes are joined and compared outside it.
    const std::optional<QString> message = asUserWhoCannotReadEverything(m_dir.path(), [&] {
        std::string said;
        for (const auto mode : {Database::Mode::ReadWrite, Database::Mode::ReadOnly})
            said += messageOf([&] { Database db(path, mode); }) + "\n";
        return QString::fromStdString(said);
    });
    ::chmod(folder.c_str(), 0700);
    // The folder has its rights back by now, so a skipped test also leaves something that can be
    // removed.
    if (!message)
        GTEST_SKIP() << "The tests run as root and cannot become the user nobody.";
    // Both modes must fail with the same message, which is why the expected text appears twice
    // below. Its second half is SQLite's own wording.
    const std::string refused = "Cannot open the database " + path.string() + ": unable to open database file\n";
    EXPECT_EQ(message->toStdString(), refused + refused);
}

TEST_F(DatabaseTest, CreateRefusesAnExistingFile)
{
    const fs::path path = simpleDatabase();
    // No other connection is open at this point, so the refusal comes from the file being there
    // and not from a lock.
    EXPECT_THROW(Database::create(path), DbError);
    Database db(path);
    EXPECT_EQ(count(db, "t"), 0) << "the existing database is untouched";
}

TEST_F(DatabaseTest, TheBlankTemplatesHoldTheirTables)
{
    struct Case {
        const char* file;
        std::vector<std::string> tables;
    };
    // The names stand in alphabetical order because the query sorts them.
    const Case cases[] = {
        {"forms.mdb", {"DataArea", "Form"}},
        {"data.mdb", {"ControlTable", "Data", "TempTable", "TempTableX", "TempTableY"}},
        {"report.mdb", {"DataArea", "Form", "Queries"}},
    };
    for (const Case& c : cases) {
        // The templates are opened in place, read-only, so that looking at them cannot change
        // them.
        Database db(fs::path(TABULARIX_RESOURCE_DIR) / c.file, Database::Mode::ReadOnly);
        // Names that begin with sqlite belong to SQLite itself, such as sqlite_sequence, which it
        // adds for AUTOINCREMENT columns.
        auto statement =
            db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY name");
        std::vector<std::string> tables;
        while (statement.step())
            tables.push_back(statement.text("name"));
        EXPECT_EQ(tables, c.tables) << c.file;
    }
}

TEST_F(DatabaseTest, AConnectionTurnsAWalFileBackToTheRollbackJournal)
{
    const fs::path path = simpleDatabase();
    {
        // WAL mode is stored in the file and outlasts the connection, so the next one would find
        // it still set. This connection must close first: SQLite cannot leave WAL mode while
        // another connection has the file open.
        Database db(path);
        db.exec("PRAGMA journal_mode=WAL");
    }
    Database db(path);
    auto statement = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.text(0), "delete");
}

TEST_F(DatabaseTest, ADoubleQuotedTextIsANameAndNeverAString)
{
    Database db(fromTemplate("forms.mdb"));
    db.prepare("INSERT INTO [Form] ([FileName]) VALUES (?)").bind(1, "Sales.xlsx").run();
    db.prepare("INSERT INTO [Form] ([FileName]) VALUES (?)").bind(1, "Costs.xlsx").run();

    // SQLite can be built to take an unknown name in double quotes as a text, in which case this
    // would return abc. A misspelt column would then compare as a constant and go unnoticed.
    EXPECT_THROW(db.prepare("SELECT \"abc\""), DbError);
    // Read as a text this would find the one row; as a name it is an error, not a silent match.
    EXPECT_THROW(db.prepare("SELECT [ID] FROM [Form] WHERE [FileName] = \"Sales.xlsx\""), DbError);

    // The same search with a bound value finds one of the two rows, so the error above is about
    // the quotes and not about missing data.
    auto bound = db.prepare("SELECT COUNT(*) AS c FROM [Form] WHERE [FileName] = ?");
    bound.bind(1, "Sales.xlsx");
    ASSERT_TRUE(bound.step());
    EXPECT_EQ(bound.integer("c"), 1);
}

TEST_F(DatabaseTest, ATransactionRollsBackWhenDestroyedWithoutCommit)
{
    Database db(simpleDatabase());
    {
        Transaction transaction(db);
        db.exec("INSERT INTO t (name) VALUES ('a')");
        // A connection sees its own uncommitted row. The 1 here proves that the insert worked, so
        // the 0 after the block can only come from the rollback.
        EXPECT_EQ(count(db, "t"), 1);
    }
    EXPECT_EQ(count(db, "t"), 0);
}

TEST_F(DatabaseTest, ATransactionRollsBackWhenAnErrorLeavesItsScope)
{
    Database db(simpleDatabase());
    // The second insert fails before commit is reached. SQLite keeps a transaction open after such
    // an error, so it is the destructor of Transaction, run while the exception leaves the block,
    // that ends it.
    EXPECT_THROW(
        {
            Transaction transaction(db);
            db.exec("INSERT INTO t (name) VALUES ('a')");
            db.exec("INSERT INTO missing_table VALUES (1)");
            transaction.commit();
        },
        DbError);
    EXPECT_EQ(count(db, "t"), 0);
    // BEGIN within an open transaction is an error in SQLite, so this line throws if one is still
    // there. The same probe ends the two savepoint tests below.
    db.exec("BEGIN IMMEDIATE; ROLLBACK"); // no transaction was left open
}

TEST_F(DatabaseTest, ASavepointLeftByAnErrorUndoesOnlyItsOwnRows)
{
    Database db(simpleDatabase());
    Transaction transaction(db);
    db.exec("INSERT INTO t (name) VALUES ('before')");
    // Two rows are in the table when the error comes. Leaving the block undoes "inside" alone, and
    // the outer transaction must remain usable so that its commit can keep "before": one row in
    // the end.
    EXPECT_THROW(
        {
            Savepoint savepoint(db);
            db.exec("INSERT INTO t (name) VALUES ('inside')");
            db.exec("INSERT INTO missing_table VALUES (1)");
            savepoint.release();
        },
        DbError);
    transaction.commit();
    EXPECT_EQ(count(db, "t"), 1);
    db.exec("BEGIN IMMEDIATE; ROLLBACK"); // nothing was left open
}

TEST_F(DatabaseTest, AReleasedSavepointOutsideATransactionKeepsItsRows)
{
    Database db(simpleDatabase());
    {
        // Outside a transaction SQLite starts one with the savepoint, and releasing that outermost
        // savepoint commits it. Without the release both rows would be undone.
        Savepoint savepoint(db);
        // exec runs several statements from one text, which prepare refuses.
        db.exec("INSERT INTO t (name) VALUES ('a'); INSERT INTO t (name) VALUES ('b')");
        savepoint.release();
    }
    EXPECT_EQ(count(db, "t"), 2);
    db.exec("BEGIN IMMEDIATE; ROLLBACK");
}

TEST_F(DatabaseTest, ACommittedTransactionKeepsItsRowsForOtherConnections)
{
    const fs::path path = simpleDatabase();
    Database db(path);
    {
        Transaction transaction(db);
        db.exec("INSERT INTO t (name) VALUES ('a'); INSERT INTO t (name) VALUES ('b')");
        transaction.commit();
    }
    // The first connection is still open, so the rows are visible because of the commit and not
    // because a connection was closed.
    Database other(path, Database::Mode::ReadOnly);
    EXPECT_EQ(count(other, "t"), 2);
}

TEST_F(DatabaseTest, AWriteFailsAsBusyWhileAnotherConnectionHoldsTheWriteLock)
{
    const fs::path path = simpleDatabase();
    Database writer(path);
    Database other(path);
    // A short wait keeps the two refused writes below from holding up the test.
    other.setBusyTimeout(std::chrono::milliseconds(50));

    {
        // This transaction runs no statement, yet the writes below are refused: it takes the write
        // lock when it is made, not at its first write. Code that reads and then writes inside one
        // therefore cannot find the lock gone halfway.
        Transaction holding(writer);
        try {
            other.exec("INSERT INTO t (name) VALUES ('x')");
            ADD_FAILURE() << "the write went through";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isBusy()) << e.what();
        }
        try {
            // Here the constructor itself throws, so no object exists and no destructor runs for
            // it.
            Transaction second(other);
            ADD_FAILURE() << "a second write transaction began";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.isBusy()) << e.what();
        }
        // With the rollback journal, a connection that holds the write lock but is not yet writing
        // to the file leaves readers free.
        EXPECT_EQ(count(other, "t"), 0) << "reading still works";
    }
    // The end of the block rolled back and freed the lock. That this write succeeds also shows
    // that the two refusals left the connection usable.
    other.exec("INSERT INTO t (name) VALUES ('x')");
    EXPECT_EQ(count(writer, "t"), 1);
}

TEST_F(DatabaseTest, NullFieldsReadAsEmptyTextZeroAndNoValue)
{
    Database db(simpleDatabase());
    // The first row holds NULL in both fields, the second an empty text and a zero. Reading them
    // with text, textView or integer gives the same results for both rows.
    db.exec("INSERT INTO t (name, n) VALUES (NULL, NULL)");
    db.prepare("INSERT INTO t (name, n) VALUES (?, ?)").bind(1, "").bind(2, 0).run();

    auto statement = db.prepare("SELECT name, n FROM t ORDER BY id");
    ASSERT_TRUE(statement.step());
    EXPECT_TRUE(statement.isNull("name"));
    EXPECT_EQ(statement.text("name"), "");
    EXPECT_EQ(statement.integer("n"), 0);
    EXPECT_EQ(statement.optionalText("name"), std::nullopt);
    EXPECT_EQ(statement.textView(0), "");

    ASSERT_TRUE(statement.step());
    EXPECT_FALSE(statement.isNull("name"));
    // Only isNull and optionalText tell the rows apart: an empty text is a value, a NULL is none.
    // Use one of them where the difference matters.
    EXPECT_EQ(statement.optionalText("name"), std::optional<std::string>(""));
    EXPECT_FALSE(statement.step());
}

TEST_F(DatabaseTest, FieldsAreFoundByNameWithoutRegardToCaseAndBracketedNamesWork)
{
    Database db(fromTemplate("data.mdb"));
    // The slash in the column's name makes the brackets necessary in SQL. The parameter is bound
    // with its colon here.
    db.prepare("INSERT INTO [ControlTable] ([Date/Time]) VALUES (:stamp)").bind(":stamp", "2024/01/31 08:05:00").run();
    auto statement = db.prepare("SELECT [RegID], [Date/Time] FROM [ControlTable]");
    ASSERT_TRUE(statement.step());
    // Fields are asked for by the bare name, without the brackets.
    EXPECT_EQ(statement.text("Date/Time"), "2024/01/31 08:05:00");
    EXPECT_EQ(statement.text("date/time"), "2024/01/31 08:05:00");
    // RegID is left out of the INSERT, yet matches the row id that SQLite gave the new row.
    EXPECT_EQ(statement.integer("RegID"), db.lastInsertId());
}

TEST_F(DatabaseTest, AnUnknownFieldThrowsNamingTheFieldAndTheStatement)
{
    Database db(simpleDatabase());
    db.exec("INSERT INTO t (name) VALUES ('a')");
    auto statement = db.prepare("SELECT name FROM t");
    // A row is available, so the error below can only be about the name.
    ASSERT_TRUE(statement.step());
    try {
        statement.text("Nmae");
        ADD_FAILURE() << "nothing thrown";
    } catch (const DbError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("Nmae"), std::string::npos) << message;
        EXPECT_EQ(e.statement(), "SELECT name FROM t");
    }
}

TEST_F(DatabaseTest, FieldsCannotBeReadWhenNoRowIsAvailable)
{
    Database db(simpleDatabase());
    auto statement = db.prepare("SELECT name FROM t");
    // Reading before the first step and after the last row throws. An empty result would look just
    // like a NULL field, which text also reads as "".
    EXPECT_THROW(statement.text("name"), DbError);
    EXPECT_FALSE(statement.step());
    EXPECT_THROW(statement.text("name"), DbError);
}

TEST_F(DatabaseTest, ParametersBindByPositionAndByNameWithOrWithoutTheColon)
{
    Database db(simpleDatabase());
    auto insert = db.prepare("INSERT INTO t (name, n) VALUES (:name, :n)");
    insert.bind(":name", std::string("a")).bind("n", std::int64_t{7});
    // run returns the number of rows changed.
    EXPECT_EQ(insert.run(), 1);
    // The statement is bound again right after run, with no reset in between. SQLite refuses to
    // bind to a statement that was stepped and not reset, so run has to leave it reset.
    insert.bind(1, "b").bind(2, 8);
    EXPECT_EQ(insert.run(), 1);
    // An unknown name and a position past the last parameter throw; the statement has two, so 3 is
    // out of range.
    EXPECT_THROW(insert.bind(":missing", std::string("x")), DbError);
    EXPECT_THROW(insert.bind(3, "x"), DbError);

    auto select = db.prepare("SELECT name, n FROM t ORDER BY id");
    std::vector<std::pair<std::string, std::int64_t>> rows;
    while (select.step())
        rows.emplace_back(select.text("name"), select.integer("n"));
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, std::int64_t>>{{"a", 7}, {"b", 8}}));
}

TEST_F(DatabaseTest, PreparingMoreThanOneStatementIsRefused)
{
    Database db(simpleDatabase());
    // SQLite compiles only the first statement of a text and hands back the rest. Without this
    // refusal the DELETE would run and the DROP would be dropped without a word.
    EXPECT_THROW(db.prepare("DELETE FROM t; DROP TABLE t"), DbError);
    EXPECT_EQ(count(db, "t"), 0) << "the table is still there";
    // A remainder that holds only a comment is no second statement and is accepted.
    EXPECT_NO_THROW(db.prepare("SELECT 1; -- a trailing comment"));
}

TEST_F(DatabaseTest, AReadOnlyConnectionCannotWrite)
{
    Database db(simpleDatabase(), Database::Mode::ReadOnly);
    EXPECT_THROW(db.exec("INSERT INTO t (name) VALUES ('a')"), DbError);
}

TEST_F(DatabaseTest, AReadOnlyConnectionWritesItsOwnTemporaryTables)
{
    Database db(simpleDatabase(), Database::Mode::ReadOnly);
    // Temporary tables live in a database of their own that belongs to the connection, so they can
    // be written although the file cannot.
    db.exec("CREATE TEMP TABLE [TempTable] ([RegID] INTEGER PRIMARY KEY)");
    db.exec("SAVEPOINT scratch");
    db.prepare("INSERT INTO [TempTable] ([RegID]) VALUES (?)").bind(1, 7).run();
    db.exec("RELEASE scratch");
    auto statement = db.prepare("SELECT [RegID] FROM [TempTable]");
    ASSERT_TRUE(statement.step());
    // The column holds an integer; textView gives SQLite's text form of it.
    EXPECT_EQ(statement.textView(0), "7");
}

TEST_F(DatabaseTest, AReadOnlyConnectionReadsTheCommittedStateOfAFileAKilledWriterLeft)
{
    const fs::path path = simpleDatabase();
    {
        Database db(path);
        // Each name has 210 characters, 10 of "committed " and 200 digits, so 3000 rows come to
        // about 630 KB and spread over many pages.
        db.exec("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 3000) "
                "INSERT INTO t (name, n) SELECT printf('committed %0200d', n), n FROM k");
    }
    // The unfinished change rewrites each name and deletes every third row, 1000 of 3000. Had it
    // reached the reader, the count or the number of names that begin with "committed" would be
    // off.
    leaveHotJournal(path, "UPDATE t SET name = printf('unfinished %0300d', n); DELETE FROM t WHERE n % 3 = 0");

    // A plain read-only connection cannot roll back a hot journal, because that means writing to
    // the file; SQLite reports an error instead. The wrapper has to get the rollback done and
    // still hand out a connection that refuses writes.
    Database db(path, Database::Mode::ReadOnly);
    // LIKE yields 1 or 0 for each row, so the sum counts the names that match.
    auto rows = db.prepare("SELECT COUNT(*) AS c, SUM(name LIKE 'committed %') AS kept FROM t");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.integer("c"), 3000);
    EXPECT_EQ(rows.integer("kept"), 3000);
    auto check = db.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), "ok");
    EXPECT_FALSE(fs::exists(path.string() + "-journal")) << "rolled back and gone";
    EXPECT_THROW(db.exec("DELETE FROM t"), DbError) << "and still read-only";
}

TEST_F(DatabaseTest, ANamedPipeIsRefusedWithoutWaitingForAWriter)
{
    // Opening a pipe to read waits until something opens it to write. Nothing does so here, so an
    // open without a check on the kind of file would hang the test instead of failing it.
    const fs::path pipe = file("Sales.xlsx.mdb");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const Database::Mode mode : {Database::Mode::ReadOnly, Database::Mode::ReadWrite}) {
        const std::string message = messageOf([&] { Database db(pipe, mode); });
        EXPECT_NE(message.find(pipe.string()), std::string::npos) << message;
        EXPECT_NE(message.find("it is not a file"), std::string::npos) << message;
    }
    // A folder is refused in the same words, this time through the default mode.
    EXPECT_NE(messageOf([&] { Database db(m_dir.path().toStdString()); }).find("it is not a file"), std::string::npos);
}

TEST_F(DatabaseTest, APipeUnderACompanionsNameIsRefusedNamingItWithoutWaiting)
{
    // SQLite opens the journal (and a WAL file) beside the database as soon as one is there, and would
    // wait in open() or read() on a pipe for ever. A database reached through a link has its
    // companions beside the file the link leads to.
    const fs::path database = simpleDatabase();
    const fs::path linked = file("linked.mdb");
    fs::create_symlink(database, linked);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const fs::path pipe = database.string() + suffix;
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0) << suffix;
        // The message names the database as it was opened, but the pipe where it really lies: for
        // linked.mdb and -wal that is linked.mdb and simple.mdb-wal.
        for (const fs::path& opened : {database, linked}) {
            for (const Database::Mode mode : {Database::Mode::ReadOnly, Database::Mode::ReadWrite}) {
                const std::string message = messageOf([&] { Database db(opened, mode); });
                EXPECT_EQ(message, "Cannot open the database " + opened.string() + ": " + pipe.string() +
                                       " beside it is not a file");
            }
        }
        // The pipe must go before the next suffix is tried, or two would be there and the message
        // could name the wrong one.
        fs::remove(pipe);
    }
    Database db(linked); // regular companions, or none, open as before
    EXPECT_EQ(count(db, "t"), 0);
}

TEST_F(DatabaseTest, FormIdsAreNotReusedAfterADelete)
{
    Database db(fromTemplate("forms.mdb"));
    auto insert = db.prepare("INSERT INTO [Form] ([FileName]) VALUES (?)");
    insert.bind(1, "A.xlsx").run();
    insert.bind(1, "B.xlsx").run();
    const std::int64_t last = db.lastInsertId();
    // The row with the highest id is deleted, the one case in which a plain integer key would hand
    // out the same number again. If A and B got 1 and 2, C must get 3, so that an id kept
    // elsewhere never leads to another form.
    db.prepare("DELETE FROM [Form] WHERE [ID] = ?").bind(1, last).run();
    insert.bind(1, "C.xlsx").run();
    EXPECT_EQ(db.lastInsertId(), last + 1);
}

TEST_F(DatabaseTest, FileNamesAreFoundWithoutRegardToCase)
{
    Database db(fromTemplate("forms.mdb"));
    db.prepare("INSERT INTO [Form] ([FileName]) VALUES (?)").bind(1, "Sales.xlsx").run();
    const std::int64_t id = db.lastInsertId();

    for (const char* spelling : {"Sales.xlsx", "SALES.XLSX", "sales.xlsx"}) {
        // The query names no collation, so the match comes from how the template defines the
        // column.
        auto find = db.prepare("SELECT [ID] FROM [Form] WHERE [FileName] = ?");
        find.bind(1, spelling);
        ASSERT_TRUE(find.step()) << spelling;
        EXPECT_EQ(find.integer("ID"), id) << spelling;
    }
}

} // namespace

namespace {

TEST_F(DatabaseTest, ABackupCopiesWhatIsCommittedWhileAnotherConnectionWrites)
{
    const fs::path path = simpleDatabase();
    Database writer(path);
    writer.exec("INSERT INTO t (name) VALUES ('kept')");
    // The open transaction both adds a row and deletes the committed one, so a copy that took in
    // any of it would lack "kept" or hold "uncommitted".
    Transaction writing(writer);
    writer.exec("INSERT INTO t (name) VALUES ('uncommitted'); DELETE FROM t WHERE name = 'kept'");

    // The copy is made over a connection of its own, since the writer's would see its own
    // unfinished changes.
    Database(path, Database::Mode::ReadOnly).backupInto(file("copy.mdb"));
    Database copy(file("copy.mdb"), Database::Mode::ReadOnly);
    auto rows = copy.prepare("SELECT name FROM t");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.text("name"), "kept");
    EXPECT_FALSE(rows.step());
    auto check = copy.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), "ok");
}

TEST_F(DatabaseTest, ABackupNeverOverwritesAFileAndLeavesNothingWhenItFails)
{
    const fs::path path = simpleDatabase();
    Database db(path);
    {
        std::ofstream existing(file("taken.mdb"));
        existing << "someone's file";
    }
    EXPECT_THROW(db.backupInto(file("taken.mdb")), DbError);
    EXPECT_EQ(fs::file_size(file("taken.mdb")), 14u);

    // The reader is opened before the lock is taken, because opening reads the file too and would
    // already fail under an exclusive lock.
    Database reader(path, Database::Mode::ReadOnly);
    reader.setBusyTimeout(std::chrono::milliseconds(100));
    Database holder(path);
    holder.exec("BEGIN EXCLUSIVE");
    try {
        reader.backupInto(file("copy.mdb"));
        ADD_FAILURE() << "copied past an exclusive lock";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.isBusy()) << e.what();
    }
    // A failed backup must not leave a partial copy, which would look like a good one and also
    // block the next try, as existing files are refused.
    EXPECT_FALSE(fs::exists(file("copy.mdb")));
    holder.exec("ROLLBACK");
}

} // namespace

namespace {

// Compares two texts under CASEFOLD and returns 0, -1 or 1. The query yields two flags, equal and
// less; with neither set, left is the greater. For "a" and "B" the flags are 0 and 1, which gives
// -1. The numbered parameters are used twice but bound once.
int casefoldOrder(Database& db, const char* left, const char* right)
{
    auto query = db.prepare("SELECT (?1 = ?2 COLLATE CASEFOLD), (?1 < ?2 COLLATE CASEFOLD)");
    query.bind(1, left).bind(2, right);
    query.step();
    return query.integer(0) ? 0 : query.integer(1) ? -1 : 1;
}

} // namespace

TEST_F(DatabaseTest, CasefoldComparesTextsWithoutRegardToTheCaseOfAnyLetter)
{
    struct Case {
        const char* left;
        const char* right;
        int expected;
    };
    // Where the folded texts differ, the first different letter decides by its code: ß comes after
    // s and ü after u. A text that is the beginning of another comes before it, as Sales before
    // Sales.xlsx. "a" before "B" is the reverse of their byte order.
    const Case cases[] = {
        {"Sales.xlsx", "SALES.XLSX", 0},
        {"Über.xlsx", "über.xlsx", 0},
        {"ÜBER.xlsx", "über.xlsx", 0},
        {"Café", "CAFÉ", 0},
        {"ΣΟΦΙΑ", "σοφια", 0},
        {"σ", "ς", 0}, // the final sigma folds to sigma
        {"Москва", "МОСКВА", 0},
        {"\u212A", "k", 0},       // the Kelvin sign folds to an ASCII k
        {"straße", "STRASSE", 1}, // ß folds to itself, one letter for two
        {"Über.xlsx", "Uber.xlsx", 1},
        {"a", "B", -1},
        {"B", "a", 1},
        {"Sales", "Sales.xlsx", -1},
        {"", "", 0},
        {"abc", "ab", 1},
    };
    Database db = Database(simpleDatabase());
    for (const Case& c : cases) {
        EXPECT_EQ(casefoldOrder(db, c.left, c.right), c.expected) << c.left << " : " << c.right;
        // The swapped pair must give the opposite sign. A collation that is not consistent in this
        // way would leave SQLite with wrongly ordered indexes and sorts.
        EXPECT_EQ(casefoldOrder(db, c.right, c.left), -c.expected) << c.right << " : " << c.left;
    }
}

TEST_F(DatabaseTest, CasefoldLeavesTheIndexesOfNocaseColumnsAsTheyWere)
{
    const fs::path forms = fromTemplate("forms.mdb");
    {
        Database db(forms);
        // The names mix cases inside and outside ASCII. SQLite's own NOCASE folds only ASCII
        // letters, so it holds "über.xlsx" and "Über.xlsx" to be different.
        for (const char* name : {"über.xlsx", "Zeta.xlsx", "Über.xlsx", "alpha.xlsx", "ÄRGER.xlsx"})
            db.prepare("INSERT INTO [Form] ([FileName]) VALUES (?1)").bind(1, name).run();
    }
    Database db(forms);
    // The collation is named in the query and so takes the place of the column's own for this
    // comparison. Both spellings match, in the order in which they were inserted.
    auto found = db.prepare("SELECT [FileName] FROM [Form] WHERE [FileName] = ?1 COLLATE CASEFOLD ORDER BY [ID]");
    found.bind(1, "ÜBER.XLSX");
    std::vector<std::string> names;
    while (found.step())
        names.push_back(found.text(0));
    EXPECT_EQ(names, (std::vector<std::string>{"über.xlsx", "Über.xlsx"}));
    // integrity_check compares the order of index entries with the collation of their column. If
    // the connection had given NOCASE a new meaning, entries sorted by the old one would be
    // reported here.
    auto check = db.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), "ok");
}
