#pragma once

#include <QAbstractListModel>
#include <QList>

class NoteListModel;

// The sidebar's "Recent": the first five notes without a folder, in list order, each with
// its title (or "Untitled") and the first 40 characters of its raw text (or "Empty").
class RecentNotesModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, DisplayTitleRole, PreviewRole };
    Q_ENUM(Role)
    static constexpr int MaxEntries = 5;
    static constexpr int PreviewLength = 40;

    explicit RecentNotesModel(const NoteListModel &notes, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return int(m_entries.size()); }

    struct Entry
    {
        QString id;
        QString displayTitle;
        QString preview;
        bool operator==(const Entry &) const = default;
    };
    [[nodiscard]] const QList<Entry> &entries() const { return m_entries; }

signals:
    void countChanged();

private:
    void rebuild();

    const NoteListModel &m_notes;
    QList<Entry> m_entries;
};

// `text` when it fits in `length` characters; otherwise its start up to the last whole word
// that fits, then "…" (a single long word is cut, never a character in two).
[[nodiscard]] QString textPreview(const QString &text, int length);
