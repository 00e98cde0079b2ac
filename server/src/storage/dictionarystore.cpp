#include "server/src/storage/dictionarystore.h"

#include "server/src/auth/secrets.h"
#include "server/src/processing/text.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace zubd {

namespace {

std::vector<std::string> parseList(const std::string &json)
{
    std::vector<std::string> out;
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_array())
        return out;
    for (const auto &item : parsed)
        if (item.is_string())
            out.push_back(item.get<std::string>());
    return out;
}

} // namespace

std::vector<DictionaryEntry> DictionaryStore::list(const std::string &userId)
{
    return m_db.readValue([&](Connection &c) {
        const auto rows = c.query(
            "SELECT id, target, replacements FROM dictionary WHERE user_id = $1 ORDER BY created_at, id", {userId});
        std::vector<DictionaryEntry> out;
        for (const auto &row : rows)
            out.push_back(DictionaryEntry{row.text(0), row.text(1), parseList(row.text(2))});
        return out;
    });
}

DictionaryEntry DictionaryStore::add(const std::string &userId, const std::string &target,
                                     const std::vector<std::string> &replacements)
{
    const std::string key = lowerAscii(target);
    return m_db.writeValue([&](Connection &c) {
        c.query("INSERT INTO dictionary (id, user_id, target, target_key, replacements, created_at) "
                "VALUES ($1, $2, $3, $4, '[]', $5) ON CONFLICT (user_id, target_key) DO NOTHING",
                {newId(), userId, target, key, m_stamps.next()});
        // Locks the entry until this transaction ends, so that concurrent additions of the
        // same word merge their replacements one after the other instead of overwriting.
        c.query("UPDATE dictionary SET replacements = replacements WHERE user_id = $1 AND target_key = $2",
                {userId, key});
        const auto row
            = c.query("SELECT id, target, replacements FROM dictionary WHERE user_id = $1 AND target_key = $2",
                      {userId, key})
                  .at(0);
        DictionaryEntry entry{row.text(0), row.text(1), parseList(row.text(2))};
        for (const auto &r : replacements)
            if (std::find(entry.replacements.begin(), entry.replacements.end(), r) == entry.replacements.end())
                entry.replacements.push_back(r);
        c.query("UPDATE dictionary SET replacements = $1 WHERE id = $2",
                {nlohmann::json(entry.replacements).dump(), entry.id});
        return entry;
    });
}

bool DictionaryStore::remove(const std::string &userId, const std::string &id)
{
    return m_db.writeValue([&](Connection &c) {
        return !c.query("DELETE FROM dictionary WHERE id = $1 AND user_id = $2 RETURNING id", {id, userId}).empty();
    });
}

} // namespace zubd
