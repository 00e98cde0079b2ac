#pragma once

#include "server/src/storage/database.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zubd {

class SqliteConnection;

// SQLite in WAL mode with a small pool of connections: readers run side by side, writers
// take turns through one lock so that no transaction ever waits on SQLITE_BUSY.
class SqliteDatabase final : public Database
{
public:
    enum class Sync { Normal, Full };

    // Opens (creating when missing) and migrates the database; throws StorageError when
    // the file cannot be opened or belongs to a newer zubd.
    SqliteDatabase(const std::string &path, int connections, Sync sync);
    ~SqliteDatabase() override;

    [[nodiscard]] Engine engine() const override { return Engine::Sqlite; }
    void write(const std::function<void(Connection &)> &work) override;
    void read(const std::function<void(Connection &)> &work) override;

private:
    SqliteConnection &acquire();
    void release(SqliteConnection &c);
    void migrate(SqliteConnection &c);

    std::vector<std::unique_ptr<SqliteConnection>> m_all;
    std::vector<SqliteConnection *> m_free;
    std::mutex m_poolMutex;
    std::condition_variable m_poolReady;
    std::mutex m_writeMutex;
};

} // namespace zubd
