/*
 * ServiceApi turns each service call into a path and an ApiRequest and hands both to
 * ApiClient::apiFetch with the caller's context. It wraps the caller's callback in one of three
 * reply readers. readData serves resource calls and parses the data member with a RecordParsers
 * function. readNothing serves calls that only need to know whether the service replied and with
 * what status. readProcessing serves the transcription, processing, ask and digest calls, whose
 * bodies are read whatever the status. Every caller-supplied identifier passes through encoded
 * before it enters a path or query.
 */
#include "ui/service/serviceapi.h"

#include "ui/service/recordparsers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

// Identifiers go into paths and queries percent-encoded: a valid identifier (letters, digits
// and the unreserved marks) comes out unchanged, anything else cannot change the path.
QString encoded(const QString &id)
{
    // toPercentEncoding leaves only letters, digits and - . _ ~ unchanged, so a slash or question
    // mark cannot open a new segment or query: "a b/c" becomes "a%20b%2Fc". fromLatin1 is enough
    // because the output is plain ASCII.
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString resource(QLatin1StringView collection, const QString &id)
{
    // resource("notes", "n1") gives "/api/notes/n1"; an empty id gives "/api/notes/".
    return QLatin1StringView("/api/") + collection + u'/' + encoded(id);
}

ApiRequest jsonRequest(const QByteArray &method, const QJsonObject &body)
{
    return ApiRequest::json(method, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

ApiRequest bare(const QByteArray &method)
{
    ApiRequest request;
    request.method = method;
    return request;
}

QJsonArray segmentsJson(const QList<TranscriptSegment> &segments)
{
    QJsonArray array;
    for (const TranscriptSegment &segment : segments) {
        // Each segment becomes {"text": ...} and gains "speaker" only when one is set, so an unset
        // speaker is left out rather than sent as null.
        QJsonObject object{{QStringLiteral("text"), segment.text}};
        if (segment.speaker)
            object.insert(QStringLiteral("speaker"), *segment.speaker);
        array.append(object);
    }
    return array;
}

template<typename T, typename Parse>
ApiCallback readData(ServiceApi::Done<Fetched<T>> done, Parse parse)
{
    return [done = std::move(done), parse](const ApiResult &result) {
        Fetched<T> fetched;
        // An empty result means no reply arrived, and replied and status are filled in only when
        // there is one.
        if (result) {
            fetched.replied = true;
            fetched.status = result->status;
            // The body is parsed only for a status that ok() accepts, so a refused call reports
            // its status but leaves data as constructed. A reply without a data member also leaves
            // data untouched. Data that the parser rejects stores the parser's empty result.
            if (result->ok()) {
                if (const std::optional<QJsonValue> data = RecordParsers::dataOf(result->body))
                    fetched.data = parse(*data);
            }
        }
        // done is called on every path, reply or not; only an empty callback is skipped.
        if (done)
            done(fetched);
    };
}

ApiCallback readNothing(ServiceApi::Done<Sent> done)
{
    return [done = std::move(done)](const ApiResult &result) {
        Sent sent;
        if (result) {
            sent.replied = true;
            // Only whether a reply came, and its status, are kept; the body is ignored.
            sent.status = result->status;
        }
        if (done)
            done(sent);
    };
}

// Processing replies: read whatever the status; a body that is not a JSON object is no answer.
template<typename R, typename Fill>
ApiCallback readProcessing(ServiceApi::Done<R> done, Fill fill)
{
    return [done = std::move(done), fill](const ApiResult &result) {
        R reply;
        if (result) {
            reply.status = result->status;
            // error is read from the same object before fill runs, so each call's fill reads only
            // its own members. A missing error gives empty text.
            if (const std::optional<QJsonObject> object = RecordParsers::jsonObject(result->body)) {
                reply.answered = true;
                reply.error = RecordParsers::text(*object, QLatin1StringView("error"));
                fill(reply, *object);
            }
        }
        if (done)
            done(reply);
    };
}

} // namespace

// Only a reference to the client is kept, so the ApiClient must outlive this object.
ServiceApi::ServiceApi(ApiClient &api)
    : m_api(api)
{ }

void ServiceApi::signup(const QString &name, const QString &email, const QString &password, const QObject *context,
                        Done<SignupOutcome> done)
{
    ApiRequest request = jsonRequest(
        "POST",
        {{QStringLiteral("name"), name}, {QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    // Signup is the only call here that turns withCredentials off.
    request.withCredentials = false;
    m_api.apiFetch(QStringLiteral("/api/auth/signup"), request, context, [done](const ApiResult &result) {
        SignupOutcome outcome;
        if (!result) {
            outcome.kind = SignupOutcome::Kind::NoReply;
        } else if (result->ok()) {
            outcome.kind = SignupOutcome::Kind::Created;
        } else {
            outcome.kind = SignupOutcome::Kind::Refused;
            if (const auto object = RecordParsers::jsonObject(result->body))
                outcome.message = RecordParsers::text(*object, QLatin1StringView("message"));
        }
        if (done)
            done(outcome);
    });
}

void ServiceApi::getProfile(const QObject *context, Done<Fetched<UserProfile>> done)
{
    m_api.apiFetch(QStringLiteral("/api/me"), bare("GET"), context,
                   readData<UserProfile>(std::move(done), RecordParsers::profile));
}

void ServiceApi::setHotkey(const QString &hotkey, const QObject *context, Done<Sent> done)
{
    // setHotkey and markOnboarded both PATCH /api/me, each sending only its own member.
    m_api.apiFetch(QStringLiteral("/api/me"), jsonRequest("PATCH", {{QStringLiteral("hotkey"), hotkey}}), context,
                   readNothing(std::move(done)));
}

void ServiceApi::markOnboarded(const QObject *context, Done<Sent> done)
{
    m_api.apiFetch(QStringLiteral("/api/me"), jsonRequest("PATCH", {{QStringLiteral("onboarded"), true}}), context,
                   readNothing(std::move(done)));
}

// getStats feeds the data member to RecordParsers::stats, so counts that are missing or not
// numbers arrive as 0.
void ServiceApi::getStats(const QObject *context, Done<Fetched<Stats>> done)
{
    m_api.apiFetch(QStringLiteral("/api/stats"), bare("GET"), context,
                   readData<Stats>(std::move(done), RecordParsers::stats));
}

void ServiceApi::listNotes(const QObject *context, Done<Fetched<QList<NoteRecord>>> done)
{
    m_api.apiFetch(QStringLiteral("/api/notes"), bare("GET"), context,
                   readData<QList<NoteRecord>>(std::move(done), RecordParsers::notes));
}

void ServiceApi::searchNotes(const QString &query, const QObject *context, Done<Fetched<QList<NoteSearchHit>>> done)
{
    // The query is percent-encoded too, so "a&b=c" arrives as a single q value, a%26b%3Dc, instead
    // of adding a parameter.
    m_api.apiFetch(QStringLiteral("/api/notes/search?q=") + encoded(query), bare("GET"), context,
                   readData<QList<NoteSearchHit>>(std::move(done), RecordParsers::searchHits));
}

void ServiceApi::revokeToken(const QObject *context, Done<Sent> done)
{
    // Logout is a bare POST; only whether the service replied, and its status, reach the caller.
    m_api.apiFetch(QStringLiteral("/api/auth/logout"), bare("POST"), context, readNothing(std::move(done)));
}

void ServiceApi::createNote(const QObject *context, Done<Fetched<NoteRecord>> done)
{
    // New notes are always created with the title "Untitled". The reply's data is parsed as a
    // note, so a reply without an id yields no record.
    m_api.apiFetch(QStringLiteral("/api/notes"),
                   jsonRequest("POST", {{QStringLiteral("title"), QStringLiteral("Untitled")}}), context,
                   readData<NoteRecord>(std::move(done), RecordParsers::note));
}

void ServiceApi::getNote(const QString &id, const QObject *context, Done<Fetched<NoteRecord>> done)
{
    m_api.apiFetch(resource(QLatin1StringView("notes"), id), bare("GET"), context,
                   readData<NoteRecord>(std::move(done), RecordParsers::note));
}

void ServiceApi::patchNote(const QString &id, const NotePatch &patch, const QObject *context, Done<Sent> done)
{
    QJsonObject body;
    // Only members set in the patch are sent, so an empty patch sends {}.
    if (patch.raw)
        body.insert(QStringLiteral("raw"), *patch.raw);
    if (patch.title)
        body.insert(QStringLiteral("title"), *patch.title);
    if (patch.durationSec)
        body.insert(QStringLiteral("durationSec"), *patch.durationSec);
    if (patch.segments)
        body.insert(QStringLiteral("segments"), segmentsJson(*patch.segments));
    if (patch.clean)
        body.insert(QStringLiteral("clean"), *patch.clean);
    if (patch.modeOutput)
        body.insert(QStringLiteral("modeOutput"), *patch.modeOutput);
    if (patch.activeMode)
        body.insert(QStringLiteral("activeMode"), *patch.activeMode);
    // folderId has two layers. Unset leaves the member out. Set but empty sends null, meaning not
    // in a folder. Set to a value sends that id.
    if (patch.folderId)
        body.insert(QStringLiteral("folderId"),
                    *patch.folderId ? QJsonValue(**patch.folderId) : QJsonValue(QJsonValue::Null));
    m_api.apiFetch(resource(QLatin1StringView("notes"), id), jsonRequest("PATCH", body), context,
                   readNothing(std::move(done)));
}

void ServiceApi::deleteNote(const QString &id, const QObject *context, Done<Sent> done)
{
    m_api.apiFetch(resource(QLatin1StringView("notes"), id), bare("DELETE"), context, readNothing(std::move(done)));
}

void ServiceApi::enrichNote(const QString &id, const QObject *context, Done<Fetched<Enrichment>> done)
{
    // The id is encoded before /enrich is appended, so the suffix stays a segment of its own: "n1"
    // gives "/api/notes/n1/enrich".
    m_api.apiFetch(resource(QLatin1StringView("notes"), id) + QStringLiteral("/enrich"), bare("POST"), context,
                   readData<Enrichment>(std::move(done), RecordParsers::enrichment));
}

void ServiceApi::listFolders(const QObject *context, Done<Fetched<QList<Folder>>> done)
{
    m_api.apiFetch(QStringLiteral("/api/folders"), bare("GET"), context,
                   readData<QList<Folder>>(std::move(done), RecordParsers::folders));
}

void ServiceApi::createFolder(const QString &name, const QObject *context, Done<Fetched<Folder>> done)
{
    // The created folder comes back in data, and its switches read as on unless the reply sets
    // them.
    m_api.apiFetch(QStringLiteral("/api/folders"), jsonRequest("POST", {{QStringLiteral("name"), name}}), context,
                   readData<Folder>(std::move(done), RecordParsers::folder));
}

void ServiceApi::renameFolder(const QString &id, const QString &name, const QObject *context, Done<Sent> done)
{
    m_api.apiFetch(resource(QLatin1StringView("folders"), id), jsonRequest("PATCH", {{QStringLiteral("name"), name}}),
                   context, readNothing(std::move(done)));
}

void ServiceApi::setFolderSwitch(const QString &id, FolderSwitch which, bool on, const QObject *context,
                                 Done<Sent> done)
{
    QString member;
    // The switch picks the JSON member name, so the body carries exactly one of extractTodos,
    // includeInAsk or autoLink with the new value.
    switch (which) {
    case FolderSwitch::ExtractTodos:
        member = QStringLiteral("extractTodos");
        break;
    case FolderSwitch::IncludeInAsk:
        member = QStringLiteral("includeInAsk");
        break;
    case FolderSwitch::AutoLink:
        member = QStringLiteral("autoLink");
        break;
    }
    m_api.apiFetch(resource(QLatin1StringView("folders"), id), jsonRequest("PATCH", {{member, on}}), context,
                   readNothing(std::move(done)));
}

void ServiceApi::deleteFolder(const QString &id, const QObject *context, Done<Sent> done)
{
    m_api.apiFetch(resource(QLatin1StringView("folders"), id), bare("DELETE"), context, readNothing(std::move(done)));
}

void ServiceApi::listModes(const QObject *context, Done<Fetched<QList<ModeRecord>>> done)
{
    m_api.apiFetch(QStringLiteral("/api/modes"), bare("GET"), context,
                   readData<QList<ModeRecord>>(std::move(done), RecordParsers::modes));
}

void ServiceApi::createMode(const QString &name, const QString &prompt, const QObject *context,
                            Done<Fetched<ModeRecord>> done)
{
    // A created mode whose reply has an empty id yields no record, though replied and status are
    // still set.
    m_api.apiFetch(QStringLiteral("/api/modes"),
                   jsonRequest("POST", {{QStringLiteral("name"), name}, {QStringLiteral("prompt"), prompt}}), context,
                   readData<ModeRecord>(std::move(done), RecordParsers::mode));
}

void ServiceApi::updateMode(const QString &id, const QString &name, const QString &prompt, const QObject *context,
                            Done<Sent> done)
{
    // updateMode always sends both name and prompt, unlike patchNote's partial body.
    m_api.apiFetch(resource(QLatin1StringView("modes"), id),
                   jsonRequest("PATCH", {{QStringLiteral("name"), name}, {QStringLiteral("prompt"), prompt}}), context,
                   readNothing(std::move(done)));
}

void ServiceApi::deleteMode(const QString &id, const QObject *context, Done<Sent> done)
{
    m_api.apiFetch(resource(QLatin1StringView("modes"), id), bare("DELETE"), context, readNothing(std::move(done)));
}

void ServiceApi::listTodos(const QObject *context, Done<Fetched<QList<Todo>>> done)
{
    m_api.apiFetch(QStringLiteral("/api/todos"), bare("GET"), context,
                   readData<QList<Todo>>(std::move(done), RecordParsers::todos));
}

void ServiceApi::createTodo(const QString &text, const QObject *context, Done<Fetched<Todo>> done)
{
    m_api.apiFetch(QStringLiteral("/api/todos"), jsonRequest("POST", {{QStringLiteral("text"), text}}), context,
                   readData<Todo>(std::move(done), RecordParsers::todo));
}

void ServiceApi::setTodoDone(const QString &id, bool done, const QObject *context, Done<Sent> finished)
{
    // The bool parameter takes the name done, so the callback here is called finished. The body is
    // {"done": true} or {"done": false}.
    m_api.apiFetch(resource(QLatin1StringView("todos"), id), jsonRequest("PATCH", {{QStringLiteral("done"), done}}),
                   context, readNothing(std::move(finished)));
}

void ServiceApi::deleteTodo(const QString &id, const QObject *context, Done<Sent> done)
{
    m_api.apiFetch(resource(QLatin1StringView("todos"), id), bare("DELETE"), context, readNothing(std::move(done)));
}

void ServiceApi::listDictionary(const QObject *context, Done<Fetched<QList<DictionaryEntry>>> done)
{
    m_api.apiFetch(QStringLiteral("/api/dictionary"), bare("GET"), context,
                   readData<QList<DictionaryEntry>>(std::move(done), RecordParsers::dictionary));
}

void ServiceApi::addDictionaryEntry(const QString &target, const QStringList &replacements, const QObject *context,
                                    Done<Fetched<DictionaryEntry>> done)
{
    // replacements are sent as a JSON array of strings in the given order.
    m_api.apiFetch(QStringLiteral("/api/dictionary"),
                   jsonRequest("POST",
                               {{QStringLiteral("target"), target},
                                {QStringLiteral("replacements"), QJsonArray::fromStringList(replacements)}}),
                   context, readData<DictionaryEntry>(std::move(done), RecordParsers::dictionaryEntry));
}

void ServiceApi::deleteDictionaryEntry(const QString &id, const QObject *context, Done<Sent> done)
{
    // Dictionary entries are deleted through a query parameter rather than a path segment; encoded
    // keeps the id to a single parameter value.
    m_api.apiFetch(QStringLiteral("/api/dictionary?id=") + encoded(id), bare("DELETE"), context,
                   readNothing(std::move(done)));
}

void ServiceApi::transcribe(const QByteArray &audio, const QString &fileName, const QByteArray &contentType,
                            const QObject *context, Done<Transcription> done)
{
    ApiRequest request;
    request.method = "POST";
    // The audio goes as a multipart form with one part named audio, carrying the caller's file
    // name and content type.
    request.body = MultipartForm{MultipartPart{QStringLiteral("audio"), fileName, contentType, audio}};
    m_api.apiFetch(QStringLiteral("/api/transcribe"), request, context,
                   readProcessing<Transcription>(std::move(done), [](Transcription &reply, const QJsonObject &object) {
                       reply.transcript = RecordParsers::text(object, QLatin1StringView("transcript"));
                       // segments stays none when the reply has no segments array, as
                       // RecordParsers::segments decides.
                       reply.segments = RecordParsers::segments(object.value(QLatin1StringView("segments")));
                   }));
}

void ServiceApi::cleanTranscript(const QString &transcript, const QObject *context, Done<Processed> done)
{
    // cleanTranscript and applyMode share /api/process and differ only in the mode member: "clean"
    // here, and "mode" plus modePrompt in applyMode.
    m_api.apiFetch(
        QStringLiteral("/api/process"),
        jsonRequest("POST",
                    {{QStringLiteral("transcript"), transcript}, {QStringLiteral("mode"), QStringLiteral("clean")}}),
        context, readProcessing<Processed>(std::move(done), [](Processed &reply, const QJsonObject &object) {
            reply.result = RecordParsers::text(object, QLatin1StringView("result"));
        }));
}

void ServiceApi::applyMode(const QString &transcript, const QString &modePrompt, const QObject *context,
                           Done<Processed> done)
{
    m_api.apiFetch(QStringLiteral("/api/process"),
                   jsonRequest("POST",
                               {{QStringLiteral("transcript"), transcript},
                                {QStringLiteral("mode"), QStringLiteral("mode")},
                                {QStringLiteral("modePrompt"), modePrompt}}),
                   context, readProcessing<Processed>(std::move(done), [](Processed &reply, const QJsonObject &object) {
                       reply.result = RecordParsers::text(object, QLatin1StringView("result"));
                   }));
}

void ServiceApi::ask(const QString &question, const QList<AskMessage> &history, const std::optional<QString> &noteId,
                     const QObject *context, Done<Answer> done)
{
    QJsonArray turns;
    // History is sent in the given order as role and text objects; an empty history sends [].
    for (const AskMessage &message : history)
        turns.append(QJsonObject{{QStringLiteral("role"), message.role}, {QStringLiteral("text"), message.text}});
    QJsonObject body{{QStringLiteral("question"), question}, {QStringLiteral("history"), turns}};
    // noteId is added only when set; otherwise the member is absent, not null.
    if (noteId)
        body.insert(QStringLiteral("noteId"), *noteId);
    m_api.apiFetch(QStringLiteral("/api/ask"), jsonRequest("POST", body), context,
                   readProcessing<Answer>(std::move(done), [](Answer &reply, const QJsonObject &object) {
                       reply.answer = RecordParsers::text(object, QLatin1StringView("answer"));
                   }));
}

void ServiceApi::digest(const QObject *context, Done<Digest> done)
{
    // digest sends no body, and the result arrives as the digest member of the reply.
    m_api.apiFetch(QStringLiteral("/api/digest"), bare("POST"), context,
                   readProcessing<Digest>(std::move(done), [](Digest &reply, const QJsonObject &object) {
                       reply.digest = RecordParsers::text(object, QLatin1StringView("digest"));
                   }));
}
