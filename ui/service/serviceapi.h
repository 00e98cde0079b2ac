#pragma once

#include "ui/service/apiclient.h"
#include "ui/service/records.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Outcome of a request whose reply carries a record or list in `data`.
template<typename T>
struct Fetched
{
    bool replied = false; // an HTTP reply arrived
    int status = 0; // its status; 0 without a reply
    std::optional<T> data; // set only for a success (200-299) whose `data` could be read
    [[nodiscard]] bool ok() const { return data.has_value(); }
};

// Outcome of a write whose reply is never read (PATCH, DELETE): only whether anything came back.
struct Sent
{
    bool replied = false;
    int status = 0;
    [[nodiscard]] bool ok() const { return status >= 200 && status <= 299; }
};

// Processing replies are read whatever their status. `answered` is false when no reply
// arrived or its body was not a JSON object: both count as no answer at all.
struct Transcription
{
    bool answered = false;
    int status = 0;
    QString transcript; // empty: no speech found
    std::optional<QList<TranscriptSegment>> segments;
    QString error;
};

struct Processed
{
    bool answered = false;
    int status = 0;
    QString result;
    QString error;
    [[nodiscard]] bool ok() const { return status >= 200 && status <= 299 && !result.isEmpty(); }
};

struct Answer
{
    bool answered = false;
    int status = 0;
    QString answer; // Markdown, may cite notes as "[note:<id>]"
    QString error;
    [[nodiscard]] bool ok() const { return status >= 200 && status <= 299 && !answer.isEmpty(); }
};

struct Digest
{
    bool answered = false;
    int status = 0;
    QString digest;
    QString error;
    [[nodiscard]] bool ok() const { return status >= 200 && status <= 299 && !digest.isEmpty(); }
};

struct SignupOutcome
{
    enum class Kind { Created, Refused, NoReply };
    Kind kind = Kind::NoReply;
    QString message; // the service's `message` on a refusal, when it sent one
};

// Members of one PATCH /api/notes/{id}; only the members that are set are sent.
struct NotePatch
{
    std::optional<QString> title;
    std::optional<QString> raw;
    std::optional<int> durationSec;
    std::optional<QList<TranscriptSegment>> segments;
    std::optional<QString> clean;
    std::optional<QString> modeOutput;
    std::optional<QString> activeMode; // the mode's name
    // Outer: whether to send it; inner none: send null (out of any folder).
    std::optional<std::optional<QString>> folderId;
};

enum class FolderSwitch { ExtractTodos, IncludeInAsk, AutoLink };

// The wire protocol, one typed call per endpoint. Every call is asynchronous; `context`
// guards the callback as in ApiClient::apiFetch (no call once it is gone). Identifiers are
// percent-encoded where they enter a path or query, which leaves valid identifiers as they are.
class ServiceApi
{
public:
    template<typename R>
    using Done = std::function<void(const R &)>;

    explicit ServiceApi(ApiClient &api);

    // Account (sent without token and cookies).
    void signup(const QString &name, const QString &email, const QString &password, const QObject *context,
                Done<SignupOutcome> done);

    // Revokes the bearer token the request carries (log-out).
    void revokeToken(const QObject *context, Done<Sent> done = {});

    // Profile and statistics.
    void getProfile(const QObject *context, Done<Fetched<UserProfile>> done);
    void setHotkey(const QString &hotkey, const QObject *context, Done<Sent> done = {});
    void markOnboarded(const QObject *context, Done<Sent> done = {});
    void getStats(const QObject *context, Done<Fetched<Stats>> done);

    // Notes.
    void listNotes(const QObject *context, Done<Fetched<QList<NoteRecord>>> done);
    // Full-text search over the user's notes, best match first. A service without it
    // answers 404.
    void searchNotes(const QString &query, const QObject *context, Done<Fetched<QList<NoteSearchHit>>> done);
    void createNote(const QObject *context, Done<Fetched<NoteRecord>> done); // title "Untitled"
    void getNote(const QString &id, const QObject *context, Done<Fetched<NoteRecord>> done);
    void patchNote(const QString &id, const NotePatch &patch, const QObject *context, Done<Sent> done = {});
    void deleteNote(const QString &id, const QObject *context, Done<Sent> done = {});
    void enrichNote(const QString &id, const QObject *context, Done<Fetched<Enrichment>> done);

    // Folders.
    void listFolders(const QObject *context, Done<Fetched<QList<Folder>>> done);
    void createFolder(const QString &name, const QObject *context, Done<Fetched<Folder>> done);
    void renameFolder(const QString &id, const QString &name, const QObject *context, Done<Sent> done = {});
    void setFolderSwitch(const QString &id, FolderSwitch which, bool on, const QObject *context, Done<Sent> done = {});
    void deleteFolder(const QString &id, const QObject *context, Done<Sent> done = {});

    // Modes.
    void listModes(const QObject *context, Done<Fetched<QList<ModeRecord>>> done);
    void createMode(const QString &name, const QString &prompt, const QObject *context, Done<Fetched<ModeRecord>> done);
    void updateMode(const QString &id, const QString &name, const QString &prompt, const QObject *context,
                    Done<Sent> done = {});
    void deleteMode(const QString &id, const QObject *context, Done<Sent> done = {});

    // Todos.
    void listTodos(const QObject *context, Done<Fetched<QList<Todo>>> done);
    void createTodo(const QString &text, const QObject *context, Done<Fetched<Todo>> done);
    void setTodoDone(const QString &id, bool done, const QObject *context, Done<Sent> finished = {});
    void deleteTodo(const QString &id, const QObject *context, Done<Sent> done = {});

    // Dictionary.
    void listDictionary(const QObject *context, Done<Fetched<QList<DictionaryEntry>>> done);
    void addDictionaryEntry(const QString &target, const QStringList &replacements, const QObject *context,
                            Done<Fetched<DictionaryEntry>> done);
    void deleteDictionaryEntry(const QString &id, const QObject *context, Done<Sent> done = {});

    // Processing.
    void transcribe(const QByteArray &audio, const QString &fileName, const QByteArray &contentType,
                    const QObject *context, Done<Transcription> done);
    void cleanTranscript(const QString &transcript, const QObject *context, Done<Processed> done);
    void applyMode(const QString &transcript, const QString &modePrompt, const QObject *context, Done<Processed> done);
    void ask(const QString &question, const QList<AskMessage> &history, const std::optional<QString> &noteId,
             const QObject *context, Done<Answer> done);
    void digest(const QObject *context, Done<Digest> done);

private:
    ApiClient &m_api;
};
