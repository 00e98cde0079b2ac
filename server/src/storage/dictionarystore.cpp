/*
 * Keeps each user's dictionary of target words and the spellings they are misheard as, with the
 * replacements held as a JSON array of strings in one column. Words are keyed by their ASCII
 * lower-cased form, so `add` merges into an existing entry whatever its case. Every check and
 * write of `add` runs in one write transaction. The replacement limit is checked twice: on the
 * request alone before the transaction, and on the merged list inside it.
 */
#include "server/src/storage/dictionarystore.h"

#include "server/src/auth/secrets.h"
#include "server/src/processing/text.h"

#include <nlohmann/json.hpp>

#include <string_view>
#include <unordered_set>

namespace zubd {

namespace {

std::vector<std::string> parseList(const std::string &json)
{
    std::vector<std::string> out;
    // Parsing without exceptions makes malformed JSON a discarded value, which is not an array, so
    // a broken cell reads as no replacements; items that are not strings are skipped.
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (!parsed.is_array())
        return out;
    for (const auto &item : parsed)
        if (item.is_string())
            out.push_back(item.get<std::string>());
    return out;
}

std::string tooManyReplacements()
{
    return "A dictionary word can have at most " + std::to_string(DictionaryStore::kMaxReplacementsPerWord)
        + " ways it is misheard";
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

DictionaryStore::Addition DictionaryStore::add(const std::string &userId, const std::string &target,
                                               const std::vector<std::string> &replacements)
{
    const std::string key = lowerAscii(target);
    // Repeats within the request are dropped before the write lock is taken; inside it only
    // the few stored replacements are merged.
    std::vector<std::string> fresh;
    {
        // The views point into `replacements`, which outlives the set; the first occurrence of
        // each string keeps its place in the order.
        std::unordered_set<std::string_view> seen;
        for (const auto &r : replacements)
            if (seen.insert(r).second)
                fresh.push_back(r);
    }
    // This early refusal counts only the request's distinct entries, so an oversized request is
    // turned away without touching the database.
    if (fresh.size() > kMaxReplacementsPerWord)
        return Addition{std::nullopt, tooManyReplacements()};
    return m_db.writeValue([&](Connection &c) -> Addition {
        const bool known
            = !c.query("SELECT 1 FROM dictionary WHERE user_id = $1 AND target_key = $2", {userId, key}).empty();
        // The word count is consulted only for a new word, so a user at the limit can still add
        // replacements to words already stored: with 500 words, re-adding one of them passes and a
        // 501st is refused.
        if (!known
            && c.query("SELECT COUNT(*) FROM dictionary WHERE user_id = $1", {userId}).at(0).integer(0)
                >= static_cast<std::int64_t>(kMaxWords))
            return Addition{std::nullopt, "A dictionary can hold at most " + std::to_string(kMaxWords) + " words"};
        // ON CONFLICT turns a concurrent insert of the same key into a no-op rather than an error,
        // so either way the row exists for the statements that follow.
        c.query("INSERT INTO dictionary (id, user_id, target, target_key, replacements, created_at) "
                "VALUES ($1, $2, $3, $4, '[]', $5) ON CONFLICT (user_id, target_key) DO NOTHING",
                {newId(), userId, target, key, m_stamps.next()});
        // Locks the entry until this transaction ends, so that concurrent additions of the
        // same word merge their replacements one after the other instead of overwriting.
        c.query("UPDATE dictionary SET replacements = replacements WHERE user_id = $1 AND target_key = $2",
                {userId, key});
        // at(0) relies on the row that was just inserted or already present for this key.
        const auto row
            = c.query("SELECT id, target, replacements FROM dictionary WHERE user_id = $1 AND target_key = $2",
                      {userId, key})
                  .at(0);
        DictionaryEntry entry{row.text(0), row.text(1), parseList(row.text(2))};
        const std::unordered_set<std::string> stored(entry.replacements.begin(), entry.replacements.end());
        // Comparison is exact, so replacements that differ only in case are kept as separate
        // entries.
        for (const auto &r : fresh)
            if (!stored.count(r))
                entry.replacements.push_back(r);
        // Only a word already stored can reach this refusal: a new one starts with no stored
        // replacements, and `fresh` has already passed the limit.
        if (entry.replacements.size() > kMaxReplacementsPerWord)
            return Addition{std::nullopt, tooManyReplacements()};
        // The merged list replaces the stored one whole, and the entry keeps the target spelling
        // it was first stored with rather than the one just sent.
        c.query("UPDATE dictionary SET replacements = $1 WHERE id = $2",
                {nlohmann::json(entry.replacements).dump(), entry.id});
        return Addition{std::move(entry), {}};
    });
}

bool DictionaryStore::remove(const std::string &userId, const std::string &id)
{
    return m_db.writeValue([&](Connection &c) {
        // RETURNING yields no row for an unknown id or another user's entry, which gives false.
        return !c.query("DELETE FROM dictionary WHERE id = $1 AND user_id = $2 RETURNING id", {id, userId}).empty();
    });
}

} // namespace zubd
