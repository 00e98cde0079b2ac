#include "storage/postgresdatabase.h"

#include "storage/schema.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace zubd {

namespace {

struct ResultDeleter {
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

constexpr const char *kUniqueViolation = "23505";

} // namespace

class PostgresConnection final : public Connection {
public:
    explicit PostgresConnection(const std::string &url) : m_url(url) { connect(); }

    ~PostgresConnection() override { PQfinish(m_conn); }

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
                std::snprintf(buffer, sizeof buffer, "%.17g", *d);
                texts[i] = buffer;
            } else
                texts[i] = std::get<std::string>(p);
            values[i] = texts[i].c_str();
        }
        Result r(PQexecPrepared(m_conn, name.c_str(), static_cast<int>(params.size()), values.data(), nullptr,
                                nullptr, 0));
        check(r.get());
        SqlRows rows;
        const int n = PQntuples(r.get());
        const int columns = PQnfields(r.get());
        rows.reserve(static_cast<std::size_t>(n));
        for (int row = 0; row < n; ++row) {
            std::vector<std::optional<std::string>> cells;
            cells.reserve(static_cast<std::size_t>(columns));
            for (int c = 0; c < columns; ++c) {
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
        if (sql == "ROLLBACK") {
            m_inTransaction = false;
            // A lost connection took its transaction with it.
            if (PQstatus(m_conn) != CONNECTION_OK)
                return;
        }
        // For COMMIT on a lost connection this throws: nothing may be reported as saved.
        ensureConnected();
        Result r(PQexec(m_conn, std::string(sql).c_str()));
        if (sql == "COMMIT")
            m_inTransaction = false;
        check(r.get());
        if (sql == "BEGIN")
            m_inTransaction = true;
    }

private:
    void connect()
    {
        PQfinish(m_conn);
        m_statements.clear();
        m_inTransaction = false;
        m_conn = PQconnectdb(m_url.c_str());
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw StorageError(std::string("cannot connect to PostgreSQL: ") + PQerrorMessage(m_conn));
    }

    // A connection dropped by the server (restart, idle timeout) is opened again before
    // the next statement rather than failing every request that lands on this slot — but
    // never inside a transaction, whose earlier statements died with the old connection.
    void ensureConnected()
    {
        if (PQstatus(m_conn) == CONNECTION_OK)
            return;
        if (m_inTransaction)
            throw StorageError("the PostgreSQL connection was lost during a transaction");
        connect();
    }

    const std::string &prepare(std::string_view sql, std::size_t parameterCount)
    {
        std::string key(sql);
        if (auto it = m_statements.find(key); it != m_statements.end())
            return it->second;
        std::string name = "zubd_" + std::to_string(m_statements.size());
        Result r(PQprepare(m_conn, name.c_str(), key.c_str(), static_cast<int>(parameterCount), nullptr));
        check(r.get());
        return m_statements.emplace(std::move(key), std::move(name)).first->second;
    }

    void check(PGresult *r) const
    {
        const auto status = PQresultStatus(r);
        if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
            return;
        const char *state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        std::string message = r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn);
        if (state && std::strcmp(state, kUniqueViolation) == 0)
            throw ConstraintError(message);
        throw StorageError("PostgreSQL: " + message);
    }

    std::string m_url;
    PGconn *m_conn = nullptr;
    bool m_inTransaction = false;
    std::unordered_map<std::string, std::string> m_statements;
};

PostgresDatabase::PostgresDatabase(const std::string &url, int connections) : m_url(url)
{
    if (connections < 1)
        connections = 1;
    m_all.push_back(std::make_unique<PostgresConnection>(url));
    migrate(*m_all.front());
    for (int i = 1; i < connections; ++i)
        m_all.push_back(std::make_unique<PostgresConnection>(url));
    for (auto &c : m_all)
        m_free.push_back(c.get());
}

PostgresDatabase::~PostgresDatabase() = default;

void PostgresDatabase::migrate(PostgresConnection &c)
{
    const auto &steps = schemaMigrations();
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
        if (current > static_cast<std::int64_t>(steps.size()))
            throw StorageError("the database has schema version " + std::to_string(current)
                               + ", newer than this zubd understands (" + std::to_string(steps.size())
                               + "); use a newer zubd");
        for (auto version = current; version < static_cast<std::int64_t>(steps.size()); ++version) {
            c.script(steps[static_cast<std::size_t>(version)]);
            c.query("UPDATE schema_version SET version = $1", {version + 1});
        }
        c.script("COMMIT");
    } catch (...) {
        try {
            c.script("ROLLBACK");
        } catch (const StorageError &) {
        }
        throw;
    }
}

PostgresConnection &PostgresDatabase::acquire()
{
    std::unique_lock lock(m_poolMutex);
    m_poolReady.wait(lock, [this] { return !m_free.empty(); });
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
    m_poolReady.notify_one();
}

void PostgresDatabase::write(const std::function<void(Connection &)> &work)
{
    PostgresConnection &c = acquire();
    try {
        c.script("BEGIN");
        try {
            work(c);
            c.script("COMMIT");
        } catch (...) {
            // The original failure is what matters; a failed ROLLBACK means the
            // connection already lost the transaction.
            try {
                c.script("ROLLBACK");
            } catch (const StorageError &) {
            }
            throw;
        }
    } catch (...) {
        release(c);
        throw;
    }
    release(c);
}

void PostgresDatabase::read(const std::function<void(Connection &)> &work)
{
    PostgresConnection &c = acquire();
    try {
        work(c);
    } catch (...) {
        release(c);
        throw;
    }
    release(c);
}

} // namespace zubd
