#pragma once

#include "server/src/storage/wallclock.h"
#include "server/src/storage/database.h"
#include "server/src/storage/storedrecords.h"

#include <optional>
#include <string>
#include <vector>

namespace zubd {

class DictionaryStore
{
public:
    DictionaryStore(Database &db, StampSource &stamps)
        : m_db(db)
        , m_stamps(stamps)
    { }

    // What one person would type into a dictionary by hand, with room to spare; more is
    // refused. They also bound the work of correcting a text, which goes through every
    // replacement of the user's dictionary.
    static constexpr std::size_t kMaxWords = 500;
    static constexpr std::size_t kMaxReplacementsPerWord = 20;

    // The entry as stored, or the reason it was not.
    struct Addition
    {
        std::optional<DictionaryEntry> entry;
        std::string refusal;
    };

    std::vector<DictionaryEntry> list(const std::string &userId);
    // A word already in the dictionary (compared without case) keeps its identifier and
    // gains the new replacements; the entry is returned as stored. Refused when the user
    // already has kMaxWords other words, or the entry would pass kMaxReplacementsPerWord.
    Addition add(const std::string &userId, const std::string &target, const std::vector<std::string> &replacements);
    bool remove(const std::string &userId, const std::string &id);

private:
    Database &m_db;
    StampSource &m_stamps;
};

} // namespace zubd
