/*
 * Keeps a user's modes, each a name with a prompt, and scopes every statement by user id. Lists
 * come oldest first, with the id breaking ties between equal creation stamps.
 */
#include "server/src/storage/modestore.h"

#include "server/src/auth/secrets.h"

namespace zubd {

std::vector<Mode> ModeStore::list(const std::string &userId)
{
    return m_db.readValue([&](Connection &c) {
        const auto rows
            = c.query("SELECT id, name, prompt FROM modes WHERE user_id = $1 ORDER BY created_at, id", {userId});
        std::vector<Mode> out;
        for (const auto &row : rows)
            out.push_back(Mode{row.text(0), row.text(1), row.text(2)});
        return out;
    });
}

Mode ModeStore::create(const std::string &userId, const std::string &name, const std::string &prompt)
{
    // The identifier is made before the write, so the returned mode carries the same id as the
    // stored row.
    Mode m{newId(), name, prompt};
    m_db.write([&](Connection &c) {
        c.query("INSERT INTO modes (id, user_id, name, prompt, created_at) VALUES ($1, $2, $3, $4, $5)",
                {m.id, userId, name, prompt, m_stamps.next()});
    });
    return m;
}

bool ModeStore::patch(const std::string &userId, const std::string &id, const std::optional<std::string> &name,
                      const std::optional<std::string> &prompt)
{
    // With both fields absent, the update changes nothing but still returns the row, so the result
    // then tells only whether the mode exists for this user.
    return m_db.writeValue([&](Connection &c) {
        // COALESCE keeps what the request left out.
        return !c.query("UPDATE modes SET name = COALESCE($1, name), prompt = COALESCE($2, prompt) "
                        "WHERE id = $3 AND user_id = $4 RETURNING id",
                        {name ? SqlValue(*name) : SqlValue(nullptr), prompt ? SqlValue(*prompt) : SqlValue(nullptr), id,
                         userId})
                    .empty();
    });
}

bool ModeStore::remove(const std::string &userId, const std::string &id)
{
    return m_db.writeValue([&](Connection &c) {
        // Returns false when the id is unknown or belongs to another user.
        return !c.query("DELETE FROM modes WHERE id = $1 AND user_id = $2 RETURNING id", {id, userId}).empty();
    });
}

} // namespace zubd
