#include "ui/workspace/views/search/searchrules.h"

using namespace Qt::StringLiterals;

namespace search {

NoteKey noteKey(const ws::Note &note)
{
    return {note.title.toLower(), note.raw.toLower()};
}

std::vector<NoteKey> noteKeys(const QList<ws::Note> &notes)
{
    std::vector<NoteKey> keys;
    keys.reserve(std::size_t(notes.size()));
    for (const ws::Note &note : notes)
        keys.push_back(noteKey(note));
    return keys;
}

std::vector<int> matchingRows(const std::vector<NoteKey> &keys, const QString &query)
{
    std::vector<int> rows;
    rows.reserve(keys.size());
    // Lower-casing both sides (not a case-insensitive compare) keeps to the rule exactly:
    // the two differ for characters whose lower case is longer than the character itself.
    const QString needle = query.toLower();
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const NoteKey &key = keys[i];
        if (needle.isEmpty() || key.raw.contains(needle) || key.title.contains(needle))
            rows.push_back(int(i));
    }
    return rows;
}

bool isBlank(const QString &query)
{
    return query.trimmed().isEmpty();
}

QString noResultsText(const QString &query)
{
    return u"No results for “"_s + query + u"”"_s;
}

} // namespace search
