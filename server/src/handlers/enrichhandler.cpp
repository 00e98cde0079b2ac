#include "server/src/handlers/enrichhandler.h"

#include "server/src/handlers/wire.h"
#include "server/src/processing/bm25.h"
#include "server/src/processing/text.h"

#include <algorithm>

namespace zubd {

void EnrichHandler::registerRoutes(Router &router)
{
    router.add(
        "POST", R"(/api/notes/([^/]+)/enrich)", Router::Access::User, Router::Body::None,
        [this](Call &c) {
            return enrich(c);
        },
        Router::Processing);
}

std::vector<std::string> EnrichHandler::relatedNotes(const std::string &userId, const std::string &noteId)
{
    // Candidates are the user's linkable notes; a note not among them gets no related notes.
    const auto candidates = m_s.notes.linkable(userId);
    const auto self = std::find_if(candidates.begin(), candidates.end(), [&](const NoteText &n) {
        return n.id == noteId;
    });
    if (self == candidates.end())
        return {};
    const auto mine = contentWords(self->title + " " + self->text);
    std::vector<std::pair<double, std::string>> scored;
    for (const auto &n : candidates) {
        if (n.id == noteId)
            continue;
        const double s = textSimilarity(mine, contentWords(n.title + " " + n.text));
        if (s >= kRelatedThreshold)
            scored.emplace_back(s, n.id);
    }
    // stable_sort keeps the store's order among equal scores, then at most kMaxRelated ids are
    // kept. For example, scores 0.4, 0.2 and 0.1 against a threshold of 0.15 yield the first two
    // ids.
    std::stable_sort(scored.begin(), scored.end(), [](auto &a, auto &b) {
        return a.first > b.first;
    });
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < scored.size() && i < kMaxRelated; ++i)
        ids.push_back(scored[i].second);
    return ids;
}

Reply EnrichHandler::enrich(Call &call)
{
    const auto &id = call.params.at(0);
    const auto note = m_s.notes.get(call.userId, id);
    if (!note)
        return Reply::notFound();
    const auto folder = m_s.folders.ofNote(call.userId, id);
    const std::string text = !note->clean.empty() ? note->clean : note->raw;

    std::vector<Todo> todos;
    std::string failure;
    // The transcript may still be on its way; the todos are extracted when it arrives.
    if ((!folder || folder->extractTodos) && trim(text).empty())
        m_s.notes.markEnrichPending(call.userId, id);
    if ((!folder || folder->extractTodos) && !trim(text).empty()) {
        const auto extracted = m_s.processor.extractTodos(text);
        if (extracted)
            todos = m_s.todos.addExtracted(call.userId, id, *extracted.value);
        else
            failure = extracted.error;
    }
    // Linking is recomputed every time so that a note moved into a folder without linking
    // loses its links.
    const auto related = (!folder || folder->autoLink) ? relatedNotes(call.userId, id) : std::vector<std::string>{};
    // Stored even when extraction failed, and an empty list clears earlier links.
    m_s.notes.setRelated(call.userId, id, nlohmann::json(related).dump());

    nlohmann::json data{{"todos", toJsonList(todos)}, {"relatedIds", related}};
    if (!failure.empty())
        return Reply::members(nlohmann::json{{"data", data}, {"error", failure}}, 502);
    return Reply::data(data);
}

} // namespace zubd
