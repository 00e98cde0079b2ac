/*
 * Implements the SQLite engine as a fixed pool of SqliteConnection objects, each holding one
 * sqlite3 handle and its own cache of prepared statements. The constructor opens the first
 * connection and migrates the schema through it before opening the others. read and write lend a
 * connection for the length of the callback and hand it back even when the callback throws. write
 * also holds a writer lock and wraps the callback in BEGIN IMMEDIATE and COMMIT. Statements arrive
 * with $n placeholders and are rewritten once per connection before being prepared.
 */
#include "server/src/storage/sqlitedatabase.h"

#include "server/src/storage/schema.h"

#include <sqlite3.h>

#include <cctype>
#include <unordered_map>

namespace zubd {

namespace {

// Statements are written with PostgreSQL's $n; SQLite reads ?n with the same numbering.
std::string toSqlitePlaceholders(std::string_view sql)
{
    std::string out(sql);
    // Only a '$' followed by a digit changes, and the digits stay as they are: "a = $1 AND b =
    // $12" becomes "a = ?1 AND b = ?12". Stopping at size - 1 leaves a trailing '$' unchanged.
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] == '$' && std::isdigit(static_cast<unsigned char>(out[i + 1])))
            out[i] = '?';
    }
    return out;
}

} // namespace

class SqliteConnection final : public Connection
{
public:
    SqliteConnection(const std::string &path, SqliteDatabase::Sync sync)
    {
        // NOMUTEX drops SQLite's own per-handle locking. The pool gives each connection to one
        // caller at a time.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            // On failure SQLite may still hand back a handle that carries the error message and
            // must still be closed. A null handle means it could not even be allocated.
            std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            m_db = nullptr;
            throw StorageError("cannot open SQLite database " + path + ": " + message);
        }
        // Waits up to 10 seconds for a lock held by another connection or process before a
        // statement fails with SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 10000);
        script("PRAGMA journal_mode=WAL");
        // foreign_keys is a per-connection setting, so every connection in the pool sets it when
        // it opens.
        script("PRAGMA foreign_keys=ON");
        // In WAL mode NORMAL already keeps every committed transaction across a crash of
        // this process (the WAL write happens before COMMIT returns); FULL also survives
        // a power cut at the cost of one fsync per commit.
        script(sync == SqliteDatabase::Sync::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    }

    ~SqliteConnection() override
    {
        // Statements are finalized before the handle is closed, because sqlite3_close refuses to
        // close a handle that still has live statements.
        for (auto &[sql, stmt] : m_statements)
            sqlite3_finalize(stmt);
        sqlite3_close(m_db);
    }

    SqlRows query(std::string_view sql, const SqlParams &params) override
    {
        // The statement comes from the cache and is reused, so the reset and clear_bindings below
        // must run on every path to leave it ready for the next caller.
        sqlite3_stmt *stmt = prepare(sql);
        // Binding is 1-based: params[0] fills ?1.
        for (std::size_t i = 0; i < params.size(); ++i)
            bind(stmt, static_cast<int>(i + 1), params[i]);
        SqlRows rows;
        const int columns = sqlite3_column_count(stmt);
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<std::optional<std::string>> cells;
            cells.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // A NULL cell becomes nullopt, which keeps it apart from empty text. Integers and
                // reals come back as their text form, so 5 arrives as "5". Length is read after
                // sqlite3_column_text so that it measures the converted text.
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    cells.emplace_back(std::nullopt);
                } else {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, c));
                    cells.emplace_back(std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
                }
            }
            rows.emplace_back(std::move(cells));
        }
        // The code and message are read before sqlite3_reset, so that the reset cannot replace
        // them.
        const int extended = sqlite3_extended_errcode(m_db);
        std::string message = sqlite3_errmsg(m_db);
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE) {
            if (extended == SQLITE_CONSTRAINT_FOREIGNKEY)
                throw ConstraintError(message, ConstraintError::Kind::MissingReference);
            if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
                throw ConstraintError(message, ConstraintError::Kind::Unique);
            // The low byte of an extended code is its primary code, so constraints other than
            // foreign-key, unique and primary-key ones, such as NOT NULL or CHECK, land here as
            // Other.
            if ((extended & 0xff) == SQLITE_CONSTRAINT)
                throw ConstraintError(message, ConstraintError::Kind::Other);
            throw StorageError("SQLite: " + message);
        }
        return rows;
    }

    void script(std::string_view sql) override
    {
        char *error = nullptr;
        const std::string text(sql);
        // sqlite3_exec runs every statement in the text in turn and binds no parameters. This lets
        // a migration step hold several statements.
        if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw StorageError("SQLite: " + message);
        }
    }

private:
    sqlite3_stmt *prepare(std::string_view sql)
    {
        // The cache is keyed by the untranslated text, so each distinct statement is translated
        // and prepared only once per connection.
        std::string key(sql);
        if (auto it = m_statements.find(key); it != m_statements.end())
            return it->second;
        const std::string translated = toSqlitePlaceholders(sql);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v3(m_db, translated.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            throw StorageError(std::string("SQLite prepare: ") + sqlite3_errmsg(m_db));
        m_statements.emplace(std::move(key), stmt);
        return stmt;
    }

    static void bind(sqlite3_stmt *stmt, int index, const SqlValue &value)
    {
        if (std::holds_alternative<std::nullptr_t>(value))
            sqlite3_bind_null(stmt, index);
        else if (const auto *i = std::get_if<std::int64_t>(&value))
            sqlite3_bind_int64(stmt, index, *i);
        else if (const auto *d = std::get_if<double>(&value))
            sqlite3_bind_double(stmt, index, *d);
        else {
            const auto &s = std::get<std::string>(value);
            // The explicit size keeps embedded NUL bytes. SQLITE_TRANSIENT makes SQLite take its
            // own copy of the bytes.
            sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        }
    }

    sqlite3 *m_db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt *> m_statements;
};

SqliteDatabase::SqliteDatabase(const std::string &path, int connections, Sync sync)
{
    // A count below 1 is raised to 1.
    if (connections < 1)
        connections = 1;
    m_all.push_back(std::make_unique<SqliteConnection>(path, sync));
    // Migration runs before the other connections exist, so none of them opens on a half-migrated
    // schema.
    migrate(*m_all.front());
    for (int i = 1; i < connections; ++i)
        m_all.push_back(std::make_unique<SqliteConnection>(path, sync));
    for (auto &c : m_all)
        m_free.push_back(c.get());
}

SqliteDatabase::~SqliteDatabase() = default;

void SqliteDatabase::migrate(SqliteConnection &c)
{
    const auto &steps = schemaMigrations(Engine::Sqlite);
    // A new file reports user_version 0 and runs every step. At version 3 with 5 steps, steps 3
    // and 4 run and leave it at 5. At version 6 it throws.
    const auto current = c.query("PRAGMA user_version", {}).at(0).integer(0);
    if (current > static_cast<std::int64_t>(steps.size()))
        throw StorageError("the database has schema version " + std::to_string(current)
                           + ", newer than this zubd understands (" + std::to_string(steps.size())
                           + "); use a newer zubd");
    for (auto version = current; version < static_cast<std::int64_t>(steps.size()); ++version) {
        // Each step commits together with its version bump. A failing step leaves the database at
        // the last finished version, and the next start resumes from there.
        c.script("BEGIN IMMEDIATE");
        try {
            c.script(steps[static_cast<std::size_t>(version)]);
            c.script("PRAGMA user_version = " + std::to_string(version + 1));
            c.script("COMMIT");
        } catch (...) {
            c.script("ROLLBACK");
            throw;
        }
    }
}

SqliteConnection &SqliteDatabase::acquire()
{
    std::unique_lock lock(m_poolMutex);
    // Blocks until another caller releases a connection. With a pool of N, caller N + 1 waits
    // here.
    m_poolReady.wait(lock, [this] {
        return !m_free.empty();
    });
    SqliteConnection *c = m_free.back();
    m_free.pop_back();
    return *c;
}

void SqliteDatabase::release(SqliteConnection &c)
{
    {
        std::lock_guard lock(m_poolMutex);
        m_free.push_back(&c);
    }
    // Notifies after the pool lock is released, so the woken waiter does not block on it at once.
    m_poolReady.notify_one();
}

void SqliteDatabase::write(const std::function<void(Connection &)> &work)
{
    // The writer lock is taken before a connection, so at most one writer ever holds a pool slot.
    // BEGIN IMMEDIATE takes SQLite's write lock up front instead of upgrading in the middle of the
    // transaction.
    std::lock_guard writer(m_writeMutex);
    SqliteConnection &c = acquire();
    try {
        c.script("BEGIN IMMEDIATE");
        try {
            work(c);
            c.script("COMMIT");
        } catch (...) {
            // The original failure is what matters; a failed ROLLBACK means the engine
            // already ended the transaction.
            try {
                c.script("ROLLBACK");
            } catch (const StorageError &) { }
            throw;
        }
    } catch (...) {
        // Also covers a failed BEGIN or COMMIT, so the connection returns to the pool on every
        // path.
        release(c);
        throw;
    }
    release(c);
}

void SqliteDatabase::read(const std::function<void(Connection &)> &work)
{
    // No transaction is opened here. Outside one that the callback starts, each query runs on its
    // own and may see a later state than the query before it.
    SqliteConnection &c = acquire();
    try {
        work(c);
    } catch (...) {
        release(c);
        throw;
    }
    release(c);
}

} // namespace zubd
