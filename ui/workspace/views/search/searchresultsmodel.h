#pragma once

#include "ui/workspace/views/shared/noterowsmodel.h"

#include <QList>
#include <QString>

// The Search view's rows: the notes the client matched itself, in list order, then the
// service's further matches, best first, each with the text around its match as its second
// line. The local rows move in steps as NoteRowsModel's do; the service's rows come after
// them, so either part changes without disturbing the other.
class SearchResultsModel : public NoteRowsModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    // A service match the local rows do not show.
    struct ServiceRow
    {
        QString id;
        QString title; // as the service had it; the list's own title wins when it has the note
        QString snippet; // plain text around the match
        QString date;
    };

    using NoteRowsModel::NoteRowsModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    [[nodiscard]] int totalCount() const { return rowCount(); }
    [[nodiscard]] const QList<ServiceRow> &serviceRows() const { return m_service; }
    void setServiceRows(const QList<ServiceRow> &rows);

private:
    QList<ServiceRow> m_service;
};
