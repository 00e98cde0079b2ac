#pragma once

#include "ui/service/records.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <optional>

// Reading the service's JSON defensively: nothing here trusts a type. A member of the wrong
// type counts as absent; a record without a usable identifier is unreadable; a list drops
// the entries it cannot read. Needs only QtCore.
namespace RecordParsers {

// The body as a JSON object, or none when it is not one.
[[nodiscard]] std::optional<QJsonObject> jsonObject(const QByteArray &body);
// The `data` member of a resource reply's body, or none when the body is not a JSON object
// or has no `data`.
[[nodiscard]] std::optional<QJsonValue> dataOf(const QByteArray &body);

// A member that must be a string: its text, or an empty text.
[[nodiscard]] QString text(const QJsonObject &object, QLatin1StringView key);

[[nodiscard]] std::optional<UserProfile> profile(const QJsonValue &value);
[[nodiscard]] std::optional<Stats> stats(const QJsonValue &value);
[[nodiscard]] std::optional<NoteRecord> note(const QJsonValue &value);
[[nodiscard]] std::optional<TranscriptSegment> segment(const QJsonValue &value);
[[nodiscard]] std::optional<Folder> folder(const QJsonValue &value);
[[nodiscard]] std::optional<ModeRecord> mode(const QJsonValue &value);
[[nodiscard]] std::optional<Todo> todo(const QJsonValue &value);
[[nodiscard]] std::optional<DictionaryEntry> dictionaryEntry(const QJsonValue &value);
[[nodiscard]] std::optional<Enrichment> enrichment(const QJsonValue &value);
[[nodiscard]] std::optional<NoteSearchHit> searchHit(const QJsonValue &value);

// Arrays of records; none when `value` is not an array.
[[nodiscard]] std::optional<QList<NoteRecord>> notes(const QJsonValue &value);
[[nodiscard]] std::optional<QList<NoteSearchHit>> searchHits(const QJsonValue &value);
[[nodiscard]] std::optional<QList<Folder>> folders(const QJsonValue &value);
[[nodiscard]] std::optional<QList<ModeRecord>> modes(const QJsonValue &value);
[[nodiscard]] std::optional<QList<Todo>> todos(const QJsonValue &value);
[[nodiscard]] std::optional<QList<DictionaryEntry>> dictionary(const QJsonValue &value);
[[nodiscard]] std::optional<QList<TranscriptSegment>> segments(const QJsonValue &value);

} // namespace RecordParsers
