#pragma once

#include "ui/workspace/model/clientrecords.h"

#include <QList>
#include <QString>
#include <vector>

// Matching of the Search view: over what the client holds (title and raw text), never the
// cleaned text or the mode output.
namespace search {

// A note's searchable text, lower-cased once when the note changes rather than on every
// keystroke.
struct NoteKey
{
    QString title;
    QString raw;
};

[[nodiscard]] NoteKey noteKey(const ws::Note &note);
[[nodiscard]] std::vector<NoteKey> noteKeys(const QList<ws::Note> &notes);

// Rows of the notes that match, in list order. An empty query matches every note; otherwise
// the lower-cased query, untrimmed and unsplit, must occur in the lower-cased title or raw
// text as a plain substring.
[[nodiscard]] std::vector<int> matchingRows(const std::vector<NoteKey> &keys, const QString &query);

// Nothing but white space: the service is not asked.
[[nodiscard]] bool isBlank(const QString &query);

// "No results for “query”" (the query as typed).
[[nodiscard]] QString noResultsText(const QString &query);

} // namespace search
