/*
 * Drives the Sessions view. setContext takes the service, notes, folders, notice and workspace
 * from the view's context and binds them once. After that, every change to the notes list or the
 * folder filter re-runs sessions::listedRows into the NoteRowsModel. createFolder closes the
 * new-folder field, sends the trimmed name to the service, and then appends the reply to the
 * folders list or shows a notice.
 */
#include "ui/workspace/views/sessions/sessionscontroller.h"

#include "ui/workspace/model/listmodels.h"
#include "ui/workspace/model/notice.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/views/sessions/sessionrules.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"

using namespace Qt::StringLiterals;

SessionsController::SessionsController(QObject *parent)
    : QObject(parent)
{ }

SessionsController::~SessionsController() = default;

void SessionsController::setContext(ViewContext *context)
{
    // Only the first non-null context is taken; later ones are ignored.
    if (m_context || !context)
        return;
    m_context = context;
    Workspace &workspace = context->workspace();
    bind({context->service(), *workspace.notes(), *workspace.folders(), *workspace.notice(), workspace});
    emit contextChanged();
}

void SessionsController::bind(const Dependencies &deps)
{
    if (m_deps)
        return;
    m_deps.emplace(deps);
    m_rows = std::make_unique<NoteRowsModel>(deps.notes);
    // Each change the notes list reports re-filters the rows, so the list follows the workspace at
    // once.
    followListChanges(deps.notes, this, [this] {
        refreshRows();
    });
    refreshRows();
    emit boundChanged();
}

void SessionsController::refreshRows()
{
    // Before bind there is no list to filter; the filter is kept and applied when bind calls this.
    if (m_deps)
        m_rows->setSourceRows(sessions::listedRows(m_deps->notes.items(), m_filter));
}

QString SessionsController::emptyText() const
{
    return sessions::emptyText(filtered());
}

void SessionsController::setFilter(const std::optional<QString> &filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit folderFilterChanged();
    refreshRows();
}

void SessionsController::showAll()
{
    setFilter(std::nullopt);
}

void SessionsController::showFolder(const QString &folderId)
{
    // An empty id is ignored, so an empty folderFilter text keeps meaning All.
    if (!folderId.isEmpty())
        setFilter(folderId);
}

void SessionsController::setNewFolderOpen(bool open)
{
    if (m_newFolderOpen == open)
        return;
    m_newFolderOpen = open;
    emit newFolderOpenChanged();
}

void SessionsController::setNewFolderName(const QString &name)
{
    if (m_newFolderName == name)
        return;
    m_newFolderName = name;
    emit newFolderNameChanged();
}

void SessionsController::openNewFolder()
{
    setNewFolderOpen(true);
}

void SessionsController::cancelNewFolder()
{
    setNewFolderOpen(false);
    setNewFolderName(QString());
}

void SessionsController::createFolder()
{
    const QString name = m_newFolderName.trimmed();
    // The field closes before the request, whether or not the name is usable.
    cancelNewFolder();
    if (name.isEmpty() || !m_deps)
        return;
    m_deps->service.createFolder(name, this, [this](const Fetched<ws::Folder> &reply) {
        // On success the folder is appended to the local list; on failure only a notice is shown.
        if (reply.ok())
            m_deps->folders.append(*reply.data);
        else
            m_deps->notice.show(u"Couldn't create folder"_s);
    });
}

void SessionsController::openSession(const QString &noteId)
{
    if (m_deps && !noteId.isEmpty())
        m_deps->workspace.openNoteInHome(noteId);
}
