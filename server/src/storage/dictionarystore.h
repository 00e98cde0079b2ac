#pragma once

#include "server/src/storage/wallclock.h"
#include "server/src/storage/database.h"
#include "server/src/storage/storedrecords.h"

#include <vector>

namespace zubd {

class DictionaryStore
{
public:
    DictionaryStore(Database &db, StampSource &stamps)
        : m_db(db)
        , m_stamps(stamps)
    { }

    std::vector<DictionaryEntry> list(const std::string &userId);
    // A word already in the dictionary (compared without case) keeps its identifier and
    // gains the new replacements; the entry is returned as stored.
    DictionaryEntry add(const std::string &userId, const std::string &target,
                        const std::vector<std::string> &replacements);
    bool remove(const std::string &userId, const std::string &id);

private:
    Database &m_db;
    StampSource &m_stamps;
};

} // namespace zubd
