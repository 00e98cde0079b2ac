#pragma once

#include "ui/workspace/model/recordlistmodel.h"

#include <QAbstractListModel>
#include <QSet>
#include <QString>
#include <vector>

// A list model that shows some rows of a workspace list, in the list's order. The owner
// decides which rows (by their index in the source list) and hands them over after every
// change of the source. The model moves to the new rows in steps (rows removed, rows
// inserted) so that a view keeps its scroll position and its delegates; only a change
// with very many steps (a new search query) resets the model instead.
template<typename T>
class RowSubsetModel : public QAbstractListModel
{
public:
    // More separate runs of removed or inserted rows than this and the model resets.
    static constexpr int MaxSteps = 32;

    explicit RowSubsetModel(const RecordListModel<T> &source, QObject *parent = nullptr)
        : QAbstractListModel(parent)
        , m_source(source)
    { }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] const std::vector<int> &sourceRows() const { return m_rows; }

    void setSourceRows(const std::vector<int> &rows)
    {
        std::vector<QString> ids;
        ids.reserve(rows.size());
        for (const int row : rows)
            ids.push_back(m_source.items().at(row).id);
        const int before = count();
        if (ids == m_ids) {
            // The same records (the usual case while typing or editing one note).
            m_rows = rows;
            if (!m_rows.empty())
                emit dataChanged(index(0), index(count() - 1));
            return;
        }
        if (!moveInSteps(rows, ids)) {
            beginResetModel();
            m_rows = rows;
            m_ids = std::move(ids);
            endResetModel();
        } else if (!m_rows.empty()) {
            // The records that stayed may have changed.
            emit dataChanged(index(0), index(count() - 1));
        }
        if (count() != before)
            onCountChanged();
    }

protected:
    [[nodiscard]] const RecordListModel<T> &source() const { return m_source; }
    // Null while the source has just shrunk and the owner has not yet handed over new rows.
    [[nodiscard]] const T *record(const QModelIndex &index) const
    {
        const int row = m_rows.at(std::size_t(index.row()));
        return row < m_source.count() ? &m_source.items().at(row) : nullptr;
    }
    // Subclasses relay this as their countChanged signal.
    virtual void onCountChanged() { }

private:
    struct Step
    {
        bool insert = false;
        int at = 0; // position in the model when the step is applied
        std::size_t from = 0; // inserts: first index into the new rows
        int length = 0;
    };

    // Records keep their relative order in the source list, so the old and the new rows
    // meet in one walk. False (nothing done) when a reset is the better move.
    bool moveInSteps(const std::vector<int> &rows, const std::vector<QString> &ids)
    {
        const QSet<QString> oldIds(m_ids.cbegin(), m_ids.cend());
        const QSet<QString> newIds(ids.cbegin(), ids.cend());
        if (std::size_t(oldIds.size()) != m_ids.size() || std::size_t(newIds.size()) != ids.size())
            return false; // identifiers are unique within a list; if not, stay on the safe side

        std::vector<Step> steps;
        std::size_t oldAt = 0;
        std::size_t newAt = 0;
        int position = 0;
        while (oldAt < m_ids.size() || newAt < ids.size()) {
            if (oldAt < m_ids.size() && !newIds.contains(m_ids[oldAt])) {
                if (steps.empty() || steps.back().insert || steps.back().at != position)
                    steps.push_back({false, position, 0, 0});
                ++steps.back().length;
                ++oldAt;
            } else if (newAt < ids.size() && !oldIds.contains(ids[newAt])) {
                if (steps.empty() || !steps.back().insert || steps.back().at + steps.back().length != position)
                    steps.push_back({true, position, newAt, 0});
                ++steps.back().length;
                ++newAt;
                ++position;
            } else if (oldAt < m_ids.size() && newAt < ids.size() && m_ids[oldAt] == ids[newAt]) {
                ++oldAt;
                ++newAt;
                ++position;
            } else {
                return false; // the order changed after all
            }
            if (steps.size() > std::size_t(MaxSteps))
                return false;
        }

        for (const Step &step : steps) {
            const auto at = m_rows.begin() + step.at;
            const auto idAt = m_ids.begin() + step.at;
            if (step.insert) {
                beginInsertRows({}, step.at, step.at + step.length - 1);
                m_rows.insert(at, rows.begin() + std::ptrdiff_t(step.from),
                              rows.begin() + std::ptrdiff_t(step.from) + step.length);
                m_ids.insert(idAt, ids.begin() + std::ptrdiff_t(step.from),
                             ids.begin() + std::ptrdiff_t(step.from) + step.length);
                endInsertRows();
            } else {
                beginRemoveRows({}, step.at, step.at + step.length - 1);
                m_rows.erase(at, at + step.length);
                m_ids.erase(idAt, idAt + step.length);
                endRemoveRows();
            }
        }
        m_rows = rows;
        return true;
    }

    const RecordListModel<T> &m_source;
    std::vector<int> m_rows;
    std::vector<QString> m_ids;
};

// Calls `changed` after every kind of change of a list model.
template<typename Receiver, typename F>
void followListChanges(const QAbstractItemModel &model, Receiver *receiver, F changed)
{
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, receiver, changed);
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, receiver, changed);
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, receiver, changed);
    QObject::connect(&model, &QAbstractItemModel::modelReset, receiver, changed);
    QObject::connect(&model, &QAbstractItemModel::dataChanged, receiver, changed);
}
