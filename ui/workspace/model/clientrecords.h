#pragma once

// The service's records (wire form): reused as they are where the client keeps the same
// members.
#include "ui/service/records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The records the main screen keeps in memory, built from the service's replies and
// changed by the views; nothing here is written to disk. Where the client keeps exactly
// what the service sends, the wire record is used as it is.
namespace ws {

using ::AskMessage;
using ::DictionaryEntry;
using ::Folder;
using ::Stats;
using ::Throwback;
using ::Todo;
using ::TodoFolderRef;
using ::TodoNoteRef;
using ::TranscriptSegment;

struct Note
{
    QString id;
    QString title;
    QString date; // label computed once when the note enters the list, never recomputed
    QString raw;
    QString clean;
    QString modeOutput;
    std::optional<QString> folderId;
    std::optional<QList<TranscriptSegment>> segments;
    std::optional<QStringList> relatedIds;
};

struct Mode
{
    QString id;
    QString name;
    QString prompt;
    QString icon; // display only, never sent to the service
};

// The fields of a note that updateNote may change; members left unset stay as they are.
struct NoteChanges
{
    std::optional<QString> title;
    std::optional<QString> raw;
    std::optional<QString> clean;
    std::optional<QString> modeOutput;
    std::optional<std::optional<QString>> folderId;
    std::optional<std::optional<QList<TranscriptSegment>>> segments;
    std::optional<std::optional<QStringList>> relatedIds;

    void applyTo(Note &note) const;
};

} // namespace ws
