#pragma once

#include "server/src/storage/wallclock.h"
#include "server/src/storage/database.h"
#include "server/src/storage/storedrecords.h"

#include <optional>
#include <string_view>
#include <vector>

namespace zubd {

class NoteStore
{
public:
    // Both counted in characters, an ellipsis included.
    static constexpr std::size_t kPreviewChars = 160;
    static constexpr std::size_t kSnippetChars = 200;
    static constexpr std::size_t kSearchResults = 50;

    NoteStore(Database &db, StampSource &stamps)
        : m_db(db)
        , m_stamps(stamps)
    { }

    std::vector<NoteSummary> list(const std::string &userId);
    Note create(const std::string &userId, const std::string &title);
    std::optional<Note> get(const std::string &userId, const std::string &id);

    enum class PatchResult { Updated, NoSuchNote, NoSuchFolder };
    PatchResult patch(const std::string &userId, const std::string &id, const NotePatch &patch);
    bool remove(const std::string &userId, const std::string &id);
    // An enrichment that found no text yet is owed again once the transcript is in; taking
    // the debt clears it, so only one request (on any instance) runs it.
    void markEnrichPending(const std::string &userId, const std::string &id);
    bool takeEnrichPending(const std::string &userId, const std::string &id);
    void setRelated(const std::string &userId, const std::string &id, const std::string &relatedIdsJson);

    // The user's notes holding every word of `query` (the last one also as the start of a
    // longer word), best first, at most kSearchResults.
    std::vector<NoteHit> search(const std::string &userId, const std::string &query);

    // The list preview for a text of which `start` holds at least its first kPreviewChars + 1
    // characters: the whole text when it fits, else cut after a word and ended with "…".
    static std::string previewOf(std::string_view start);
    // A plain-text stretch of `text` starting shortly before byte `match`, at most
    // kSnippetChars long, cut at word boundaries with "…" where the text goes on.
    static std::string snippetOf(std::string_view text, std::size_t match);

    // Notes whose folder lets them be used for answers (notes outside any folder count).
    // The notes that may answer a question, best matches for `query` first, at most `limit`,
    // found through the database's full-text index.
    std::vector<NoteText> askable(const std::string &userId, const std::string &query, std::size_t limit);
    // Index hits looked at per note returned, room for those in folders left out of questions.
    static constexpr std::size_t kCandidatesPerAnswer = 20;
    // Notes whose folder lets them be linked to related notes.
    std::vector<NoteText> linkable(const std::string &userId);
    std::vector<NoteText> createdSince(const std::string &userId, std::int64_t sinceMicros);
    // Notes made before `beforeMicros`, oldest first, with their previews.
    std::vector<NoteSummary> olderThan(const std::string &userId, std::int64_t beforeMicros, int limit);

    struct Totals
    {
        std::int64_t notes = 0;
        double seconds = 0;
    };
    Totals totals(const std::string &userId);

private:
    Database &m_db;
    StampSource &m_stamps;
};

} // namespace zubd
