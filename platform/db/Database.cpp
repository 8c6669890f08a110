#include "platform/db/Database.h"

#include <QString>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::string withStatement(const std::string& message, const std::string& statement)
{
    return statement.empty() ? message : message + " (statement: " + statement + ")";
}

std::string fileOf(sqlite3* db)
{
    const char* name = db ? sqlite3_db_filename(db, "main") : nullptr;
    return name && *name ? name : "(no file)";
}

// The connection's last error, naming its file.
DbError lastError(sqlite3* db, int code, const std::string& statement = {})
{
    return DbError(code, fileOf(db) + ": " + sqlite3_errmsg(db), statement);
}

char asciiLower(unsigned char c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// The CASEFOLD collation: UTF-8 texts in the order of their case-folded letters, as the programs'
// own comparisons without regard to case take them. Texts of ASCII letters alone, the usual kind,
// are compared in place.
int compareCaseFolded(void*, int leftSize, const void* left, int rightSize, const void* right)
{
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    int at = 0;
    for (; at < leftSize && at < rightSize && a[at] < 0x80 && b[at] < 0x80; ++at) {
        if (const char x = asciiLower(a[at]), y = asciiLower(b[at]); x != y)
            return x < y ? -1 : 1;
    }
    if (at == leftSize || at == rightSize)
        return (leftSize - at > 0) - (rightSize - at > 0);
    // Up to here both are the same ASCII letters, so the rest decides, and a folded letter beyond
    // ASCII (the Kelvin sign is a k) meets its ASCII twin there. The same spelling, the usual match
    // of a name, needs no folding.
    if (leftSize == rightSize && std::memcmp(a + at, b + at, static_cast<std::size_t>(leftSize - at)) == 0)
        return 0;
    const int order =
        QString::fromUtf8(reinterpret_cast<const char*>(a + at), leftSize - at)
            .compare(QString::fromUtf8(reinterpret_cast<const char*>(b + at), rightSize - at), Qt::CaseInsensitive);
    return (order > 0) - (order < 0);
}

bool sameName(std::string_view a, std::string_view b)
{
    // SQL names ignore case, as Jet's field names did.
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace

// ---- DbError

DbError::DbError(int code, const std::string& message, std::string statement)
    : std::runtime_error(withStatement(message, statement)), m_code(code), m_statement(std::move(statement))
{
}

bool DbError::isBusy() const
{
    const int primary = m_code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// ---- Database

void Database::Closer::operator()(sqlite3* db) const
{
    // close_v2 waits for statements that outlive their connection instead of failing.
    sqlite3_close_v2(db);
}

namespace {

sqlite3* openConnection(const std::filesystem::path& file, int flags)
{
    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    if (code != SQLITE_OK) {
        const std::string message = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(code);
        sqlite3_close_v2(raw);
        std::string reason = message;
        // A folder on the way that cannot be entered leaves SQLite's own reason standing.
        std::error_code missing;
        if (!std::filesystem::exists(file, missing) && !missing)
            reason = "the file does not exist";
        throw DbError(code, "Cannot open the database " + file.string() + ": " + reason);
    }
    return raw;
}

// The files SQLite opens beside a database, named after it: a pipe under one of these names would
// hold open() or read() as one under the database's own name would.
constexpr const char* companionSuffixes[] = {"-journal", "-wal", "-shm"};

bool isPresentButNotAFile(const std::filesystem::path& file)
{
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

// A named pipe or a device under a database's name, or under the name of a file that SQLite opens
// beside it, would hold SQLite until some other program writes to it: only a regular file (or a
// link to one) with regular companions is opened. SQLite names the companions after the database's
// path with its links resolved, so they are looked for beside both.
void checkRegularFile(const std::filesystem::path& file)
{
    if (isPresentButNotAFile(file))
        throw DbError(SQLITE_CANTOPEN, "Cannot open the database " + file.string() + ": it is not a file");
    std::error_code error;
    std::vector<std::filesystem::path> names{file};
    const std::filesystem::path resolved = std::filesystem::canonical(file, error);
    if (!error && resolved != file)
        names.push_back(resolved);
    for (const std::filesystem::path& name : names) {
        for (const char* suffix : companionSuffixes) {
            std::filesystem::path companion = name;
            companion += suffix;
            if (isPresentButNotAFile(companion))
                throw DbError(SQLITE_CANTOPEN, "Cannot open the database " + file.string() + ": " + companion.string() +
                                                   " beside it is not a file");
        }
    }
}

// A writer killed inside its transaction leaves a hot journal, which SQLite rolls back when the file
// is next read, but only through a connection that may write; a read-only one fails with "attempt to
// write a readonly database" until a writer comes. This connection opens, lets SQLite restore the
// committed state, and closes.
void rollBackHotJournal(const std::filesystem::path& file, int busyTimeoutMs)
{
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> writer(
        openConnection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX), &sqlite3_close_v2);
    sqlite3_busy_timeout(writer.get(), busyTimeoutMs);
    const int code = sqlite3_exec(writer.get(), "PRAGMA schema_version", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        throw lastError(writer.get(), code);
}

} // namespace

Database::Database(const std::filesystem::path& file, Mode mode) : m_path(file)
{
    checkRegularFile(file);

    // Memory statistics take a global lock on every allocation; nothing here reads them. The setting
    // only takes before SQLite's first use, so later calls fail harmlessly.
    static const bool memoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)memoryStatisticsOff;

    // Without SQLITE_OPEN_CREATE a missing file fails, as Jet did, instead of appearing empty.
    // A connection is used by the one thread that opened it, so SQLite's own locking of it is waste.
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    m_db.reset(openConnection(file, flags));
    setBusyTimeout(defaultBusyTimeout);

    // Jet read "x" as a text; SQLite would read it as a column name first and a text only when no
    // column matches. With these off it is always a name, so a stray literal fails loudly.
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);

    // SQLite's NOCASE folds A-Z alone, so "Über" and "über" would be two names. Redefining NOCASE
    // would put the catalogues' indexes, built in its order, out of order, and other programs open
    // the files with the built-in one; the queries that match names name CASEFOLD instead.
    if (const int code =
            sqlite3_create_collation_v2(m_db.get(), "CASEFOLD", SQLITE_UTF8, nullptr, compareCaseFolded, nullptr);
        code != SQLITE_OK)
        throw lastError(m_db.get(), code);

    // Reading the header proves the file is a database (an old Jet file is not) and opens a WAL
    // file if one is there, so that the journal mode below is the file's own.
    try {
        prepare("PRAGMA schema_version").step();
    } catch (const DbError&) {
        if (sqlite3_extended_errcode(m_db.get()) != SQLITE_READONLY_ROLLBACK)
            throw;
        rollBackHotJournal(file, m_busyTimeoutMs);
        prepare("PRAGMA schema_version").step();
    }
    if (mode == Mode::ReadWrite) {
        // WAL needs shared memory between the PCs, which a network drive does not give.
        auto journal = prepare("PRAGMA journal_mode");
        if (journal.step() && !sameName(journal.text(0), "delete")) {
            journal = prepare("PRAGMA journal_mode=DELETE");
            journal.step();
        }
    }
}

Database Database::create(const std::filesystem::path& file)
{
    if (std::filesystem::exists(file))
        throw DbError(SQLITE_CANTOPEN, "Cannot create the database " + file.string() + ": the file already exists");
    sqlite3_close_v2(openConnection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    return Database(file);
}

Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

void Database::setBusyTimeout(std::chrono::milliseconds timeout)
{
    m_busyTimeoutMs = static_cast<int>(timeout.count());
    sqlite3_busy_timeout(m_db.get(), m_busyTimeoutMs);
}

void Database::backupInto(const std::filesystem::path& target)
{
    if (std::filesystem::exists(target))
        throw DbError(SQLITE_CANTOPEN, "Cannot copy the database to " + target.string() + ": the file already exists");
    std::unique_ptr<sqlite3, Closer> copy(openConnection(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", m_db.get(), "main");
    int code = backup ? SQLITE_OK : sqlite3_errcode(copy.get());
    if (backup) {
        // One step copies every page under one read lock; a writer committing at that moment
        // makes it busy, so it is tried again until the busy timeout has passed.
        const int pause = 50;
        int waited = 0;
        do {
            code = sqlite3_backup_step(backup, -1);
            if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
                break;
            sqlite3_sleep(pause);
            waited += pause;
        } while (waited < m_busyTimeoutMs);
        sqlite3_backup_finish(backup);
    }
    if (code != SQLITE_DONE) {
        const std::string reason = sqlite3_errstr(code);
        copy.reset();
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        throw DbError(code, "Cannot copy the database " + m_path.string() + " to " + target.string() + ": " + reason);
    }
}

void Database::exec(std::string_view sql)
{
    const std::string text(sql);
    char* message = nullptr;
    const int code = sqlite3_exec(m_db.get(), text.c_str(), nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        const std::string reason = message ? message : sqlite3_errstr(code);
        sqlite3_free(message);
        throw DbError(code, fileOf(m_db.get()) + ": " + reason, text);
    }
}

Statement Database::prepare(std::string_view sql)
{
    std::string text(sql);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v2(m_db.get(), text.data(), static_cast<int>(text.size()), &raw, &tail);
    if (code != SQLITE_OK)
        throw lastError(m_db.get(), code, text);
    Statement statement(m_db.get(), raw, text);
    if (!raw)
        throw DbError(SQLITE_MISUSE, fileOf(m_db.get()) + ": the statement is empty", text);

    // Only the first statement would run: refuse the rest rather than drop it unseen.
    sqlite3_stmt* next = nullptr;
    const std::string_view rest(tail, static_cast<std::size_t>(text.data() + text.size() - tail));
    sqlite3_prepare_v2(m_db.get(), rest.data(), static_cast<int>(rest.size()), &next, nullptr);
    if (next) {
        sqlite3_finalize(next);
        throw DbError(SQLITE_MISUSE, fileOf(m_db.get()) + ": only one statement can be prepared at a time", text);
    }
    return statement;
}

std::int64_t Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db.get());
}

int Database::changes() const
{
    return sqlite3_changes(m_db.get());
}

// ---- Statement

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

Statement::Statement(sqlite3* db, sqlite3_stmt* statement, std::string sql)
    : m_db(db), m_statement(statement), m_sql(std::move(sql))
{
}

Statement::Statement(Statement&&) noexcept = default;
Statement& Statement::operator=(Statement&&) noexcept = default;
Statement::~Statement() = default;

void Statement::fail(int code) const
{
    throw lastError(m_db, code, m_sql);
}

void Statement::checkBind(int code)
{
    if (code != SQLITE_OK)
        fail(code);
}

Statement& Statement::bind(int index, const DbValue& value)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                bindNull(index);
            else
                bind(index, v);
        },
        value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text)
{
    checkBind(sqlite3_bind_text64(m_statement.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bindUncopied(int index, std::string_view text)
{
    checkBind(sqlite3_bind_text64(m_statement.get(), index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int index, std::int64_t number)
{
    checkBind(sqlite3_bind_int64(m_statement.get(), index, number));
    return *this;
}

Statement& Statement::bind(int index, double number)
{
    checkBind(sqlite3_bind_double(m_statement.get(), index, number));
    return *this;
}

Statement& Statement::bindNull(int index)
{
    checkBind(sqlite3_bind_null(m_statement.get(), index));
    return *this;
}

Statement& Statement::bind(std::string_view name, const DbValue& value)
{
    std::string key(name);
    int index = sqlite3_bind_parameter_index(m_statement.get(), key.c_str());
    if (index == 0 && !key.empty() && key.front() != ':' && key.front() != '@' && key.front() != '$')
        index = sqlite3_bind_parameter_index(m_statement.get(), (":" + key).c_str());
    if (index == 0)
        throw DbError(SQLITE_RANGE, fileOf(m_db) + ": the statement has no parameter " + key, m_sql);
    return bind(index, value);
}

bool Statement::step()
{
    const int code = sqlite3_step(m_statement.get());
    m_hasRow = code == SQLITE_ROW;
    if (code == SQLITE_ROW || code == SQLITE_DONE)
        return m_hasRow;
    DbError error = lastError(m_db, code, m_sql);
    // A failed statement still holds its read lock until it is reset.
    sqlite3_reset(m_statement.get());
    throw error;
}

int Statement::run()
{
    while (step()) {
    }
    const int changed = sqlite3_changes(m_db);
    reset();
    return changed;
}

void Statement::reset()
{
    m_hasRow = false;
    sqlite3_reset(m_statement.get());
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_statement.get());
}

std::string Statement::columnName(int index) const
{
    if (index < 0 || index >= columnCount())
        throw DbError(SQLITE_RANGE, fileOf(m_db) + ": no column " + std::to_string(index), m_sql);
    return sqlite3_column_name(m_statement.get(), index);
}

int Statement::columnIndex(std::string_view field) const
{
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        if (sameName(sqlite3_column_name(m_statement.get(), i), field))
            return checkedColumn(i);
    }
    throw DbError(SQLITE_RANGE, fileOf(m_db) + ": the result has no field \"" + std::string(field) + "\"", m_sql);
}

int Statement::checkedColumn(int column) const
{
    if (!m_hasRow)
        throw DbError(SQLITE_MISUSE, fileOf(m_db) + ": no row to read", m_sql);
    if (column < 0 || column >= columnCount())
        throw DbError(SQLITE_RANGE, fileOf(m_db) + ": no column " + std::to_string(column), m_sql);
    return column;
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement.get(), checkedColumn(column)) == SQLITE_NULL;
}

std::string Statement::text(int column) const
{
    const int index = checkedColumn(column);
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), index));
    if (!data)
        return {};
    return std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), index)));
}

std::string_view Statement::textView(int column) const
{
    const int index = checkedColumn(column);
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), index));
    if (!data)
        return {};
    return std::string_view(data, static_cast<std::size_t>(sqlite3_column_bytes(m_statement.get(), index)));
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement.get(), checkedColumn(column));
}

bool Statement::isNull(std::string_view field) const
{
    return isNull(columnIndex(field));
}

std::string Statement::text(std::string_view field) const
{
    return text(columnIndex(field));
}

std::int64_t Statement::integer(std::string_view field) const
{
    return integer(columnIndex(field));
}

double Statement::real(std::string_view field) const
{
    return sqlite3_column_double(m_statement.get(), columnIndex(field));
}

std::optional<std::string> Statement::optionalText(std::string_view field) const
{
    const int index = columnIndex(field);
    if (isNull(index))
        return std::nullopt;
    return text(index);
}

// ---- Transaction

Transaction::Transaction(Database& db) : m_db(db)
{
    // IMMEDIATE takes the write lock now, so a busy library fails here and not half-way through.
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    // SQLite may already have rolled back after some errors (a full disk, an I/O error).
    if (!m_done && m_db.m_db && sqlite3_get_autocommit(m_db.m_db.get()) == 0)
        sqlite3_exec(m_db.m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    m_done = true;
}

// Nested savepoints may share the name: SQLite acts on the innermost.
Savepoint::Savepoint(Database& db) : m_db(db)
{
    m_db.exec("SAVEPOINT tabularix");
}

Savepoint::~Savepoint()
{
    // After some errors SQLite has already rolled the whole transaction back; then both fail harmlessly.
    if (!m_done && m_db.m_db) {
        sqlite3_exec(m_db.m_db.get(), "ROLLBACK TO tabularix", nullptr, nullptr, nullptr);
        sqlite3_exec(m_db.m_db.get(), "RELEASE tabularix", nullptr, nullptr, nullptr);
    }
}

void Savepoint::release()
{
    m_db.exec("RELEASE tabularix");
    m_done = true;
}

} // namespace platform
