#pragma once

#include "storage/clock.h"
#include "storage/database.h"
#include "storage/records.h"

#include <optional>
#include <vector>

namespace zubd {

class NoteStore {
public:
    static constexpr int kPreviewChars = 160;

    NoteStore(Database &db, StampSource &stamps) : m_db(db), m_stamps(stamps) {}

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

    struct Totals {
        std::int64_t notes = 0;
        double seconds = 0;
    };
    Totals totals(const std::string &userId);

private:
    Database &m_db;
    StampSource &m_stamps;
};

} // namespace zubd
