#pragma once

#include "server/src/storage/database.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zubd {

class PostgresConnection;

// PostgreSQL through libpq with one connection per pool slot, opened when first needed.
// Transactions run at READ COMMITTED; the statements are written so that concurrent writers
// never need more. A database that cannot be reached, or a statement that runs too long,
// fails with UnavailableError; a read that finds its connection lost is retried once on a
// new one.
class PostgresDatabase final : public Database
{
public:
    struct Settings
    {
        int poolSize = 8;
        int connectTimeoutSeconds = 5;
        int statementTimeoutMs = 15000;
        int keepaliveIdleSeconds = 30;
    };

    // `url` is a postgres:// or postgresql:// connection URI; its own parameters win over
    // `settings`. Throws StorageError.
    PostgresDatabase(const std::string &url, Settings settings);
    ~PostgresDatabase() override;

    [[nodiscard]] Engine engine() const override { return Engine::Postgres; }
    void write(const std::function<void(Connection &)> &work) override;
    void read(const std::function<void(Connection &)> &work) override;

private:
    PostgresConnection &acquire();
    void run(PostgresConnection &c, bool transaction, const std::function<void(Connection &)> &work);
    void release(PostgresConnection &c);
    void migrate(PostgresConnection &c);

    std::string m_url;
    Settings m_settings;
    int m_opened = 0;
    std::vector<std::unique_ptr<PostgresConnection>> m_all;
    std::vector<PostgresConnection *> m_free;
    std::mutex m_poolMutex;
    std::condition_variable m_poolReady;
};

} // namespace zubd
