// Fetching, renaming, moving and deleting notes.
#include "workspace.h"

#include "serviceapi.h"
#include "tempid.h"
#include "wireconversion.h"

using namespace Qt::StringLiterals;

void Workspace::fetchNote(const QString &id)
{
    m_service->getNote(id, this, [this, id](const Fetched<::Note> &reply) {
        if (!reply.ok())
            return;
        updateNote(id, ws::fullNoteChanges(*reply.data));
    });
}

void Workspace::renameNote(const QString &id, const QString &title)
{
    ws::NoteChanges changes;
    changes.title = title;
    updateNote(id, changes);
    NotePatch patch;
    patch.title = title;
    m_service->patchNote(id, patch, this);
}

void Workspace::moveNote(const QString &id, const QString &folderId)
{
    const std::optional<QString> folder = folderId.isEmpty() ? std::nullopt : std::optional<QString>(folderId);
    ws::NoteChanges changes;
    changes.folderId = folder;
    updateNote(id, changes);
    NotePatch patch;
    patch.folderId = folder;
    m_service->patchNote(id, patch, this);
}

void Workspace::deleteNote(const QString &noteId)
{
    // A copy: callers may pass a reference to state that the deselection following
    // noteDeleted clears.
    const QString id = noteId;
    m_notes.remove(id);
    emit noteDeleted(id);
    if (!isTempId(id))
        m_service->deleteNote(id, this);
}
