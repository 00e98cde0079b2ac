/*
 * Declares the store of modes. It holds references to a database and a stamp source, and both must
 * outlive it.
 */
#pragma once

#include "server/src/storage/wallclock.h"
#include "server/src/storage/database.h"
#include "server/src/storage/storedrecords.h"

#include <optional>
#include <vector>

namespace zubd {

class ModeStore
{
public:
    ModeStore(Database &db, StampSource &stamps)
        : m_db(db)
        , m_stamps(stamps)
    { }

    std::vector<Mode> list(const std::string &userId);
    // Returns the mode as created, with a fresh identifier and the name and prompt as given.
    Mode create(const std::string &userId, const std::string &name, const std::string &prompt);
    // An absent value keeps the stored one; the result is false when the user has no such mode.
    bool patch(const std::string &userId, const std::string &id, const std::optional<std::string> &name,
               const std::optional<std::string> &prompt);
    bool remove(const std::string &userId, const std::string &id);

private:
    Database &m_db;
    StampSource &m_stamps;
};

} // namespace zubd
