#include "server/src/storage/todostore.h"

#include "server/src/auth/secrets.h"

namespace zubd {

std::vector<Todo> TodoStore::select(const std::string &userId, bool openOnly)
{
    return m_db.readValue([&](Connection &c) {
        const auto rows
            = c.query("SELECT t.id, t.text, t.done, t.note_id, COALESCE(n.title, ''), f.name FROM todos t "
                      "LEFT JOIN notes n ON n.id = t.note_id LEFT JOIN folders f ON f.id = n.folder_id "
                      "WHERE t.user_id = $1 AND ($2 = 0 OR t.done = 0) ORDER BY t.done, t.created_at DESC, t.id",
                      {userId, std::int64_t{openOnly}});
        std::vector<Todo> out;
        for (const auto &row : rows)
            out.push_back(
                Todo{row.text(0), row.text(1), row.boolean(2), row.optionalText(3), row.text(4), row.optionalText(5)});
        return out;
    });
}

std::vector<Todo> TodoStore::list(const std::string &userId)
{
    return select(userId, false);
}

std::vector<Todo> TodoStore::open(const std::string &userId)
{
    return select(userId, true);
}

Todo TodoStore::create(const std::string &userId, const std::string &text)
{
    Todo t{newId(), text, false, std::nullopt, "", std::nullopt};
    m_db.write([&](Connection &c) {
        c.query("INSERT INTO todos (id, user_id, text, created_at) VALUES ($1, $2, $3, $4)",
                {t.id, userId, text, m_stamps.next()});
    });
    return t;
}

std::vector<Todo> TodoStore::addExtracted(const std::string &userId, const std::string &noteId,
                                          const std::vector<std::string> &texts)
{
    return m_db.writeValue([&](Connection &c) {
        std::vector<Todo> out;
        const auto note = c.query("SELECT n.title, f.name FROM notes n LEFT JOIN folders f ON f.id = n.folder_id "
                                  "WHERE n.id = $1 AND n.user_id = $2",
                                  {noteId, userId});
        // An unknown note, or one belonging to another user, adds nothing and returns an empty
        // list.
        if (note.empty())
            return out;
        for (const auto &text : texts) {
            // The unique key on (note, text) makes a second enrichment running at the same
            // time find the first one's todo instead of adding a copy.
            c.query("INSERT INTO todos (id, user_id, note_id, text, created_at) VALUES ($1, $2, $3, $4, $5) "
                    "ON CONFLICT (note_id, text) DO NOTHING",
                    {newId(), userId, noteId, text, m_stamps.next()});
            const auto row
                = c.query("SELECT id, done FROM todos WHERE note_id = $1 AND text = $2", {noteId, text}).at(0);
            out.push_back(
                Todo{row.text(0), text, row.boolean(1), noteId, note.front().text(0), note.front().optionalText(1)});
        }
        return out;
    });
}

bool TodoStore::setDone(const std::string &userId, const std::string &id, bool done)
{
    return m_db.writeValue([&](Connection &c) {
        return !c.query("UPDATE todos SET done = $1, done_at = $2 WHERE id = $3 AND user_id = $4 RETURNING id",
                        {std::int64_t{done}, done ? SqlValue(m_stamps.next()) : SqlValue(nullptr), id, userId})
                    .empty();
    });
}

bool TodoStore::remove(const std::string &userId, const std::string &id)
{
    return m_db.writeValue([&](Connection &c) {
        return !c.query("DELETE FROM todos WHERE id = $1 AND user_id = $2 RETURNING id", {id, userId}).empty();
    });
}

std::int64_t TodoStore::doneCount(const std::string &userId)
{
    return m_db.readValue([&](Connection &c) {
        return c.query("SELECT COUNT(*) FROM todos WHERE user_id = $1 AND done <> 0", {userId}).front().integer(0);
    });
}

} // namespace zubd
