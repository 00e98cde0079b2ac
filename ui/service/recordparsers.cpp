/*
 * Turns service reply bodies into the records of records.h without trusting any JSON type. The
 * small helpers each read one member and fall back to empty text, zero, unset or on. The record
 * parsers build a record from one JSON value and return none when it is not an object or lacks an
 * id. listOf applies a record parser across an array and keeps only the entries it returns.
 * Callers usually pass the value from dataOf, so a body that is not JSON, or has no data member,
 * reaches no parser at all.
 */
#include "ui/service/recordparsers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace RecordParsers {
namespace {

std::optional<QJsonObject> asObject(const QJsonValue &value)
{
    // Any non-object, including null or an array, gives none, so each record parser can bail out
    // with a single test.
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

// A switch that is absent, null or not a boolean stays on.
bool switchOf(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? value.toBool() : true;
}

// Counts arrive as JSON numbers; anything else, or a number that is not finite, reads as 0.
qint64 integerOf(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The 9e15 cap keeps the value below 2^53, up to which every integer is exact in a double and
    // fits a qint64. For example, 1e16 reads as 0. The cast truncates toward zero, so 3.7 becomes
    // 3.
    if (!std::isfinite(number) || std::fabs(number) > 9.0e15)
        return 0;
    return static_cast<qint64>(number);
}

double numberOf(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    // Unlike integerOf there is no size cap; only a non-number or a non-finite value becomes 0.
    const double number = value.isDouble() ? value.toDouble() : 0.0;
    return std::isfinite(number) ? number : 0.0;
}

std::optional<QString> optionalText(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QStringList texts(const QJsonValue &value)
{
    QStringList list;
    // toArray on a non-array gives an empty array, so a missing or mistyped member gives an empty
    // list. Non-string items are skipped, so ["a", 1, "b"] gives a and b.
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array) {
        if (item.isString())
            list.append(item.toString());
    }
    return list;
}

template<typename T, typename Parse>
std::optional<QList<T>> listOf(const QJsonValue &value, Parse parse)
{
    if (!value.isArray())
        return std::nullopt;
    QList<T> list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &item : array) {
        // An entry the parser rejects is dropped without failing the list, so [{"id":"a"}, 5, {}]
        // read as notes gives one note.
        if (std::optional<T> record = parse(item))
            list.append(std::move(*record));
    }
    return list;
}

} // namespace

std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Both a syntax error and valid JSON whose top level is an array or a scalar give none.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QJsonValue> dataOf(const QByteArray &body)
{
    const std::optional<QJsonObject> object = jsonObject(body);
    // contains is checked because value() on a missing key yields undefined. A present "data":
    // null is returned as is, and each record parser then gives none for it.
    if (!object || !object->contains(QLatin1StringView("data")))
        return std::nullopt;
    return object->value(QLatin1StringView("data"));
}

QString text(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

std::optional<UserProfile> profile(const QJsonValue &value)
{
    const auto object = asObject(value);
    if (!object)
        return std::nullopt;
    // The profile needs no id: every member falls back to empty text.
    return UserProfile{text(*object, QLatin1StringView("onboardedAt")), text(*object, QLatin1StringView("hotkey")),
                       text(*object, QLatin1StringView("id"))};
}

std::optional<Stats> stats(const QJsonValue &value)
{
    const auto object = asObject(value);
    if (!object)
        return std::nullopt;
    Stats stats;
    stats.totalNotes = integerOf(*object, QLatin1StringView("totalNotes"));
    stats.totalSeconds = numberOf(*object, QLatin1StringView("totalSeconds"));
    stats.todosDone = integerOf(*object, QLatin1StringView("todosDone"));
    // A missing or non-array throwbacks member reads as no throwbacks. Entries that are not
    // objects, or that have an empty id, are skipped.
    const QJsonArray throwbacks = object->value(QLatin1StringView("throwbacks")).toArray();
    for (const QJsonValue &item : throwbacks) {
        const auto entry = asObject(item);
        if (!entry)
            continue;
        Throwback throwback{text(*entry, QLatin1StringView("id")), text(*entry, QLatin1StringView("label")),
                            text(*entry, QLatin1StringView("title")), text(*entry, QLatin1StringView("preview"))};
        if (!throwback.id.isEmpty())
            stats.throwbacks.append(throwback);
    }
    return stats;
}

std::optional<TranscriptSegment> segment(const QJsonValue &value)
{
    const auto object = asObject(value);
    if (!object)
        return std::nullopt;
    // speaker stays unset unless it is a string, so a null speaker and an absent one look the
    // same.
    return TranscriptSegment{text(*object, QLatin1StringView("text")),
                             optionalText(*object, QLatin1StringView("speaker"))};
}

std::optional<QList<TranscriptSegment>> segments(const QJsonValue &value)
{
    return listOf<TranscriptSegment>(value, segment);
}

std::optional<NoteRecord> note(const QJsonValue &value)
{
    const auto object = asObject(value);
    if (!object)
        return std::nullopt;
    NoteRecord note;
    note.id = text(*object, QLatin1StringView("id"));
    // An id that is missing, empty or not a string rejects the whole note.
    if (note.id.isEmpty())
        return std::nullopt;
    note.title = text(*object, QLatin1StringView("title"));
    note.createdAt = text(*object, QLatin1StringView("createdAt"));
    note.preview = text(*object, QLatin1StringView("preview"));
    note.folderId = optionalText(*object, QLatin1StringView("folderId"));
    note.raw = text(*object, QLatin1StringView("raw"));
    note.clean = text(*object, QLatin1StringView("clean"));
    note.modeOutput = text(*object, QLatin1StringView("modeOutput"));
    // segments is none unless the member is an array, which lets callers tell a note sent without
    // segments from one sent with an empty list.
    note.segments = segments(object->value(QLatin1StringView("segments")));
    const QJsonValue related = object->value(QLatin1StringView("relatedIds"));
    // relatedIds is set only for an array, and then keeps only its string items.
    if (related.isArray())
        note.relatedIds = texts(related);
    return note;
}

std::optional<QList<NoteRecord>> notes(const QJsonValue &value)
{
    return listOf<NoteRecord>(value, note);
}

std::optional<NoteSearchHit> searchHit(const QJsonValue &value)
{
    std::optional<NoteRecord> found = note(value);
    if (!found)
        return std::nullopt;
    // toObject cannot fail here because note already required an object. A missing snippet gives
    // empty text.
    return NoteSearchHit{std::move(*found), text(value.toObject(), QLatin1StringView("snippet"))};
}

std::optional<QList<NoteSearchHit>> searchHits(const QJsonValue &value)
{
    return listOf<NoteSearchHit>(value, searchHit);
}

std::optional<Folder> folder(const QJsonValue &value)
{
    const auto object = asObject(value);
    if (!object)
        return std::nullopt;
    Folder folder;
    folder.id = text(*object, QLatin1StringView("id"));
    if (folder.id.isEmpty())
        return std::nullopt;
    folder.name = text(*object, QLatin1StringView("name"));
    // The three switches default to on, so a folder sent without them reads as all switches on.
    folder.extractTodos = switchOf(*object, QLatin1StringView("extractTodos"));
    folder.includeInAsk = switchOf(*object, QLatin1StringView("includeInAsk"));
    folder.autoLink = switchOf(*object, QLatin1StringView("autoLink"));
    return folder;
}

std::optional<QList<Folder>> folders(const QJsonValue &value)
{
    return listOf<Folder>(value, folder);
}

std::optional<ModeRecord> mode(const QJsonValue &value)
{
    const auto object = asObject(value);
    if (!object)
        return std::nullopt;
    ModeRecord mode{text(*object, QLatin1StringView("id")), text(*object, QLatin1StringView("name")),
                    text(*object, QLatin1StringView("prompt"))};
    if (mode.id.isEmpty())
        return std::nullopt;
    return mode;
}

std::optional<QList<ModeRecord>> modes(const QJsonValue &value)
{
    return listOf<ModeRecord>(value, mode);
}

std::optional<Todo> todo(const QJsonValue &value)
{
    const auto object = asObject(value);
    if (!object)
        return std::nullopt;
    Todo todo;
    todo.id = text(*object, QLatin1StringView("id"));
    if (todo.id.isEmpty())
        return std::nullopt;
    todo.text = text(*object, QLatin1StringView("text"));
    const QJsonValue done = object->value(QLatin1StringView("done"));
    // done is true only for a JSON true; 1 or "true" read as false.
    todo.done = done.isBool() && done.toBool();
    // The note and folder references are set only when their members are objects, and their own
    // fields may still be empty.
    if (const auto note = asObject(object->value(QLatin1StringView("note"))))
        todo.note = TodoNoteRef{text(*note, QLatin1StringView("id")), text(*note, QLatin1StringView("title"))};
    if (const auto folder = asObject(object->value(QLatin1StringView("folder"))))
        todo.folder = TodoFolderRef{text(*folder, QLatin1StringView("name"))};
    return todo;
}

std::optional<QList<Todo>> todos(const QJsonValue &value)
{
    return listOf<Todo>(value, todo);
}

std::optional<DictionaryEntry> dictionaryEntry(const QJsonValue &value)
{
    const auto object = asObject(value);
    if (!object)
        return std::nullopt;
    DictionaryEntry entry;
    entry.id = text(*object, QLatin1StringView("id"));
    if (entry.id.isEmpty())
        return std::nullopt;
    entry.target = text(*object, QLatin1StringView("target"));
    entry.replacements = texts(object->value(QLatin1StringView("replacements")));
    return entry;
}

std::optional<QList<DictionaryEntry>> dictionary(const QJsonValue &value)
{
    return listOf<DictionaryEntry>(value, dictionaryEntry);
}

std::optional<Enrichment> enrichment(const QJsonValue &value)
{
    const auto object = asObject(value);
    if (!object)
        return std::nullopt;
    const QJsonValue todos = object->value(QLatin1StringView("todos"));
    return Enrichment{todos.isArray() ? static_cast<int>(todos.toArray().size()) : 0};
}

} // namespace RecordParsers
