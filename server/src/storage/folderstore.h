#pragma once

#include "server/src/storage/wallclock.h"
#include "server/src/storage/database.h"
#include "server/src/storage/storedrecords.h"

#include <optional>
#include <vector>

namespace zubd {

class FolderStore
{
public:
    FolderStore(Database &db, StampSource &stamps)
        : m_db(db)
        , m_stamps(stamps)
    { }

    std::vector<Folder> list(const std::string &userId);
    Folder create(const std::string &userId, const std::string &name);
    std::optional<Folder> get(const std::string &userId, const std::string &id);
    // The folder of a note, when it has one.
    std::optional<Folder> ofNote(const std::string &userId, const std::string &noteId);
    bool patch(const std::string &userId, const std::string &id, const FolderPatch &patch);
    // Unfiles the folder's notes, then removes it.
    bool remove(const std::string &userId, const std::string &id);

private:
    Database &m_db;
    StampSource &m_stamps;
};

} // namespace zubd
