/*
 * Stores notes and reads them back as summaries, full notes, texts for answering and linking, and
 * search hits with snippets, with every query filtered by user id. SQL hands back at most 161
 * characters of the raw text for previews. forward, backward, stretchEnd and tidied then trim
 * previews and snippets by UTF-8 character at word boundaries. Both search paths first reduce the
 * query to plain letter-and-digit terms, then run either an SQLite full-text query or a PostgreSQL
 * text-search query, depending on the engine.
 */
#include "server/src/storage/notestore.h"

#include "server/src/auth/secrets.h"
#include "server/src/processing/text.h"

#include <algorithm>

namespace zubd {

namespace {

// Previews are cut in SQL so that lists never carry whole transcripts out of the engine; the
// one character more tells whether the text goes on.
constexpr std::string_view kSummaryColumns = "id, title, created_at, substr(raw, 1, 161), folder_id";
// Columns 0–4 match kSummaryColumns, so summaryFrom reads the start of a full note's row and
// noteFrom reads the rest from column 5.
constexpr std::string_view kNoteColumns
    = "id, title, created_at, substr(raw, 1, 161), folder_id, raw, clean, mode_output, active_mode, duration_sec, "
      "segments, related_ids";

// Marks the index puts around each match in a note's text; dropped before the text leaves.
constexpr char kMatchStart = '\x01';
constexpr char kMatchEnd = '\x02';

bool continuation(char ch)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; skipping them keeps every offset on the
    // start of a character.
    return (static_cast<unsigned char>(ch) & 0xC0U) == 0x80U;
}

bool space(char ch)
{
    return ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r';
}

// Byte offset `n` characters after (or before) `at`.
std::size_t forward(std::string_view text, std::size_t at, std::size_t n)
{
    // Stops at the text's end, so asking for more characters than remain returns text.size().
    for (; n > 0 && at < text.size(); --n) {
        ++at;
        while (at < text.size() && continuation(text[at]))
            ++at;
    }
    return at;
}

std::size_t backward(std::string_view text, std::size_t at, std::size_t n)
{
    // Stops at offset 0, so it never moves before the text's start.
    for (; n > 0 && at > 0; --n) {
        --at;
        while (at > 0 && continuation(text[at]))
            --at;
    }
    return at;
}

// Where a stretch from `start` of at most `budget` characters ends: the text's end when it
// fits, else the last word boundary that leaves room for "…" (a word longer than the whole
// stretch, or one that reaches back to `keep`, is cut inside).
std::size_t stretchEnd(std::string_view text, std::size_t start, std::size_t budget, std::size_t keep, bool &cut)
{
    // Example: a 200-character text with a budget of 160 is cut; the end moves back one character
    // to leave room for "…", then back to the start of the word it falls in.
    auto end = forward(text, start, budget);
    cut = end < text.size();
    if (!cut)
        return end;
    // The first forward stopped before the text's end, so this shorter one does too, which keeps
    // text[end] in range.
    end = forward(text, start, budget - 1);
    if (space(text[end]))
        return end;
    std::size_t boundary = end;
    // Walks back to the first character of the word that contains `end`.
    while (boundary > start && !space(text[boundary - 1]))
        --boundary;
    // Falling back to `end` keeps the stretch from being empty, and for snippets it keeps the cut
    // after the match's start.
    return boundary > keep && boundary > start ? boundary : end;
}

// Runs of white space become one space; the ends lose spaces, and a cut end its dangling
// punctuation.
std::string tidied(std::string_view piece, bool cutAtEnd)
{
    auto out = squeezeSpaces(piece);
    // Only a cut end loses trailing punctuation, so a whole text keeps its final comma or colon;
    // "milk, eggs," cut there becomes "milk, eggs" before the ellipsis.
    if (cutAtEnd)
        while (!out.empty()
               && (out.back() == ' ' || out.back() == ',' || out.back() == ';' || out.back() == ':' || out.back() == '-'
                   || out.back() == '('))
            out.pop_back();
    return out;
}

NoteSummary summaryFrom(const SqlRow &row)
{
    NoteSummary s;
    s.id = row.text(0);
    s.title = row.text(1);
    s.createdAt = row.integer(2);
    s.preview = NoteStore::previewOf(row.text(3));
    s.folderId = row.optionalText(4);
    return s;
}

Note noteFrom(const SqlRow &row)
{
    Note n;
    // Fills the inherited summary fields first, from columns 0–4.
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

SqlValue sqlOrNull(const std::optional<std::string> &v)
{
    // Maps an absent value to SQL NULL, which a patch uses to clear a column.
    return v ? SqlValue(*v) : SqlValue(nullptr);
}

std::vector<NoteText> textsFrom(const SqlRows &rows)
{
    std::vector<NoteText> out;
    out.reserve(rows.size());
    // Every caller selects id, title, the note's text and created_at, in that order.
    for (const auto &row : rows)
        out.push_back(NoteText{row.text(0), row.text(1), row.text(2), row.integer(3)});
    return out;
}

// Search terms are reduced to letters and digits, so the engines' query syntax never sees
// anything the user typed as an operator.
std::vector<std::string> searchTerms(const std::string &query)
{
    std::vector<std::string> terms;
    // Characters outside a–z and 0–9 are dropped rather than split on, so "don't" becomes "dont";
    // at most 32 distinct terms are kept, in the order of the query.
    for (const auto &word : contentWords(query)) {
        std::string term;
        for (char ch : word)
            if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9'))
                term += ch;
        if (!term.empty() && std::find(terms.begin(), terms.end(), term) == terms.end() && terms.size() < 32)
            terms.push_back(std::move(term));
    }
    return terms;
}

// The same, split where the index splits words ("don't" is "don" and "t"), so that every
// term can be required. A word with letters beyond ASCII is left out rather than required in
// a mangled form the index does not hold (the index folds "é" to "e"; these terms cannot).
std::vector<std::string> indexTerms(const std::string &query)
{
    std::vector<std::string> terms;
    for (const auto &word : contentWords(query)) {
        // Any byte of 0x80 or above marks a word beyond ASCII, and the whole word is skipped.
        if (std::any_of(word.begin(), word.end(), [](char ch) {
                return static_cast<unsigned char>(ch) >= 0x80U;
            }))
            continue;
        std::string term;
        // Running one step past the end, as a space, flushes the last term: "don't" yields "don",
        // then "t".
        for (std::size_t i = 0; i <= word.size(); ++i) {
            const char ch = i < word.size() ? word[i] : ' ';
            if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
                term += ch;
                continue;
            }
            // Repeated terms are skipped, and collection stops adding at 32 terms.
            if (!term.empty() && std::find(terms.begin(), terms.end(), term) == terms.end() && terms.size() < 32)
                terms.push_back(term);
            term.clear();
        }
    }
    return terms;
}

} // namespace

// A prefix that fits in kPreviewChars characters is returned whole; otherwise it is cut at a word
// boundary, tidied and given "…". A `keep` of 0 lets any boundary after the start be used.
std::string NoteStore::previewOf(std::string_view start)
{
    bool cut = false;
    const auto end = stretchEnd(start, 0, kPreviewChars, 0, cut);
    if (!cut)
        return std::string(start);
    return tidied(start.substr(0, end), true) + "…";
}

std::string NoteStore::snippetOf(std::string_view text, std::size_t match)
{
    // Some words before the match, so that it is read in its sentence.
    constexpr std::size_t kLead = 60;
    // A match offset past the end is clamped, so the snippet then shows the last stretch of the
    // text.
    match = std::min(match, text.size());
    auto start = backward(text, match, kLead);
    // When the lead lands inside a word, the start moves forward to the next space so the snippet
    // opens on a whole word; with no space before the match, the start reaches the match itself.
    if (start > 0 && !space(text[start - 1])) {
        while (start < match && !space(text[start]))
            start = forward(text, start, 1);
    }
    while (start < match && space(text[start]))
        ++start;
    // Any start past 0 drops earlier text, so a leading "…" is shown and one character of the
    // budget is given up for it.
    const bool cutAtStart = start > 0;
    bool cutAtEnd = false;
    const auto end = stretchEnd(text, start, kSnippetChars - (cutAtStart ? 1 : 0), match, cutAtEnd);
    auto piece = tidied(text.substr(start, end - start), cutAtEnd);
    return (cutAtStart ? "…" : "") + piece + (cutAtEnd ? "…" : "");
}

std::vector<NoteSummary> NoteStore::list(const std::string &userId)
{
    // Newest first; the id breaks ties between equal stamps.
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
    // The same stamp fills created_at and updated_at, as $4 is used for both.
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
    // updated_at takes $1, so the first column set here is numbered $2.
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
    // mode_output, active_mode, segments and folder_id hold an optional inside an optional: an
    // outer value present with an empty inner value writes NULL and clears the column.
    if (p.modeOutput)
        set("mode_output", sqlOrNull(*p.modeOutput));
    if (p.activeMode)
        set("active_mode", sqlOrNull(*p.activeMode));
    if (p.durationSec)
        set("duration_sec", *p.durationSec);
    if (p.segmentsJson)
        set("segments", sqlOrNull(*p.segmentsJson));
    if (p.folderId)
        set("folder_id", sqlOrNull(*p.folderId));
    params.push_back(id);
    sql += " WHERE id = $" + std::to_string(params.size());
    params.push_back(userId);
    sql += " AND user_id = $" + std::to_string(params.size()) + " RETURNING id";

    return m_db.writeValue([&](Connection &c) {
        // The folder is looked up in the same transaction, so a missing folder or another user's
        // folder is refused before the note changes; clearing the folder skips the lookup.
        if (p.folderId && p.folderId->has_value()) {
            const auto folder = c.query("SELECT 1 FROM folders WHERE id = $1 AND user_id = $2", {**p.folderId, userId});
            if (folder.empty())
                return PatchResult::NoSuchFolder;
        }
        // RETURNING yields no row when the note is missing or belongs to another user.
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
        // Marking an already pending note leaves it pending; an unknown id changes nothing.
        c.query("UPDATE notes SET enrich_pending = 1 WHERE id = $1 AND user_id = $2", {id, userId});
    });
}

bool NoteStore::takeEnrichPending(const std::string &userId, const std::string &id)
{
    return m_db.writeValue([&](Connection &c) {
        // The flag is cleared only where it is set, and the result reports whether a row changed,
        // so after one mark a first call returns true and later calls return false until the note
        // is marked again.
        return !c.query("UPDATE notes SET enrich_pending = 0 WHERE id = $1 AND user_id = $2 AND enrich_pending = 1 "
                        "RETURNING id",
                        {id, userId})
                    .empty();
    });
}

void NoteStore::setRelated(const std::string &userId, const std::string &id, const std::string &relatedIdsJson)
{
    m_db.write([&](Connection &c) {
        // An unknown id or another user's note updates no row, and nothing reports it.
        c.query("UPDATE notes SET related_ids = $1 WHERE id = $2 AND user_id = $3", {relatedIdsJson, id, userId});
    });
}

std::vector<NoteText> NoteStore::askable(const std::string &userId, const std::string &query, std::size_t limit)
{
    const auto terms = searchTerms(query);
    // With no usable term or a zero limit, nothing is read from the database.
    if (terms.empty() || limit == 0)
        return {};
    // Answers read the cleaned text when there is one, else the raw transcript.
    const auto text = "CASE WHEN n.clean <> '' THEN n.clean ELSE n.raw END";
    // Unfiled notes are always included; filed notes only when their folder allows asking.
    const auto askableFolder = "(f.id IS NULL OR f.include_in_ask <> 0)";
    return m_db.readValue([&](Connection &c) {
        // On SQLite the inner query ranks the full-text table and keeps limit ×
        // kCandidatesPerAnswer matches ($4), and the outer query keeps `limit` ($3). The wider
        // inner limit leaves room because notes in folders closed to asking are dropped only after
        // the join. The first two index columns weigh nothing in the score, and the third weighs
        // twice the fourth.
        if (m_db.engine() == Engine::Sqlite) {
            // Terms are joined with OR, so a note that matches any term is a candidate: terms milk
            // and eggs give user_id:"<id>" AND ("milk" OR "eggs").
            std::string match = "user_id:\"" + userId + "\" AND (";
            for (std::size_t i = 0; i < terms.size(); ++i)
                match += (i ? " OR \"" : "\"") + terms[i] + "\"";
            match += ")";
            // Ranked inside the index first; only the best few candidates are joined, so a
            // common word costs one pass over the index rather than a join per matching note.
            return textsFrom(
                c.query(std::string("SELECT n.id, n.title, ") + text
                            + ", n.created_at FROM (SELECT note_id, bm25(notes_search, 0.0, 0.0, 2.0, 1.0) "
                              "AS score FROM notes_search WHERE notes_search MATCH $1 ORDER BY score "
                              "LIMIT $4) s JOIN notes n ON n.id = s.note_id "
                              "LEFT JOIN folders f ON f.id = n.folder_id WHERE n.user_id = $2 AND "
                            + askableFolder + " ORDER BY s.score LIMIT $3",
                        {match, userId, static_cast<std::int64_t>(limit),
                         static_cast<std::int64_t>(limit * kCandidatesPerAnswer)}));
        }
        // On PostgreSQL the terms are joined with |, which also matches any term; results are
        // ranked by ts_rank, with newer notes first on ties.
        std::string tsquery;
        for (std::size_t i = 0; i < terms.size(); ++i)
            tsquery += (i ? " | " : "") + terms[i];
        return textsFrom(c.query(std::string("SELECT n.id, n.title, ") + text
                                     + ", n.created_at FROM notes n LEFT JOIN folders f ON f.id = n.folder_id "
                                       "WHERE n.user_id = $1 AND "
                                     + askableFolder
                                     + " AND n.search @@ to_tsquery('english', $2) "
                                       "ORDER BY ts_rank(n.search, to_tsquery('english', $2)) DESC, n.created_at DESC "
                                       "LIMIT $3",
                                 {userId, tsquery, static_cast<std::int64_t>(limit)}));
    });
}

std::vector<NoteHit> NoteStore::search(const std::string &userId, const std::string &query)
{
    // Unlike askable, every term is required and the last is matched as a prefix, so results
    // narrow as the user types.
    const auto terms = indexTerms(query);
    if (terms.empty())
        return {};
    const auto limit = static_cast<std::int64_t>(kSearchResults);
    const auto rows = m_db.readValue([&](Connection &c) {
        if (m_db.engine() == Engine::Sqlite) {
            // The user's identifier is one of ours (letters and digits); the terms are too.
            std::string match = "user_id:\"" + userId + "\" AND {title body}:(";
            for (std::size_t i = 0; i < terms.size(); ++i)
                match += (i ? " AND \"" : "\"") + terms[i] + (i + 1 == terms.size() ? "\"*" : "\"");
            match += ")";
            // Ranked and limited inside the index, so the text is marked for the few notes
            // returned only.
            return c.query("SELECT n.id, n.title, n.created_at, substr(n.raw, 1, 161), n.folder_id, s.marked "
                           "FROM (SELECT note_id, rank, highlight(notes_search, 3, char(1), char(2)) AS marked "
                           "FROM notes_search WHERE notes_search MATCH $1 AND rank MATCH 'bm25(0.0, 0.0, 2.0, 1.0)' "
                           "ORDER BY rank LIMIT $3) s JOIN notes n ON n.id = s.note_id WHERE n.user_id = $2 "
                           "ORDER BY s.rank, n.created_at DESC",
                           {match, userId, limit});
        }
        std::string tsquery;
        for (std::size_t i = 0; i < terms.size(); ++i)
            tsquery += (i ? " & " : "") + terms[i] + (i + 1 == terms.size() ? ":*" : "");
        return c.query("SELECT n.id, n.title, n.created_at, substr(n.raw, 1, 161), n.folder_id, "
                       "ts_headline('english', CASE WHEN n.clean <> '' THEN n.clean ELSE n.raw END, q.query, "
                       "'HighlightAll=true, StartSel=' || chr(1) || ', StopSel=' || chr(2)) "
                       "FROM (SELECT id, ts_rank(search, to_tsquery('english', $2)) AS score FROM notes "
                       "WHERE user_id = $1 AND search @@ to_tsquery('english', $2) "
                       "ORDER BY score DESC, created_at DESC LIMIT $3) s "
                       "JOIN notes n ON n.id = s.id CROSS JOIN (SELECT to_tsquery('english', $2) AS query) q "
                       "WHERE n.user_id = $1 ORDER BY s.score DESC, n.created_at DESC",
                       {userId, tsquery, limit});
    });
    std::vector<NoteHit> out;
    out.reserve(rows.size());
    for (const auto &row : rows) {
        NoteHit hit;
        static_cast<NoteSummary &>(hit) = summaryFrom(row);
        // Column 5 holds the note's text with the index's match marks, from highlight on SQLite or
        // ts_headline on PostgreSQL.
        const auto marked = row.text(5);
        // The offset is taken before the marks are stripped, and because it is the first mark no
        // mark precedes it, so it is the same offset in the stripped text.
        const auto first = marked.find(kMatchStart);
        std::string text;
        text.reserve(marked.size());
        for (const char ch : marked)
            if (ch != kMatchStart && ch != kMatchEnd)
                text.push_back(ch);
        // No mark in the text: the title matched, and the text's start stands for the note.
        hit.snippet = snippetOf(text, first == std::string::npos ? 0 : first);
        out.push_back(std::move(hit));
    }
    return out;
}

std::vector<NoteText> NoteStore::linkable(const std::string &userId)
{
    // Notes in folders with auto-link off are left out and unfiled notes are kept, newest first.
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
    // Includes notes from every folder, oldest first; a note stamped exactly at sinceMicros is
    // included.
    return m_db.readValue([&](Connection &c) {
        return textsFrom(c.query("SELECT id, title, CASE WHEN clean <> '' THEN clean ELSE raw END, created_at "
                                 "FROM notes WHERE user_id = $1 AND created_at >= $2 ORDER BY created_at",
                                 {userId, sinceMicros}));
    });
}

std::vector<NoteSummary> NoteStore::olderThan(const std::string &userId, std::int64_t beforeMicros, int limit)
{
    // Only notes with raw text count, oldest first, up to `limit`; a note stamped exactly at
    // beforeMicros is left out.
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
        const auto rows
            = c.query("SELECT COUNT(*), COALESCE(SUM(duration_sec), 0) FROM notes WHERE user_id = $1", {userId});
        // COUNT with COALESCE always gives one row, even for a user with no notes, so front() has
        // a row to read; the sum is then 0.
        return Totals{rows.front().integer(0), rows.front().real(1)};
    });
}

} // namespace zubd
