/*
 * Reads and writes a user's folders and their three switches, filtering every statement by user
 * id. Rows become Folder values by column position, so every select lists the folder columns in
 * the order of kColumns. Changes report success by whether a RETURNING row came back. Removal
 * unfiles the folder's notes in the same transaction before deleting it.
 */
#include "server/src/storage/folderstore.h"

#include "server/src/auth/secrets.h"

namespace zubd {

namespace {

constexpr std::string_view kColumns = "id, name, extract_todos, include_in_ask, auto_link";

// `first` is the position of the folder's first column in the row; every caller here passes 0.
Folder folderFrom(const SqlRow &row, std::size_t first = 0)
{
    return Folder{row.text(first), row.text(first + 1), row.boolean(first + 2), row.boolean(first + 3),
                  row.boolean(first + 4)};
}

} // namespace

std::vector<Folder> FolderStore::list(const std::string &userId)
{
    return m_db.readValue([&](Connection &c) {
        const auto rows = c.query(
            "SELECT " + std::string(kColumns) + " FROM folders WHERE user_id = $1 ORDER BY created_at, id", {userId});
        std::vector<Folder> out;
        for (const auto &row : rows)
            out.push_back(folderFrom(row));
        return out;
    });
}

Folder FolderStore::create(const std::string &userId, const std::string &name)
{
    // The returned folder reports all switches on, while the insert writes only id, user, name and
    // stamp, so the stored switches come from the table's defaults.
    Folder f{newId(), name, true, true, true};
    m_db.write([&](Connection &c) {
        c.query("INSERT INTO folders (id, user_id, name, created_at) VALUES ($1, $2, $3, $4)",
                {f.id, userId, name, m_stamps.next()});
    });
    return f;
}

std::optional<Folder> FolderStore::get(const std::string &userId, const std::string &id)
{
    return m_db.readValue([&](Connection &c) -> std::optional<Folder> {
        const auto rows
            = c.query("SELECT " + std::string(kColumns) + " FROM folders WHERE id = $1 AND user_id = $2", {id, userId});
        if (rows.empty())
            return std::nullopt;
        return folderFrom(rows.front());
    });
}

std::optional<Folder> FolderStore::ofNote(const std::string &userId, const std::string &noteId)
{
    return m_db.readValue([&](Connection &c) -> std::optional<Folder> {
        // The inner join yields no row both when the note is missing and when it has no folder, so
        // both cases give nullopt.
        const auto rows = c.query("SELECT f.id, f.name, f.extract_todos, f.include_in_ask, f.auto_link FROM notes n "
                                  "JOIN folders f ON f.id = n.folder_id WHERE n.id = $1 AND n.user_id = $2",
                                  {noteId, userId});
        if (rows.empty())
            return std::nullopt;
        return folderFrom(rows.front());
    });
}

bool FolderStore::patch(const std::string &userId, const std::string &id, const FolderPatch &p)
{
    // `id = id` changes nothing, but it lets each optional column be appended after a comma and
    // keeps the statement valid for an empty patch, which then only tells whether the folder
    // exists.
    std::string sql = "UPDATE folders SET id = id";
    SqlParams params;
    // Each placeholder is numbered by the parameter count after its push, so the first column set
    // is $1; column names come only from the literals below.
    auto set = [&](std::string_view column, SqlValue value) {
        params.push_back(std::move(value));
        sql += ", " + std::string(column) + " = $" + std::to_string(params.size());
    };
    if (p.name)
        set("name", *p.name);
    // Switches are written as the integers 0 or 1.
    if (p.extractTodos)
        set("extract_todos", std::int64_t{*p.extractTodos});
    if (p.includeInAsk)
        set("include_in_ask", std::int64_t{*p.includeInAsk});
    if (p.autoLink)
        set("auto_link", std::int64_t{*p.autoLink});
    // Example: a patch with a name and autoLink builds SET id = id, name = $1, auto_link = $2
    // WHERE id = $3 AND user_id = $4.
    params.push_back(id);
    sql += " WHERE id = $" + std::to_string(params.size());
    params.push_back(userId);
    sql += " AND user_id = $" + std::to_string(params.size()) + " RETURNING id";
    return m_db.writeValue([&](Connection &c) {
        return !c.query(sql, params).empty();
    });
}

bool FolderStore::remove(const std::string &userId, const std::string &id)
{
    return m_db.writeValue([&](Connection &c) {
        // Unfiling first, inside the same transaction, leaves no note pointing at a removed
        // folder; for an unknown folder both statements touch nothing and the result is false.
        c.query("UPDATE notes SET folder_id = NULL WHERE folder_id = $1 AND user_id = $2", {id, userId});
        return !c.query("DELETE FROM folders WHERE id = $1 AND user_id = $2 RETURNING id", {id, userId}).empty();
    });
}

} // namespace zubd
