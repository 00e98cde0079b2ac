/*
 * Appends the service's rows after NoteRowsModel's local rows: row numbers below count() go to the
 * base model, and the rest index m_service.
 */
#include "ui/workspace/views/search/searchresultsmodel.h"

using namespace Qt::StringLiterals;

int SearchResultsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count() + int(m_service.size());
}

QVariant SearchResultsModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid));
    if (index.row() < count())
        return NoteRowsModel::data(index, role);
    const ServiceRow &row = m_service.at(index.row() - count());
    switch (role) {
    case IdRole:
        return row.id;
    case DisplayTitleRole: {
        // The note may have been renamed here since the service indexed it.
        const qsizetype at = source().indexOf(row.id);
        // The local list's title wins while it still holds the note; an empty title reads as
        // Untitled.
        const QString title = at >= 0 ? source().items().at(at).title : row.title;
        return title.isEmpty() ? u"Untitled"_s : title;
    }
    case PreviewRole:
        return row.snippet;
    case DateRole:
        return row.date;
    default:
        return {};
    }
}

void SearchResultsModel::setServiceRows(const QList<ServiceRow> &rows)
{
    // Replaces the service part with one removal and one insertion starting at count(), leaving
    // the local rows untouched. Example: with 3 local rows, 2 old hits and 4 new ones, rows 3–4
    // are removed, then rows 3–6 inserted.
    const int first = count();
    if (!m_service.isEmpty()) {
        beginRemoveRows({}, first, first + int(m_service.size()) - 1);
        m_service.clear();
        endRemoveRows();
    }
    if (!rows.isEmpty()) {
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        m_service = rows;
        endInsertRows();
    }
}
