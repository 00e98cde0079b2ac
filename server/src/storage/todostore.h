#pragma once

#include "server/src/storage/wallclock.h"
#include "server/src/storage/database.h"
#include "server/src/storage/storedrecords.h"

#include <optional>
#include <vector>

namespace zubd {

class TodoStore
{
public:
    TodoStore(Database &db, StampSource &stamps)
        : m_db(db)
        , m_stamps(stamps)
    { }

    // Display order: open todos first, newest first within each group.
    std::vector<Todo> list(const std::string &userId);
    std::vector<Todo> open(const std::string &userId);
    Todo create(const std::string &userId, const std::string &text);
    // Adds the note's extracted todos that it does not hold yet; returns all of them as stored.
    std::vector<Todo> addExtracted(const std::string &userId, const std::string &noteId,
                                   const std::vector<std::string> &texts);
    bool setDone(const std::string &userId, const std::string &id, bool done);
    bool remove(const std::string &userId, const std::string &id);
    std::int64_t doneCount(const std::string &userId);

private:
    std::vector<Todo> select(const std::string &userId, bool openOnly);

    Database &m_db;
    StampSource &m_stamps;
};

} // namespace zubd
