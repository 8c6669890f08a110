#pragma once
// A thin RAII layer over SQLite for the system's .mdb files.
// Connections open existing files only, wait on locks held by other PCs, reject double-quoted
// string literals and keep the rollback journal (a library may lie on a network drive).
// Every connection knows the collation CASEFOLD, which compares texts without regard to the case of
// any letter (NOCASE only folds A-Z): `WHERE [FileName] = ?1 COLLATE CASEFOLD`.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// Every failure of the database layer: the SQLite result code, the message and the statement.
class DbError : public std::runtime_error {
public:
    DbError(int code, const std::string& message, std::string statement = {});
    int code() const { return m_code; }
    const std::string& statement() const { return m_statement; }
    bool isBusy() const; // SQLITE_BUSY or SQLITE_LOCKED: another connection holds the file
private:
    int m_code;
    std::string m_statement;
};

// A bound value: Null, a whole number, a real number or a text.
using DbValue = std::variant<std::monostate, std::int64_t, double, std::string>;

class Statement;

// One connection to one database file. Movable, not copyable.
class Database {
public:
    enum class Mode { ReadWrite, ReadOnly };
    // How long a statement waits for a lock that another connection holds before it fails as busy.
    static constexpr std::chrono::milliseconds defaultBusyTimeout{10'000};

    // Opens an existing regular file; a missing file throws and is never created, and so does a
    // named pipe or a device, under the file's name or under that of a file SQLite opens beside it
    // ("-journal", "-wal", "-shm"): the message names it. A read-only connection writes nothing, except that a hot
    // journal of a writer killed in mid-transaction is first rolled back, so that it reads the committed state.
    explicit Database(const std::filesystem::path& file, Mode mode = Mode::ReadWrite);
    // The only way to make a new file (used by the build tool and tests); an existing file throws.
    static Database create(const std::filesystem::path& file);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    void exec(std::string_view sql);         // one or more statements without parameters
    Statement prepare(std::string_view sql); // exactly one statement
    std::int64_t lastInsertId() const;
    int changes() const; // rows changed by the last statement
    void setBusyTimeout(std::chrono::milliseconds timeout);
    // Copies a consistent snapshot of this database (what was committed when the copy began) into
    // the new file `target` with SQLite's backup API, waiting on other connections' locks up to the
    // busy timeout. An existing target throws; a failed copy removes what it wrote.
    void backupInto(const std::filesystem::path& target);
    const std::filesystem::path& path() const { return m_path; }

private:
    Database() = default;
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> m_db;
    std::filesystem::path m_path;
    int m_busyTimeoutMs = 0;
    friend class Statement;
    friend class Transaction;
    friend class Savepoint;
};

// A prepared statement: parameters bound by position (1-based) or by name (":name"),
// fields read by name, a NULL field reading as "" or 0.
class Statement {
public:
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();

    Statement& bind(int index, const DbValue& value);
    Statement& bind(int index, std::string_view text);
    // Binds the text without copying it: the caller keeps the bytes unchanged until the statement
    // has run or been reset. For bulk inserts, where the copy would be most of the cost.
    Statement& bindUncopied(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, std::int64_t number);
    Statement& bind(int index, int number) { return bind(index, std::int64_t{number}); }
    Statement& bind(int index, double number);
    Statement& bindNull(int index);
    Statement& bind(std::string_view name, const DbValue& value); // ":name", or the bare name

    // Steps once: true while a row is available. Fields can be read only while it is.
    bool step();
    // Runs a statement that returns no rows; returns the number of rows changed.
    int run();
    void reset(); // ready to run again, bindings kept

    int columnCount() const;
    std::string columnName(int index) const;
    bool isNull(std::string_view field) const;
    std::string text(std::string_view field) const;     // NULL reads as ""
    std::int64_t integer(std::string_view field) const; // NULL reads as 0
    double real(std::string_view field) const;
    std::optional<std::string> optionalText(std::string_view field) const;
    std::string text(int column) const;
    // The field's text without a copy: valid until the next step(), reset() or read of the field as
    // another type. NULL reads as "".
    std::string_view textView(int column) const;
    std::int64_t integer(int column) const;
    bool isNull(int column) const;

    const std::string& sql() const { return m_sql; }

private:
    Statement(sqlite3* db, sqlite3_stmt* statement, std::string sql);
    int columnIndex(std::string_view field) const;
    int checkedColumn(int column) const;
    void checkBind(int code);
    [[noreturn]] void fail(int code) const;
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const;
    };
    sqlite3* m_db = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
    std::string m_sql;
    bool m_hasRow = false;
    friend class Database;
};

// BEGIN IMMEDIATE on construction; rolls back on destruction unless commit() ran. Never throws
// from its destructor.
class Transaction {
public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Database& m_db;
    bool m_done = false;
};

// SAVEPOINT on construction: nested inside a transaction, or a deferred transaction of its own
// outside one. Undoes what was done since on destruction unless release() ran. Never throws from
// its destructor.
class Savepoint {
public:
    explicit Savepoint(Database& db);
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    ~Savepoint();
    void release();

private:
    Database& m_db;
    bool m_done = false;
};

} // namespace platform
