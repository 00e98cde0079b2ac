/*
 * Derives the sidebar's short list of recent notes from the note list, rebuilding it on every
 * insertion, removal, reset or data change there. rebuild compares the fresh entries with the held
 * ones and picks the lightest signal: nothing, a dataChanged over all rows, or a model reset that
 * is followed by countChanged when the size moved.
 */
#include "ui/workspace/model/recentnotesmodel.h"

#include "ui/workspace/model/listmodels.h"

using namespace Qt::StringLiterals;

QString textPreview(const QString &text, int length)
{
    if (text.size() <= length)
        return text;
    // For example, "the quick brown fox" at length 12 cuts at 11 inside "brown", steps back to 10,
    // trims the space and yields "the quick…", which is 10 characters.
    qsizetype cut = length - 1; // room for the ellipsis
    // A cut right after a high surrogate would split a pair, so the cut moves one unit back.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    // A word cut in two reads as another word ("less ti"): the cut goes back to the start of
    // that word, unless the text is one long word.
    if (!text.at(cut).isSpace()) {
        qsizetype start = cut;
        while (start > 0 && !text.at(start - 1).isSpace())
            --start;
        if (start > 0)
            cut = start;
    }
    QString head = text.left(cut);
    // When everything before the cut is space, the result is the ellipsis alone.
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    return head + u'…';
}

RecentNotesModel::RecentNotesModel(const NoteListModel &notes, QObject *parent)
    : QAbstractListModel(parent)
    , m_notes(notes)
{
    const auto rebuildSlot = [this] {
        rebuild();
    };
    connect(&notes, &QAbstractItemModel::rowsInserted, this, rebuildSlot);
    connect(&notes, &QAbstractItemModel::rowsRemoved, this, rebuildSlot);
    connect(&notes, &QAbstractItemModel::modelReset, this, rebuildSlot);
    connect(&notes, &QAbstractItemModel::dataChanged, this, rebuildSlot);
    rebuild();
}

int RecentNotesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant RecentNotesModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid));
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case IdRole:
        return entry.id;
    case DisplayTitleRole:
        return entry.displayTitle;
    case PreviewRole:
        return entry.preview;
    default:
        return {};
    }
}

QHash<int, QByteArray> RecentNotesModel::roleNames() const
{
    return {{IdRole, "noteId"}, {DisplayTitleRole, "displayTitle"}, {PreviewRole, "preview"}};
}

void RecentNotesModel::rebuild()
{
    QList<Entry> entries;
    for (const ws::Note &note : m_notes.items()) {
        if (entries.size() == MaxEntries)
            break;
        // Notes in a folder are skipped and do not count toward the five.
        if (note.folderId)
            continue;
        entries.append({note.id, note.title.isEmpty() ? u"Untitled"_s : note.title,
                        note.raw.isEmpty() ? u"Empty"_s : textPreview(note.raw, PreviewLength)});
    }
    if (entries == m_entries)
        return;

    // Equal sizes with the same identifiers in the same order mean only titles or previews
    // changed. Equal lists already returned above, so the list is non-empty here and index(size -
    // 1) is valid.
    const bool sameRows = entries.size() == m_entries.size()
        && std::equal(entries.cbegin(), entries.cend(), m_entries.cbegin(), [](const Entry &a, const Entry &b) {
                              return a.id == b.id;
                          });
    if (sameRows) {
        m_entries = std::move(entries);
        emit dataChanged(index(0), index(int(m_entries.size()) - 1));
        return;
    }
    const bool countDiffers = entries.size() != m_entries.size();
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
    if (countDiffers)
        emit countChanged();
}
