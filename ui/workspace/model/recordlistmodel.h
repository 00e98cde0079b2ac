#pragma once

#include <QAbstractListModel>
#include <QList>
#include <algorithm>
#include <functional>
#include <optional>

// A list of records with string identifiers, shown to QML as a list model. Every change
// looks its record up by identifier in the current list, so replies arriving in any order
// never undo each other.
template<typename T>
class RecordListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] const QList<T> &items() const { return m_items; }
    [[nodiscard]] int count() const { return int(m_items.size()); }
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_items.size()); }

    [[nodiscard]] int indexOf(const QString &id) const
    {
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (m_items.at(i).id == id)
                return int(i);
        }
        return -1;
    }
    [[nodiscard]] std::optional<T> find(const QString &id) const
    {
        const int row = indexOf(id);
        return row < 0 ? std::nullopt : std::optional<T>(m_items.at(row));
    }

    void replaceAll(QList<T> items)
    {
        beginResetModel();
        m_items = std::move(items);
        endResetModel();
    }
    void prepend(T item)
    {
        beginInsertRows({}, 0, 0);
        m_items.prepend(std::move(item));
        endInsertRows();
    }
    void append(T item)
    {
        const int row = int(m_items.size());
        beginInsertRows({}, row, row);
        m_items.append(std::move(item));
        endInsertRows();
    }
    // Puts the record at `row` (clamped to the list).
    void insert(int row, T item)
    {
        row = std::clamp(row, 0, int(m_items.size()));
        beginInsertRows({}, row, row);
        m_items.insert(row, std::move(item));
        endInsertRows();
    }
    // Replaces the record with the same identifier, or appends it.
    void upsert(T item)
    {
        const int row = indexOf(item.id);
        if (row < 0) {
            append(std::move(item));
            return;
        }
        m_items[row] = std::move(item);
        emit dataChanged(index(row), index(row));
    }
    // Applies `change` to the record with this identifier; false when it is not in the list.
    bool update(const QString &id, const std::function<void(T &)> &change)
    {
        const int row = indexOf(id);
        if (row < 0)
            return false;
        change(m_items[row]);
        emit dataChanged(index(row), index(row));
        return true;
    }
    // Applies `change` to every record in one go: one dataChanged over the rows it changed
    // (`change` says whether it did), so listeners rebuild once however many rows change.
    // Returns how many changed.
    int updateEach(const std::function<bool(T &)> &change)
    {
        int first = -1;
        int last = -1;
        int changed = 0;
        for (int row = 0; row < int(m_items.size()); ++row) {
            if (!change(m_items[row]))
                continue;
            if (first < 0)
                first = row;
            last = row;
            ++changed;
        }
        if (changed > 0)
            emit dataChanged(index(first), index(last));
        return changed;
    }
    bool remove(const QString &id)
    {
        const int row = indexOf(id);
        if (row < 0)
            return false;
        beginRemoveRows({}, row, row);
        m_items.removeAt(row);
        endRemoveRows();
        return true;
    }

protected:
    [[nodiscard]] const T &at(const QModelIndex &index) const { return m_items.at(index.row()); }

private:
    QList<T> m_items;
};
