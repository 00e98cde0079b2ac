#include "ui/workspace/views/todos/todorowsmodel.h"

#include "ui/workspace/views/todos/todorules.h"

QVariant TodoRowsModel::data(const QModelIndex &index, int role) const
{
    Q_ASSERT(checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid));
    const ws::Todo *todo = record(index);
    if (!todo)
        return {};
    switch (role) {
    case IdRole:
        return todo->id;
    case TextRole:
        return todo->text;
    case DoneRole:
        return todo->done;
    case HasNoteRole:
        return todo->note.has_value();
    case NoteIdRole:
        return todo->note ? todo->note->id : QString();
    case SourceLinkRole:
        // The link text falls back to "Source note" when the note's title is empty.
        return todo->note ? todos::sourceLinkText(todo->note->title) : QString();
    case FolderNameRole:
        return todo->folder ? todo->folder->name : QString();
    default:
        return {};
    }
}

QHash<int, QByteArray> TodoRowsModel::roleNames() const
{
    // These names are the properties delegates use; renaming one breaks the QML that reads it.
    return {{IdRole, "todoId"},
            {TextRole, "text"},
            {DoneRole, "done"},
            {HasNoteRole, "hasNote"},
            {NoteIdRole, "noteId"},
            {SourceLinkRole, "sourceLink"},
            {FolderNameRole, "folderName"}};
}
