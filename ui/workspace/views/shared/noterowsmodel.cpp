/*
 * Supplies each note row's roles under the names given in roleNames, putting placeholder text in
 * place of a blank title or body.
 */
#include "ui/workspace/views/shared/noterowsmodel.h"

#include "ui/workspace/model/recentnotesmodel.h"

using namespace Qt::StringLiterals;

QString noteRowPreview(const QString &raw)
{
    // Only a truly empty text reads "Empty"; whitespace alone goes to textPreview with the
    // 80-character length.
    return raw.isEmpty() ? u"Empty"_s : textPreview(raw, NoteRowsModel::PreviewLength);
}

QVariant NoteRowsModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid));
    const ws::Note *note = record(index);
    // There is no record while the source has shrunk ahead of new rows, and every role is then
    // empty.
    if (!note)
        return {};
    switch (role) {
    case IdRole:
        return note->id;
    case DisplayTitleRole:
        return note->title.isEmpty() ? u"Untitled"_s : note->title;
    case PreviewRole:
        return noteRowPreview(note->raw);
    case DateRole:
        return note->date;
    default:
        return {};
    }
}

QHash<int, QByteArray> NoteRowsModel::roleNames() const
{
    return {{IdRole, "noteId"}, {DisplayTitleRole, "displayTitle"}, {PreviewRole, "preview"}, {DateRole, "date"}};
}
