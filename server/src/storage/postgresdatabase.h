#pragma once

#include "storage/database.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zubd {

class PostgresConnection;

// PostgreSQL through libpq with one connection per pool slot. Transactions run at READ
// COMMITTED; the statements are written so that concurrent writers never need more.
class PostgresDatabase final : public Database {
public:
    // `url` is a postgres:// or postgresql:// connection URI. Throws StorageError.
    PostgresDatabase(const std::string &url, int connections);
    ~PostgresDatabase() override;

    void write(const std::function<void(Connection &)> &work) override;
    void read(const std::function<void(Connection &)> &work) override;

private:
    PostgresConnection &acquire();
    void release(PostgresConnection &c);
    void migrate(PostgresConnection &c);

    std::string m_url;
    std::vector<std::unique_ptr<PostgresConnection>> m_all;
    std::vector<PostgresConnection *> m_free;
    std::mutex m_poolMutex;
    std::condition_variable m_poolReady;
};

} // namespace zubd
