/*
 * Serves the signed-in user's /api/notes routes: list, search, create, get, patch and delete, all
 * scoped by call.userId. Lists are written as ready-made text by noteListJson, while single notes
 * and search hits go through toJson. patch collects the body into a NotePatch and validates it
 * fully before the store is touched. It may then trigger enrichment and answers by calling get, so
 * the reply is the note as stored after the change.
 */
#include "server/src/handlers/noteshandler.h"

#include "server/src/handlers/wire.h"
#include "server/src/http/jsonfields.h"
#include "server/src/http/limits.h"
#include "server/src/processing/text.h"

#include <cmath>

namespace zubd {

namespace {

using nlohmann::json;

// Segments are kept as the client sent them, minus anything that is not a segment.
std::optional<std::string> normalisedSegments(const json &array, std::string &error)
{
    json out = json::array();
    for (const auto &item : array) {
        // One malformed entry rejects the whole array and leaves its message in error for a 400.
        if (!item.is_object() || !item.contains("text") || !item["text"].is_string()) {
            error = "every entry of `segments` must be an object with a `text`";
            return std::nullopt;
        }
        // Only text, a string speaker and numeric start and end survive. For example
        // {"text":"hi","start":1.5,"x":2,"speaker":3} keeps just text and start.
        json seg{{"text", item["text"]}};
        for (const char *key : {"speaker"})
            if (item.contains(key) && item[key].is_string())
                seg[key] = item[key];
        for (const char *key : {"start", "end"})
            if (item.contains(key) && item[key].is_number())
                seg[key] = item[key];
        out.push_back(std::move(seg));
    }
    // An empty input array yields "[]".
    return out.dump();
}

} // namespace

void NotesHandler::registerRoutes(Router &router)
{
    using A = Router::Access;
    using B = Router::Body;
    router.add("GET", "/api/notes", A::User, B::None, [this](Call &c) {
        return list(c);
    });
    // Ahead of the note routes, whose identifier pattern would take "search" for an id.
    router.add("GET", "/api/notes/search", A::User, B::None, [this](Call &c) {
        return search(c);
    });
    router.add("POST", "/api/notes", A::User, B::Json, [this](Call &c) {
        return create(c);
    });
    router.add("GET", R"(/api/notes/([^/]+))", A::User, B::None, [this](Call &c) {
        return get(c);
    });
    router.add("PATCH", R"(/api/notes/([^/]+))", A::User, B::Json, [this](Call &c) {
        return patch(c);
    });
    router.add("DELETE", R"(/api/notes/([^/]+))", A::User, B::None, [this](Call &c) {
        return remove(c);
    });
}

Reply NotesHandler::list(Call &call)
{
    return Reply::serialised(noteListJson(m_s.notes.list(call.userId)));
}

Reply NotesHandler::search(Call &call)
{
    const auto it = call.query.find("q");
    // A missing q searches with an empty string, after the same kSearchLimit check.
    const std::string q = it == call.query.end() ? std::string() : it->second;
    if (auto refusal = overLimit(q, kSearchLimit))
        return Reply::error(400, *refusal);
    return Reply::data(toJsonList(m_s.notes.search(call.userId, q)));
}

Reply NotesHandler::create(Call &call)
{
    JsonFields f(call.json);
    const auto title = f.text("title");
    f.within(title, kNoteTitleLimit);
    if (!f.ok())
        return Reply::error(400, f.error());
    // An absent title becomes "Untitled"; a present one must pass kNoteTitleLimit.
    return Reply::data(toJson(m_s.notes.create(call.userId, title.value_or("Untitled"))), 201);
}

Reply NotesHandler::get(Call &call)
{
    const auto note = m_s.notes.get(call.userId, call.params.at(0));
    if (!note)
        return Reply::notFound();
    return Reply::data(toJson(*note));
}

Reply NotesHandler::patch(Call &call)
{
    JsonFields f(call.json);
    NotePatch p;
    p.title = f.text("title");
    f.within(p.title, kNoteTitleLimit);
    p.raw = f.text("raw");
    p.clean = f.text("clean");
    p.modeOutput = f.nullableText("modeOutput");
    p.activeMode = f.nullableText("activeMode");
    p.durationSec = f.number("durationSec");
    p.folderId = f.nullableText("folderId");
    std::optional<json> segments;
    // An explicit null clears the segments (engaged outer optional, empty inner). It is caught
    // here because f.array would refuse null as not an array.
    if (call.json.contains("segments") && call.json["segments"].is_null())
        p.segmentsJson = std::optional<std::string>{};
    else
        segments = f.array("segments");
    if (!f.ok())
        return Reply::error(400, f.error());
    // Negative or non-finite durations are refused only after all field reads have passed.
    if (p.durationSec && (!std::isfinite(*p.durationSec) || *p.durationSec < 0))
        return Reply::error(400, "`durationSec` must be zero or more");
    if (segments) {
        std::string error;
        auto normalised = normalisedSegments(*segments, error);
        if (!normalised)
            return Reply::error(400, error);
        p.segmentsJson = std::optional<std::string>{*normalised};
    }
    // A folderId that is set but not plausible as an identifier gets the same 404 as a folder the
    // store cannot find, without a store call.
    if (p.folderId && p.folderId->has_value() && !Router::plausibleId(**p.folderId))
        return Reply::error(404, "No such folder");

    switch (m_s.notes.patch(call.userId, call.params.at(0), p)) {
    case NoteStore::PatchResult::NoSuchNote:
        return Reply::notFound();
    case NoteStore::PatchResult::NoSuchFolder:
        return Reply::error(404, "No such folder");
    case NoteStore::PatchResult::Updated:
        break;
    }
    // Enrichment is queued only when the patch carried non-blank raw text, an enrichLater hook is
    // set, and takeEnrichPending reports this note as pending.
    if (p.raw && !trim(*p.raw).empty() && m_s.enrichLater
        && m_s.notes.takeEnrichPending(call.userId, call.params.at(0)))
        m_s.enrichLater(call.userId, call.params.at(0));
    // Answers with the note re-read after the patch, using the same route parameter.
    return get(call);
}

Reply NotesHandler::remove(Call &call)
{
    if (!m_s.notes.remove(call.userId, call.params.at(0)))
        return Reply::notFound();
    return Reply::data(json{{"id", call.params.at(0)}});
}

} // namespace zubd
