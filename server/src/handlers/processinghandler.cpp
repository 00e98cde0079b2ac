#include "server/src/handlers/processinghandler.h"

#include "server/src/handlers/wire.h"
#include "server/src/http/jsonfields.h"
#include "server/src/http/limits.h"
#include "server/src/processing/bm25.h"
#include "server/src/processing/dictionarycorrector.h"
#include "server/src/processing/inputlimits.h"
#include "server/src/processing/markdownshape.h"
#include "server/src/processing/text.h"

#include <ctime>
#include <map>

namespace zubd {

namespace {

using nlohmann::json;
using Need = JsonFields::Need;

// Converts a microsecond timestamp to local midnight of the same day, again in microseconds. For
// example, 14:30:15 local time gives 00:00:00 of that date.
std::int64_t startOfLocalDay(std::int64_t nowMicros)
{
    const std::time_t now = static_cast<std::time_t>(nowMicros / 1000000);
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_hour = 0;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    // -1 lets mktime work out daylight saving for midnight itself, which can differ from the
    // current time on a changeover day.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm)) * 1000000;
}

} // namespace

void ProcessingHandler::registerRoutes(Router &router)
{
    using A = Router::Access;
    using B = Router::Body;
    router.add(
        "POST", "/api/transcribe", A::User, B::Multipart,
        [this](Call &c) {
            return transcribe(c);
        },
        Router::Processing);
    router.add(
        "POST", "/api/process", A::User, B::Json,
        [this](Call &c) {
            return process(c);
        },
        Router::Processing);
    router.add(
        "POST", "/api/ask", A::User, B::Json,
        [this](Call &c) {
            return ask(c);
        },
        Router::Processing);
    router.add(
        "POST", "/api/digest", A::User, B::None,
        [this](Call &c) {
            return digest(c);
        },
        Router::Processing);
}

Reply ProcessingHandler::transcribe(Call &call)
{
    // An empty upload is refused before any dictionary or transcriber work.
    if (call.fileContent.empty())
        return Reply::error(400, "The `audio` part is empty.");
    const auto dictionary = m_s.dictionary.list(call.userId);
    // Only the target spellings go to the transcriber as vocabulary; the full entries are kept for
    // correction afterwards.
    std::vector<std::string> vocabulary;
    for (const auto &entry : dictionary)
        vocabulary.push_back(entry.target);
    // fileContent and vocabulary are moved, so call.fileContent is empty after this call.
    const auto result = m_s.transcriber.transcribe(AudioUpload{
        std::move(call.fileContent), call.fileName, call.fileType, std::move(vocabulary), m_s.betweenPieces});
    if (!result) {
        // Backend faults become 502 with a fixed text, TooLong becomes 413 and Input becomes 422,
        // each of the latter two carrying the transcriber's message.
        switch (result.fault) {
        case Fault::Backend:
            return Reply::error(502, "Transcription is not available right now; try again later.");
        case Fault::TooLong:
            return Reply::error(413, result.error);
        case Fault::Input:
            return Reply::error(422, result.error);
        }
    }
    Transcript t = *result.value;
    // The full text and every segment text are corrected in one batch: index 0 is the whole
    // transcript and index i+1 is segment i. With two segments, texts holds three entries.
    std::vector<std::string> texts{std::move(t.text)};
    for (auto &s : t.segments)
        texts.push_back(std::move(s.text));
    texts = applyDictionary(std::move(texts), dictionary);
    t.text = std::move(texts[0]);
    for (std::size_t i = 0; i < t.segments.size(); ++i)
        t.segments[i].text = std::move(texts[i + 1]);
    return Reply::members(json{{"transcript", t.text}, {"segments", toJsonList(t.segments)}});
}

Reply ProcessingHandler::process(Call &call)
{
    JsonFields f(call.json);
    const auto transcript = f.text("transcript", Need::Required);
    const auto mode = f.text("mode", Need::Required);
    if (!f.ok())
        return Reply::error(400, f.error());
    // modePrompt is required only when mode is "mode". The second ok() check reports a missing
    // prompt before the mode value itself is validated.
    const auto prompt = f.text("modePrompt", *mode == "mode" ? Need::Required : Need::Optional);
    if (!f.ok())
        return Reply::error(400, f.error());
    if (*mode != "clean" && *mode != "mode")
        return Reply::error(400, "`mode` must be \"clean\" or \"mode\"");
    // A blank transcript is a 400, while one over kProcessedTextLimit is a 413.
    if (trim(*transcript).empty())
        return Reply::error(400, "The transcript is empty.");
    if (const auto refusal = overLimit(*transcript, kProcessedTextLimit))
        return Reply::error(413, *refusal);
    // Dictionary corrections are applied before the text reaches the processor.
    const auto text = applyDictionary(*transcript, m_s.dictionary.list(call.userId));
    const auto result = *mode == "clean" ? m_s.processor.clean(text) : m_s.processor.applyMode(text, *prompt);
    if (!result)
        return Reply::error(502, result.error);
    return Reply::members(json{{"result", *result.value}});
}

Reply ProcessingHandler::ask(Call &call)
{
    JsonFields f(call.json);
    const auto question = f.nonEmptyText("question", Need::Required);
    const auto history = f.array("history");
    // value_or(std::nullopt) folds an absent noteId and an explicit null into the same "no note"
    // case.
    const auto noteId = f.nullableText("noteId").value_or(std::nullopt);
    if (!f.ok())
        return Reply::error(400, f.error());
    if (const auto refusal = overLimit(*question, kQuestionLimit))
        return Reply::error(400, *refusal);
    std::vector<ChatTurn> turns;
    std::size_t historyChars = 0;
    // Every history entry must be an object with string role and text, and a role of user or
    // assistant. The first bad entry ends the request with a 400.
    for (const auto &m : history.value_or(json::array())) {
        if (!m.is_object() || !m.contains("role") || !m["role"].is_string() || !m.contains("text")
            || !m["text"].is_string())
            return Reply::error(400, "every entry of `history` must have a `role` and a `text`");
        const auto role = m["role"].get<std::string>();
        if (role != "user" && role != "assistant")
            return Reply::error(400, "a `role` in `history` must be \"user\" or \"assistant\"");
        turns.push_back(ChatTurn{role, m["text"].get<std::string>()});
        historyChars += characterCount(turns.back().text);
    }
    // The limit applies to the summed character count of all history texts, not to each turn.
    if (historyChars > kAskHistoryLimit.maxChars)
        return Reply::error(413,
                            std::string(kAskHistoryLimit.what) + " can be at most "
                                + std::to_string(kAskHistoryLimit.maxChars) + " characters");

    std::vector<NoteText> context;
    if (noteId) {
        // An implausible id is treated as a missing note, so the store is not queried for it.
        const auto note = Router::plausibleId(*noteId) ? m_s.notes.get(call.userId, *noteId) : std::nullopt;
        if (!note)
            return Reply::error(404, "That note no longer exists.");
        context.push_back(
            NoteText{note->id, note->title, !note->clean.empty() ? note->clean : note->raw, note->createdAt});
    } else {
        // Without a fixed note, the search query is the question plus the latest user turn in
        // history, if any.
        std::string query = *question;
        // A follow-up question leans on the one before it.
        for (auto it = turns.rbegin(); it != turns.rend(); ++it)
            if (it->role == "user") {
                query += " " + it->text;
                break;
            }
        // The index finds every note sharing a word with the question; only those close to
        // the best match support an answer, the rest shared a word in passing.
        context = supportingNotes(query, m_s.notes.askable(call.userId, query, kCandidateNotes), kNotesPerAnswer);
    }
    const auto answer = m_s.processor.answer(*question, turns, context);
    if (!answer)
        return Reply::error(502, answer.error);
    // Only the ids of notes actually given as context are allowed as citations in the answer.
    std::vector<std::string> citable;
    for (const auto &n : context)
        citable.push_back(n.id);
    return Reply::members(json{{"answer", citationsInParagraphs(*answer.value, citable)}});
}

Reply ProcessingHandler::digest(Call &call)
{
    std::vector<DayNote> today;
    std::map<std::string, std::string> folderNames;
    // Folder names are looked up by id, so each of today's notes can carry its folder's name.
    for (const auto &folder : m_s.folders.list(call.userId))
        folderNames[folder.id] = folder.name;
    // Notes created since local midnight are each fetched again in full to learn their folderId.
    for (auto &n : m_s.notes.createdSince(call.userId, startOfLocalDay(m_s.clock.nowMicros()))) {
        const auto note = m_s.notes.get(call.userId, n.id);
        DayNote day{std::move(n), std::nullopt};
        // A note whose folder is not in the user's folder list is sent with no folder name.
        if (note && note->folderId && folderNames.count(*note->folderId))
            day.folder = folderNames[*note->folderId];
        today.push_back(std::move(day));
    }
    const auto result = m_s.processor.digest(today, m_s.todos.open(call.userId));
    if (!result)
        return Reply::error(502, result.error);
    // The digest is drawn without citation buttons: markers a model still wrote would show
    // as codes.
    return Reply::members(json{{"digest", withoutCitations(*result.value)}});
}

} // namespace zubd
