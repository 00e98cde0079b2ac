/*
 * Runs SQL against PostgreSQL through libpq from a bounded pool of connections. Each
 * PostgresConnection owns one libpq connection, prepares every distinct SQL text once, and maps
 * failures to UnavailableError, ConstraintError or StorageError by SQLSTATE. PostgresDatabase
 * brings the schema up to date on its first connection, then lends connections to write and read.
 * Writes run inside BEGIN/COMMIT and are never repeated. A read whose connection turns out to be
 * lost is run once more.
 */
#include "server/src/storage/postgresdatabase.h"

#include "server/src/storage/schema.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace zubd {

namespace {

// Frees every PGresult through PQclear when its PgResult goes out of scope, including when check
// throws.
struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, ResultDeleter>;

// SQLSTATE codes that check compares against the error field of a failed result.
constexpr const char *kUniqueViolation = "23505";
constexpr const char *kQueryCanceled = "57014";
constexpr const char *kForeignKeyViolation = "23503";

} // namespace

class PostgresConnection final : public Connection
{
public:
    // Connects at once, so a new slot either holds a live connection or throws UnavailableError.
    PostgresConnection(const std::string &url, const PostgresDatabase::Settings &settings)
        : m_url(url)
        , m_settings(settings)
    {
        connect();
    }

    [[nodiscard]] bool lost() const { return PQstatus(m_conn) != CONNECTION_OK; }

    ~PostgresConnection() override { PQfinish(m_conn); }

    // Parameters go out in text form, and a null parameter keeps a nullptr value, which the server
    // reads as SQL NULL.
    SqlRows query(std::string_view sql, const SqlParams &params) override
    {
        ensureConnected();
        const std::string &name = prepare(sql, params.size());
        std::vector<std::string> texts(params.size());
        std::vector<const char *> values(params.size(), nullptr);
        for (std::size_t i = 0; i < params.size(); ++i) {
            const auto &p = params[i];
            if (std::holds_alternative<std::nullptr_t>(p))
                continue;
            if (const auto *n = std::get_if<std::int64_t>(&p))
                texts[i] = std::to_string(*n);
            else if (const auto *d = std::get_if<double>(&p)) {
                char buffer[64];
                // Seventeen significant digits are enough to read back the same double, for
                // example 0.1 becomes "0.10000000000000001".
                std::snprintf(buffer, sizeof buffer, "%.17g", *d);
                texts[i] = buffer;
            } else
                texts[i] = std::get<std::string>(p);
            values[i] = texts[i].c_str();
        }
        // Null lengths and formats mean text parameters; the final 0 asks for text results.
        PgResult r(
            PQexecPrepared(m_conn, name.c_str(), static_cast<int>(params.size()), values.data(), nullptr, nullptr, 0));
        check(r.get());
        SqlRows rows;
        const int n = PQntuples(r.get());
        const int columns = PQnfields(r.get());
        rows.reserve(static_cast<std::size_t>(n));
        for (int row = 0; row < n; ++row) {
            std::vector<std::optional<std::string>> cells;
            cells.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // NULL cells become nullopt rather than empty strings. Values are copied with
                // their reported length, so a value is never cut short at an embedded zero byte.
                if (PQgetisnull(r.get(), row, c))
                    cells.emplace_back(std::nullopt);
                else
                    cells.emplace_back(std::string(PQgetvalue(r.get(), row, c),
                                                   static_cast<std::size_t>(PQgetlength(r.get(), row, c))));
            }
            rows.emplace_back(std::move(cells));
        }
        return rows;
    }

    void script(std::string_view sql) override
    {
        // The flag is cleared before any early return, so a later statement may reconnect.
        if (sql == "ROLLBACK") {
            m_inTransaction = false;
            // A lost connection took its transaction with it.
            if (PQstatus(m_conn) != CONNECTION_OK)
                return;
        }
        // For COMMIT on a lost connection this throws: nothing may be reported as saved.
        ensureConnected();
        PgResult r(PQexec(m_conn, std::string(sql).c_str()));
        // The flag is cleared before check, so a failed COMMIT still counts as ending the
        // transaction.
        if (sql == "COMMIT")
            m_inTransaction = false;
        check(r.get());
        // The flag is set only after a successful BEGIN.
        if (sql == "BEGIN")
            m_inTransaction = true;
    }

private:
    void connect()
    {
        // Prepared statements belong to the old session, so their names are forgotten along with
        // it.
        PQfinish(m_conn);
        m_statements.clear();
        m_inTransaction = false;
        // The operator's URL comes last, so that what it says wins over these defaults.
        const std::string connectTimeout = std::to_string(m_settings.connectTimeoutSeconds);
        const std::string options = "-c statement_timeout=" + std::to_string(m_settings.statementTimeoutMs);
        const std::string idle = std::to_string(m_settings.keepaliveIdleSeconds);
        const char *keys[] = {"connect_timeout",     "options",          "keepalives", "keepalives_idle",
                              "keepalives_interval", "keepalives_count", "dbname",     nullptr};
        const char *values[]
            = {connectTimeout.c_str(), options.c_str(), "1", idle.c_str(), "10", "3", m_url.c_str(), nullptr};
        // Expanding dbname makes libpq parse the URL given as the last value, which is why its own
        // parameters win.
        m_conn = PQconnectdbParams(keys, values, 1);
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw UnavailableError(std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(m_conn));
    }

    // A connection dropped by the server (restart, idle timeout) is opened again before
    // the next statement rather than failing every request that lands on this slot — but
    // never inside a transaction, whose earlier statements died with the old connection.
    void ensureConnected()
    {
        if (PQstatus(m_conn) == CONNECTION_OK)
            return;
        if (m_inTransaction)
            throw UnavailableError("the PostgreSQL connection was lost during a transaction");
        connect();
    }

    // Statement names are the map size at the time, giving zubd_0, zubd_1 and so on. They cannot
    // repeat within one session, because the map only grows until connect clears it.
    const std::string &prepare(std::string_view sql, std::size_t parameterCount)
    {
        std::string key(sql);
        if (auto it = m_statements.find(key); it != m_statements.end())
            return it->second;
        std::string name = "zubd_" + std::to_string(m_statements.size());
        PgResult r(PQprepare(m_conn, name.c_str(), key.c_str(), static_cast<int>(parameterCount), nullptr));
        check(r.get());
        return m_statements.emplace(std::move(key), std::move(name)).first->second;
    }

    void check(PGresult *r) const
    {
        // A null result reads as a fatal error here, so it ends in one of the throws below.
        const auto status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        const char *state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
        std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn);
        // A lost connection, a cancel (which includes the statement_timeout set in connect),
        // connection-class 08 errors and 57P operator errors all mean the database is unavailable,
        // not that the request was wrong.
        if (lost() || (state && std::strcmp(state, kQueryCanceled) == 0) || (state && std::strncmp(state, "08", 2) == 0)
            || (state && std::strncmp(state, "57P", 3) == 0))
            throw UnavailableError("PostgreSQL: " + message);
        // The exact codes are tested before the general 23 class; reversing them would report
        // every constraint failure as Kind::Other.
        if (state && std::strcmp(state, kUniqueViolation) == 0)
            throw ConstraintError(message);
        if (state && std::strcmp(state, kForeignKeyViolation) == 0)
            throw ConstraintError(message, ConstraintError::Kind::MissingReference);
        if (state && std::strncmp(state, "23", 2) == 0)
            throw ConstraintError(message, ConstraintError::Kind::Other);
        throw StorageError("PostgreSQL: " + message);
    }

    std::string m_url;
    PostgresDatabase::Settings m_settings;
    PGconn *m_conn = nullptr;
    bool m_inTransaction = false;
    std::unordered_map<std::string, std::string> m_statements;
};

PostgresDatabase::PostgresDatabase(const std::string &url, Settings settings)
    : m_url(url)
    , m_settings(settings)
{
    // A pool size of zero or less still gets one connection.
    m_settings.poolSize = std::max(1, m_settings.poolSize);
    m_all.push_back(std::make_unique<PostgresConnection>(url, m_settings));
    m_opened = 1;
    // Migration runs before the first connection enters the free list, so no request sees an old
    // schema.
    migrate(*m_all.front());
    m_free.push_back(m_all.front().get());
}

PostgresDatabase::~PostgresDatabase() = default;

void PostgresDatabase::migrate(PostgresConnection &c)
{
    const auto &steps = schemaMigrations(Engine::Postgres);
    c.script("BEGIN");
    try {
        // Two zubd processes starting at once must not both run the same step.
        c.script("SELECT pg_advisory_xact_lock(7372617)");
        c.script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        auto rows = c.query("SELECT version FROM schema_version", {});
        std::int64_t current = 0;
        if (rows.empty())
            c.query("INSERT INTO schema_version (version) VALUES (0)", {});
        else
            current = rows.front().integer(0);
        // A schema newer than the known steps is refused rather than used.
        if (current > static_cast<std::int64_t>(steps.size()))
            throw StorageError("the database has schema version " + std::to_string(current)
                               + ", newer than this zubd understands (" + std::to_string(steps.size())
                               + "); use a newer zubd");
        // Each step and its version bump run in the same transaction, so a failure leaves the
        // stored version unchanged.
        for (auto version = current; version < static_cast<std::int64_t>(steps.size()); ++version) {
            c.script(steps[static_cast<std::size_t>(version)]);
            c.query("UPDATE schema_version SET version = $1", {version + 1});
        }
        c.script("COMMIT");
    } catch (...) {
        try {
            c.script("ROLLBACK");
        } catch (const StorageError &) { }
        throw;
    }
}

PostgresConnection &PostgresDatabase::acquire()
{
    std::unique_lock lock(m_poolMutex);
    // Connections are opened as load needs them, so that instances sharing a server do not
    // each hold a full pool from the start.
    if (m_free.empty() && m_opened < m_settings.poolSize) {
        // The slot is reserved before the lock is dropped, so callers connecting at the same time
        // cannot together open more than poolSize connections.
        ++m_opened;
        lock.unlock();
        std::unique_ptr<PostgresConnection> fresh;
        try {
            // Connecting happens outside the lock so that other callers are not held up by a slow
            // server.
            fresh = std::make_unique<PostgresConnection>(m_url, m_settings);
        } catch (...) {
            lock.lock();
            // A failed connect gives its reserved slot back.
            --m_opened;
            throw;
        }
        lock.lock();
        m_all.push_back(std::move(fresh));
        // A newly opened connection goes straight to its caller; it joins m_free only through
        // release.
        return *m_all.back();
    }
    // With the default settings this wait is 5 s plus 15000 ms, or 20 seconds.
    const auto wait = std::chrono::seconds(m_settings.connectTimeoutSeconds)
        + std::chrono::milliseconds(m_settings.statementTimeoutMs);
    if (!m_poolReady.wait_for(lock, wait, [this] {
            return !m_free.empty();
        }))
        throw UnavailableError("no PostgreSQL connection became free in time");
    PostgresConnection *c = m_free.back();
    m_free.pop_back();
    return *c;
}

void PostgresDatabase::release(PostgresConnection &c)
{
    {
        std::lock_guard lock(m_poolMutex);
        m_free.push_back(&c);
    }
    // Notifying after the lock is released lets the woken waiter take the mutex at once.
    m_poolReady.notify_one();
}

void PostgresDatabase::run(PostgresConnection &c, bool transaction, const std::function<void(Connection &)> &work)
{
    if (!transaction) {
        // Without a transaction, each statement commits on its own.
        work(c);
        return;
    }
    c.script("BEGIN");
    try {
        work(c);
        c.script("COMMIT");
    } catch (...) {
        // The original failure is what matters; a failed ROLLBACK means the connection
        // already lost the transaction.
        try {
            c.script("ROLLBACK");
        } catch (const StorageError &) { }
        throw;
    }
}

void PostgresDatabase::write(const std::function<void(Connection &)> &work)
{
    PostgresConnection &c = acquire();
    try {
        // Never repeated: whether a lost COMMIT took effect cannot be known.
        run(c, true, work);
    } catch (...) {
        // The connection is returned to the pool whether work succeeds or throws.
        release(c);
        throw;
    }
    release(c);
}

void PostgresDatabase::read(const std::function<void(Connection &)> &work)
{
    PostgresConnection &c = acquire();
    try {
        try {
            run(c, false, work);
        } catch (const UnavailableError &) {
            // A connection that died while idle in the pool (a server restart) fails its
            // first statement; the read goes again on a new connection.
            if (!c.lost())
                throw;
            // The second run reconnects through ensureConnected, which is allowed because a read
            // never holds a transaction. A second failure propagates.
            run(c, false, work);
        }
    } catch (...) {
        release(c);
        throw;
    }
    release(c);
}

} // namespace zubd
