#include "storage/notestore.h"

#include "auth/secrets.h"

namespace zubd {

namespace {

// Previews are cut in SQL so that lists never carry whole transcripts out of the engine.
constexpr std::string_view kSummaryColumns = "id, title, created_at, substr(raw, 1, 160), folder_id";
constexpr std::string_view kNoteColumns =
    "id, title, created_at, substr(raw, 1, 160), folder_id, raw, clean, mode_output, active_mode, duration_sec, "
    "segments, related_ids";

NoteSummary summaryFrom(const SqlRow &row)
{
    NoteSummary s;
    s.id = row.text(0);
    s.title = row.text(1);
    s.createdAt = row.integer(2);
    s.preview = row.text(3);
    s.folderId = row.optionalText(4);
    return s;
}

Note noteFrom(const SqlRow &row)
{
    Note n;
    static_cast<NoteSummary &>(n) = summaryFrom(row);
    n.raw = row.text(5);
    n.clean = row.text(6);
    n.modeOutput = row.optionalText(7);
    n.activeMode = row.optionalText(8);
    n.durationSec = row.real(9);
    n.segmentsJson = row.optionalText(10);
    n.relatedIdsJson = row.optionalText(11);
    return n;
}

SqlValue nullable(const std::optional<std::string> &v)
{
    return v ? SqlValue(*v) : SqlValue(nullptr);
}

std::vector<NoteText> textsFrom(const SqlRows &rows)
{
    std::vector<NoteText> out;
    out.reserve(rows.size());
    for (const auto &row : rows)
        out.push_back(NoteText{row.text(0), row.text(1), row.text(2), row.integer(3)});
    return out;
}

} // namespace

std::vector<NoteSummary> NoteStore::list(const std::string &userId)
{
    return m_db.readValue([&](Connection &c) {
        const auto rows = c.query("SELECT " + std::string(kSummaryColumns)
                                      + " FROM notes WHERE user_id = $1 ORDER BY created_at DESC, id DESC",
                                  {userId});
        std::vector<NoteSummary> out;
        out.reserve(rows.size());
        for (const auto &row : rows)
            out.push_back(summaryFrom(row));
        return out;
    });
}

Note NoteStore::create(const std::string &userId, const std::string &title)
{
    Note n;
    n.id = newId();
    n.title = title;
    n.createdAt = m_stamps.next();
    m_db.write([&](Connection &c) {
        c.query("INSERT INTO notes (id, user_id, title, created_at, updated_at) VALUES ($1, $2, $3, $4, $4)",
                {n.id, userId, title, n.createdAt});
    });
    return n;
}

std::optional<Note> NoteStore::get(const std::string &userId, const std::string &id)
{
    return m_db.readValue([&](Connection &c) -> std::optional<Note> {
        const auto rows = c.query("SELECT " + std::string(kNoteColumns) + " FROM notes WHERE id = $1 AND user_id = $2",
                                  {id, userId});
        if (rows.empty())
            return std::nullopt;
        return noteFrom(rows.front());
    });
}

NoteStore::PatchResult NoteStore::patch(const std::string &userId, const std::string &id, const NotePatch &p)
{
    // Column names come from this fixed list only; every value is a bound parameter.
    std::string sql = "UPDATE notes SET updated_at = $1";
    SqlParams params{m_stamps.next()};
    auto set = [&](std::string_view column, SqlValue value) {
        params.push_back(std::move(value));
        sql += ", " + std::string(column) + " = $" + std::to_string(params.size());
    };
    if (p.title)
        set("title", *p.title);
    if (p.raw)
        set("raw", *p.raw);
    if (p.clean)
        set("clean", *p.clean);
    if (p.modeOutput)
        set("mode_output", nullable(*p.modeOutput));
    if (p.activeMode)
        set("active_mode", nullable(*p.activeMode));
    if (p.durationSec)
        set("duration_sec", *p.durationSec);
    if (p.segmentsJson)
        set("segments", nullable(*p.segmentsJson));
    if (p.folderId)
        set("folder_id", nullable(*p.folderId));
    params.push_back(id);
    sql += " WHERE id = $" + std::to_string(params.size());
    params.push_back(userId);
    sql += " AND user_id = $" + std::to_string(params.size()) + " RETURNING id";

    return m_db.writeValue([&](Connection &c) {
        if (p.folderId && p.folderId->has_value()) {
            const auto folder =
                c.query("SELECT 1 FROM folders WHERE id = $1 AND user_id = $2", {**p.folderId, userId});
            if (folder.empty())
                return PatchResult::NoSuchFolder;
        }
        return c.query(sql, params).empty() ? PatchResult::NoSuchNote : PatchResult::Updated;
    });
}

bool NoteStore::remove(const std::string &userId, const std::string &id)
{
    return m_db.writeValue([&](Connection &c) {
        return !c.query("DELETE FROM notes WHERE id = $1 AND user_id = $2 RETURNING id", {id, userId}).empty();
    });
}

void NoteStore::setRelated(const std::string &userId, const std::string &id, const std::string &relatedIdsJson)
{
    m_db.write([&](Connection &c) {
        c.query("UPDATE notes SET related_ids = $1 WHERE id = $2 AND user_id = $3", {relatedIdsJson, id, userId});
    });
}

std::vector<NoteText> NoteStore::askable(const std::string &userId)
{
    return m_db.readValue([&](Connection &c) {
        return textsFrom(c.query(
            "SELECT n.id, n.title, CASE WHEN n.clean <> '' THEN n.clean ELSE n.raw END, n.created_at FROM notes n "
            "LEFT JOIN folders f ON f.id = n.folder_id WHERE n.user_id = $1 AND (f.id IS NULL OR f.include_in_ask <> 0) "
            "ORDER BY n.created_at DESC",
            {userId}));
    });
}

std::vector<NoteText> NoteStore::linkable(const std::string &userId)
{
    return m_db.readValue([&](Connection &c) {
        return textsFrom(c.query(
            "SELECT n.id, n.title, CASE WHEN n.clean <> '' THEN n.clean ELSE n.raw END, n.created_at FROM notes n "
            "LEFT JOIN folders f ON f.id = n.folder_id WHERE n.user_id = $1 AND (f.id IS NULL OR f.auto_link <> 0) "
            "ORDER BY n.created_at DESC",
            {userId}));
    });
}

std::vector<NoteText> NoteStore::createdSince(const std::string &userId, std::int64_t sinceMicros)
{
    return m_db.readValue([&](Connection &c) {
        return textsFrom(c.query("SELECT id, title, CASE WHEN clean <> '' THEN clean ELSE raw END, created_at "
                                 "FROM notes WHERE user_id = $1 AND created_at >= $2 ORDER BY created_at",
                                 {userId, sinceMicros}));
    });
}

std::vector<NoteSummary> NoteStore::olderThan(const std::string &userId, std::int64_t beforeMicros, int limit)
{
    return m_db.readValue([&](Connection &c) {
        const auto rows = c.query("SELECT " + std::string(kSummaryColumns)
                                      + " FROM notes WHERE user_id = $1 AND created_at < $2 AND raw <> '' "
                                        "ORDER BY created_at LIMIT $3",
                                  {userId, beforeMicros, std::int64_t{limit}});
        std::vector<NoteSummary> out;
        for (const auto &row : rows)
            out.push_back(summaryFrom(row));
        return out;
    });
}

NoteStore::Totals NoteStore::totals(const std::string &userId)
{
    return m_db.readValue([&](Connection &c) {
        const auto rows =
            c.query("SELECT COUNT(*), COALESCE(SUM(duration_sec), 0) FROM notes WHERE user_id = $1", {userId});
        return Totals{rows.front().integer(0), rows.front().real(1)};
    });
}

} // namespace zubd
