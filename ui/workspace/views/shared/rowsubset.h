#pragma once

#include "recordlistmodel.h"

#include <QAbstractListModel>
#include <vector>

// A list model that shows some rows of a workspace list, in the list's order. The owner
// decides which rows (by their index in the source list) and hands them over after every
// change of the source; an unchanged selection only refreshes the rows' values, so a view
// keeps its scroll position and delegates while a shown record changes.
template <typename T>
class RowSubsetModel : public QAbstractListModel
{
public:
    explicit RowSubsetModel(const RecordListModel<T> &source, QObject *parent = nullptr)
        : QAbstractListModel(parent)
        , m_source(source)
    {
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] const std::vector<int> &sourceRows() const { return m_rows; }

    void setSourceRows(std::vector<int> rows)
    {
        if (rows == m_rows) {
            if (!m_rows.empty())
                emit dataChanged(index(0), index(int(m_rows.size()) - 1));
            return;
        }
        const bool countChanges = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        if (countChanges)
            onCountChanged();
    }

protected:
    // Null while the source has just shrunk and the owner has not yet handed over new rows.
    [[nodiscard]] const T *record(const QModelIndex &index) const
    {
        const int row = m_rows.at(std::size_t(index.row()));
        return row < m_source.count() ? &m_source.items().at(row) : nullptr;
    }
    // Subclasses relay this as their countChanged signal.
    virtual void onCountChanged() {}

private:
    const RecordListModel<T> &m_source;
    std::vector<int> m_rows;
};

// Calls `changed` after every kind of change of a list model.
template <typename Receiver, typename F>
void followListChanges(const QAbstractItemModel &model, Receiver *receiver, F changed)
{
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, receiver, changed);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, receiver, changed);
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, receiver, changed);
    QObject::connect(&model, &QAbstractItemModel::modelReset, receiver, changed);
    QObject::connect(&model, &QAbstractItemModel::dataChanged, receiver, changed);
}
