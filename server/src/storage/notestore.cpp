#include "storage/notestore.h"

#include "auth/secrets.h"
#include "processing/text.h"

#include <algorithm>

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

void NoteStore::markEnrichPending(const std::string &userId, const std::string &id)
{
    m_db.write([&](Connection &c) {
        c.query("UPDATE notes SET enrich_pending = 1 WHERE id = $1 AND user_id = $2", {id, userId});
    });
}

bool NoteStore::takeEnrichPending(const std::string &userId, const std::string &id)
{
    return m_db.writeValue([&](Connection &c) {
        return !c.query("UPDATE notes SET enrich_pending = 0 WHERE id = $1 AND user_id = $2 AND enrich_pending = 1 "
                        "RETURNING id",
                        {id, userId})
                    .empty();
    });
}

void NoteStore::setRelated(const std::string &userId, const std::string &id, const std::string &relatedIdsJson)
{
    m_db.write([&](Connection &c) {
        c.query("UPDATE notes SET related_ids = $1 WHERE id = $2 AND user_id = $3", {relatedIdsJson, id, userId});
    });
}

std::vector<NoteText> NoteStore::askable(const std::string &userId, const std::string &query, std::size_t limit)
{
    // Search terms are reduced to letters and digits, so the engines' query syntax never
    // sees anything the user typed as an operator.
    std::vector<std::string> terms;
    for (const auto &word : contentWords(query)) {
        std::string term;
        for (char ch : word)
            if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
                term += ch;
        if (!term.empty() && std::find(terms.begin(), terms.end(), term) == terms.end() && terms.size() < 32)
            terms.push_back(std::move(term));
    }
    if (terms.empty() || limit == 0)
        return {};
    const auto text = "CASE WHEN n.clean <> '' THEN n.clean ELSE n.raw END";
    const auto askableFolder = "(f.id IS NULL OR f.include_in_ask <> 0)";
    return m_db.readValue([&](Connection &c) {
        if (m_db.engine() == Engine::Sqlite) {
            std::string match = "user_id:\"" + userId + "\" AND (";
            for (std::size_t i = 0; i < terms.size(); ++i)
                match += (i ? " OR \"" : "\"") + terms[i] + "\"";
            match += ")";
            // Ranked inside the index first; only the best few candidates are joined, so a
            // common word costs one pass over the index rather than a join per matching note.
            return textsFrom(c.query(std::string("SELECT n.id, n.title, ") + text
                                         + ", n.created_at FROM (SELECT note_id, bm25(notes_search, 0.0, 0.0, 2.0, 1.0) "
                                           "AS score FROM notes_search WHERE notes_search MATCH $1 ORDER BY score "
                                           "LIMIT $4) s JOIN notes n ON n.id = s.note_id "
                                           "LEFT JOIN folders f ON f.id = n.folder_id WHERE n.user_id = $2 AND "
                                         + askableFolder + " ORDER BY s.score LIMIT $3",
                                     {match, userId, static_cast<std::int64_t>(limit),
                                      static_cast<std::int64_t>(limit * kCandidatesPerAnswer)}));
        }
        std::string tsquery;
        for (std::size_t i = 0; i < terms.size(); ++i)
            tsquery += (i ? " | " : "") + terms[i];
        return textsFrom(c.query(std::string("SELECT n.id, n.title, ") + text
                                     + ", n.created_at FROM notes n LEFT JOIN folders f ON f.id = n.folder_id "
                                       "WHERE n.user_id = $1 AND " + askableFolder
                                     + " AND n.search @@ to_tsquery('english', $2) "
                                       "ORDER BY ts_rank(n.search, to_tsquery('english', $2)) DESC, n.created_at DESC "
                                       "LIMIT $3",
                                 {userId, tsquery, static_cast<std::int64_t>(limit)}));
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
