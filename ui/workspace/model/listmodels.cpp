#include "ui/workspace/model/listmodels.h"

using namespace Qt::StringLiterals;

namespace {

// Connects the three signals that can change the row count to the model's own countChanged.
// dataChanged is left out because it never changes the row count. Each constructor below calls
// this exactly once; a second call would emit countChanged twice for every change.
template<typename Model>
void relayCount(Model *model)
{
    QObject::connect(model, &QAbstractItemModel::rowsInserted, model, &Model::countChanged);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, model, &Model::countChanged);
    QObject::connect(model, &QAbstractItemModel::modelReset, model, &Model::countChanged);
}

// Turns an absent optional into an empty QString variant rather than an invalid QVariant, so QML
// gets an empty string instead of an undefined value, for example for a note with no folder.
QVariant optionalText(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant(QString());
}

} // namespace

NoteListModel::NoteListModel(QObject *parent)
    : RecordListModel(parent)
{
    relayCount(this);
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    // The index must be valid and belong to this model. In release builds Q_ASSERT compiles away
    // and at() receives the index unchecked.
    Q_ASSERT(checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid));
    const ws::Note &note = at(index);
    switch (role) {
    case IdRole:
        return note.id;
    case TitleRole:
        return note.title;
    case DisplayTitleRole:
        // Only the display form falls back to "Untitled"; TitleRole still returns the stored,
        // possibly empty, title.
        return note.title.isEmpty() ? u"Untitled"_s : note.title;
    case DateRole:
        return note.date;
    case RawRole:
        return note.raw;
    case CleanRole:
        return note.clean;
    case ModeOutputRole:
        return note.modeOutput;
    case FolderIdRole:
        return optionalText(note.folderId);
    default:
        return {};
    }
}

QHash<int, QByteArray> NoteListModel::roleNames() const
{
    // These names are the identifiers QML delegates read, such as model.noteId or
    // model.displayTitle. The id role is exposed as noteId, not id.
    return {{IdRole, "noteId"}, {TitleRole, "title"}, {DisplayTitleRole, "displayTitle"}, {DateRole, "date"},
            {RawRole, "raw"},   {CleanRole, "clean"}, {ModeOutputRole, "modeOutput"},     {FolderIdRole, "folderId"}};
}

FolderListModel::FolderListModel(QObject *parent)
    : RecordListModel(parent)
{
    relayCount(this);
}

QVariant FolderListModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid));
    const ws::Folder &folder = at(index);
    switch (role) {
    case IdRole:
        return folder.id;
    case NameRole:
        return folder.name;
    case ExtractTodosRole:
        return folder.extractTodos;
    case IncludeInAskRole:
        return folder.includeInAsk;
    case AutoLinkRole:
        return folder.autoLink;
    case NoteCountRole:
        // QHash::value returns 0 for a folder missing from m_noteCounts, so a folder that has no
        // entry shows zero notes.
        return m_noteCounts.value(folder.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderListModel::roleNames() const
{
    return {{IdRole, "folderId"},
            {NameRole, "name"},
            {ExtractTodosRole, "extractTodos"},
            {IncludeInAskRole, "includeInAsk"},
            {AutoLinkRole, "autoLink"},
            {NoteCountRole, "noteCount"}};
}

// Equal tables return without any signal. Otherwise the new table is swapped in, and dataChanged
// is emitted only for rows whose count differs, compared by value so that a folder missing from a
// table counts as 0. For example, going from {a:2} to {a:2, b:1} signals only folder b's row.
void FolderListModel::setNoteCounts(QHash<QString, int> counts)
{
    if (counts == m_noteCounts)
        return;
    // std::exchange keeps the old table for the comparison, while m_noteCounts already holds the
    // new one that data() reads when the view refetches the row.
    const QHash<QString, int> before = std::exchange(m_noteCounts, std::move(counts));
    for (int row = 0; row < count(); ++row) {
        const QString &id = items().at(row).id;
        if (before.value(id) != m_noteCounts.value(id))
            emit dataChanged(index(row), index(row), {NoteCountRole});
    }
}

ModeListModel::ModeListModel(QObject *parent)
    : RecordListModel(parent)
{
    relayCount(this);
}

QVariant ModeListModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid));
    const ws::Mode &mode = at(index);
    switch (role) {
    case IdRole:
        return mode.id;
    case NameRole:
        return mode.name;
    case PromptRole:
        return mode.prompt;
    case IconRole:
        return mode.icon;
    default:
        return {};
    }
}

QHash<int, QByteArray> ModeListModel::roleNames() const
{
    return {{IdRole, "modeId"}, {NameRole, "name"}, {PromptRole, "prompt"}, {IconRole, "icon"}};
}

TodoListModel::TodoListModel(QObject *parent)
    : RecordListModel(parent)
{
    // recountOpen is connected after relayCount, so countChanged fires before openCountChanged. It
    // is also tied to dataChanged, so toggling done on a row updates openCount.
    relayCount(this);
    connect(this, &QAbstractItemModel::rowsInserted, this, &TodoListModel::recountOpen);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &TodoListModel::recountOpen);
    connect(this, &QAbstractItemModel::modelReset, this, &TodoListModel::recountOpen);
    connect(this, &QAbstractItemModel::dataChanged, this, &TodoListModel::recountOpen);
}

QVariant TodoListModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid));
    const ws::Todo &todo = at(index);
    switch (role) {
    case IdRole:
        return todo.id;
    case TextRole:
        return todo.text;
    case DoneRole:
        return todo.done;
    case NoteIdRole:
        return todo.note ? todo.note->id : QString();
    case NoteTitleRole:
        return todo.note ? todo.note->title : QString();
    case FolderNameRole:
        return todo.folder ? todo.folder->name : QString();
    case HasNoteRole:
        return todo.note.has_value();
    default:
        return {};
    }
}

QHash<int, QByteArray> TodoListModel::roleNames() const
{
    return {{IdRole, "todoId"},      {TextRole, "text"},           {DoneRole, "done"},
            {NoteIdRole, "noteId"},  {NoteTitleRole, "noteTitle"}, {FolderNameRole, "folderName"},
            {HasNoteRole, "hasNote"}};
}

void TodoListModel::recountOpen()
{
    const int open = int(std::count_if(items().cbegin(), items().cend(), [](const ws::Todo &t) {
        return !t.done;
    }));
    if (open == m_openCount)
        return;
    m_openCount = open;
    emit openCountChanged();
}

DictionaryListModel::DictionaryListModel(QObject *parent)
    : RecordListModel(parent)
{
    relayCount(this);
}

QVariant DictionaryListModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid));
    const ws::DictionaryEntry &entry = at(index);
    switch (role) {
    case IdRole:
        return entry.id;
    case TargetRole:
        return entry.target;
    case ReplacementsRole:
        return entry.replacements;
    default:
        return {};
    }
}

QHash<int, QByteArray> DictionaryListModel::roleNames() const
{
    return {{IdRole, "entryId"}, {TargetRole, "target"}, {ReplacementsRole, "replacements"}};
}
