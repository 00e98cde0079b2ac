#pragma once

#include "ui/workspace/model/recordlistmodel.h"
#include "ui/workspace/model/clientrecords.h"

#include <QHash>

// The workspace's lists as QML sees them. Each emits countChanged with its row count.

class NoteListModel : public RecordListModel<ws::Note>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        // Roles begin above Qt::UserRole so they never collide with Qt's built-in roles such as
        // DisplayRole. The enumerator order fixes their numeric values, so inserting one in the
        // middle renumbers every later role.
        IdRole = Qt::UserRole + 1,
        TitleRole,
        DisplayTitleRole,
        DateRole,
        RawRole,
        CleanRole,
        ModeOutputRole,
        FolderIdRole
    };
    Q_ENUM(Role)
    explicit NoteListModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
signals:
    void countChanged();
};

class FolderListModel : public RecordListModel<ws::Folder>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, ExtractTodosRole, IncludeInAskRole, AutoLinkRole, NoteCountRole };
    Q_ENUM(Role)
    explicit FolderListModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Number of notes filed in each folder, by folder identifier.
    void setNoteCounts(QHash<QString, int> counts);
    // Returns 0 for an unknown folder identifier, the same as data() does for NoteCountRole.
    [[nodiscard]] int noteCount(const QString &folderId) const { return m_noteCounts.value(folderId); }
signals:
    void countChanged();

private:
    // Keyed by folder identifier. setNoteCounts replaces the whole table at once; no entry is
    // edited on its own.
    QHash<QString, int> m_noteCounts;
};

class ModeListModel : public RecordListModel<ws::Mode>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, PromptRole, IconRole };
    Q_ENUM(Role)
    explicit ModeListModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
signals:
    void countChanged();
};

class TodoListModel : public RecordListModel<ws::Todo>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int openCount READ openCount NOTIFY openCountChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, TextRole, DoneRole, NoteIdRole, NoteTitleRole, FolderNameRole, HasNoteRole };
    Q_ENUM(Role)
    explicit TodoListModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // Todos not yet done.
    [[nodiscard]] int openCount() const { return m_openCount; }
signals:
    void countChanged();
    void openCountChanged();

private:
    void recountOpen();
    // Starts at 0, matching an empty list, so a recount on a model that is still empty emits
    // nothing.
    int m_openCount = 0;
};

class DictionaryListModel : public RecordListModel<ws::DictionaryEntry>
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { IdRole = Qt::UserRole + 1, TargetRole, ReplacementsRole };
    Q_ENUM(Role)
    explicit DictionaryListModel(QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
signals:
    void countChanged();
};
