#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

// Records as they travel between the interface and the service. Members the service leaves
// out, sends as null or sends with the wrong type are taken as absent: texts become empty,
// optional members stay unset, folder switches stay on. Where the client keeps a record of
// its own beside the wire one (ws::Note, ws::Mode), the wire one is called a ...Record.

// Reply of GET /api/me. Read once at start by the session gate and not kept.
struct UserProfile
{
    QString onboardedAt; // empty until the user has finished onboarding
    QString hotkey; // a HotkeyName, or empty
    QString id; // the account's identifier; empty when the service does not give it
};

// An older note brought back on the home view.
struct Throwback
{
    QString id;
    QString label;
    QString title;
    QString preview;
};

struct Stats
{
    qint64 totalNotes = 0;
    double totalSeconds = 0;
    qint64 todosDone = 0;
    QList<Throwback> throwbacks;
};

struct TranscriptSegment
{
    QString text;
    std::optional<QString> speaker; // "SPEAKER_" followed by the speaker's number
};

// A note as the service sends it: a list entry carries id, title, createdAt, preview and
// folderId; the full note (GET /api/notes/{id}) adds raw, clean, modeOutput, segments and
// relatedIds.
struct NoteRecord
{
    QString id;
    QString title;
    QString createdAt; // ISO 8601 date-time
    QString preview;
    std::optional<QString> folderId; // none: not in a folder
    QString raw;
    QString clean;
    QString modeOutput;
    std::optional<QList<TranscriptSegment>> segments;
    std::optional<QStringList> relatedIds;
};

struct Folder
{
    QString id;
    QString name;
    bool extractTodos = true;
    bool includeInAsk = true;
    bool autoLink = true;
};

struct ModeRecord
{
    QString id;
    QString name;
    QString prompt;
};

struct TodoNoteRef
{
    QString id;
    QString title;
};

struct TodoFolderRef
{
    QString name;
};

struct Todo
{
    QString id;
    QString text;
    bool done = false;
    std::optional<TodoNoteRef> note;
    std::optional<TodoFolderRef> folder;
};

struct DictionaryEntry
{
    QString id;
    QString target;
    QStringList replacements;
};

// One turn of an ask conversation; sent back to the service as `history`.
struct AskMessage
{
    QString role; // "user" or "assistant"
    QString text;
};

// One match of GET /api/notes/search: the note as the list has it, and the plain text
// around the match.
struct NoteSearchHit
{
    NoteRecord note;
    QString snippet;
};

// What POST /api/notes/{id}/enrich reports.
struct Enrichment
{
    int todoCount = 0; // length of data.todos
};
