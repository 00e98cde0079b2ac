/*
 * Holds the Settings view's form state and turns its actions into changes of the workspace's
 * dictionary and folder lists, plus requests to the service. A view sets the context once, and
 * until then every action returns early because no workspace is bound. Folder renames, deletes and
 * switches change the local list before the request is sent, while a dictionary word appears only
 * once the service returns the stored entry. Renaming and delete confirmation each track one
 * folder id, with empty meaning none.
 */
#include "ui/workspace/views/settings/settingscontroller.h"

#include "ui/workspace/views/settings/dictionaryform.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Unknown names, including a wrong case, give none, and setFolderFlag then does nothing.
std::optional<FolderSwitch> folderSwitchNamed(const QString &flag)
{
    if (flag == u"extractTodos")
        return FolderSwitch::ExtractTodos;
    if (flag == u"includeInAsk")
        return FolderSwitch::IncludeInAsk;
    if (flag == u"autoLink")
        return FolderSwitch::AutoLink;
    return std::nullopt;
}

// AutoLink and any value outside the listed ones both end at folder.autoLink, so a reference is
// always returned.
bool &switchOf(ws::Folder &folder, FolderSwitch which)
{
    switch (which) {
    case FolderSwitch::ExtractTodos:
        return folder.extractTodos;
    case FolderSwitch::IncludeInAsk:
        return folder.includeInAsk;
    case FolderSwitch::AutoLink:
        break;
    }
    return folder.autoLink;
}

} // namespace

SettingsController::SettingsController(QObject *parent)
    : QObject(parent)
{ }

void SettingsController::setContext(ViewContext *context)
{
    // Only the first non-null context is taken; later calls, even with another context, change
    // nothing.
    if (m_context || !context)
        return;
    m_context = context;
    bind({context->workspace()});
    emit contextChanged();
}

void SettingsController::bind(const Dependencies &deps)
{
    // The first workspace bound stays; later binds are ignored.
    if (!m_workspace)
        m_workspace = &deps.workspace;
}

void SettingsController::setCorrectWord(const QString &text)
{
    if (m_correctWord == text)
        return;
    m_correctWord = text;
    emit correctWordChanged();
}

void SettingsController::setMisheard(const QString &text)
{
    if (m_misheard == text)
        return;
    m_misheard = text;
    emit misheardChanged();
}

void SettingsController::setRenameText(const QString &text)
{
    if (m_renameText == text)
        return;
    m_renameText = text;
    emit renameTextChanged();
}

void SettingsController::setRenamingFolderId(const QString &id)
{
    if (m_renamingFolderId == id)
        return;
    m_renamingFolderId = id;
    emit renamingFolderIdChanged();
}

void SettingsController::setConfirmingDeleteId(const QString &id)
{
    if (m_confirmingDeleteId == id)
        return;
    m_confirmingDeleteId = id;
    emit confirmingDeleteIdChanged();
}

void SettingsController::addDictionaryEntry()
{
    const QString target = m_correctWord.trimmed();
    if (target.isEmpty() || !m_workspace)
        return;
    const QStringList replacements = splitReplacements(m_misheard);
    // The form clears at once, before the service answers, so a failed save loses what was typed.
    setCorrectWord(QString());
    setMisheard(QString());
    Workspace *workspace = m_workspace;
    workspace->service().addDictionaryEntry(
        target, replacements, workspace, [workspace](const Fetched<DictionaryEntry> &reply) {
            if (reply.ok()) {
                // A word the service already knew comes back under its old id: the chip
                // moves to the end rather than staying where it was.
                workspace->dictionary()->remove(reply.data->id);
                workspace->dictionary()->append(*reply.data);
                return;
            }
            // A failed reply that still carries a 2xx status counts as unreadable; that and no
            // reply at all are the only failures that show a notice.
            const bool unreadable = reply.replied && reply.status >= 200 && reply.status <= 299;
            if (!reply.replied || unreadable)
                workspace->showNotice(u"Couldn't save word"_s);
        });
}

void SettingsController::deleteDictionaryEntry(const QString &entryId)
{
    if (!m_workspace)
        return;
    const QString id = entryId; // may refer to the row being removed
    // The row goes locally before the request, whatever the service answers.
    m_workspace->dictionary()->remove(id);
    m_workspace->service().deleteDictionaryEntry(id, m_workspace);
}

void SettingsController::startRename(const QString &folderId)
{
    if (!m_workspace)
        return;
    const std::optional<ws::Folder> folder = m_workspace->folders()->find(folderId);
    if (!folder)
        return;
    // Moving the field to another folder leaves the one being renamed: what was typed there
    // is committed, as leaving it any other way would.
    if (!m_renamingFolderId.isEmpty() && m_renamingFolderId != folderId)
        renameFolder(m_renamingFolderId);
    // When the same folder is pressed again, nothing is committed and the stored name replaces
    // what was typed. The text is set before the id, so it is in place when
    // renamingFolderIdChanged fires.
    setRenameText(folder->name);
    setRenamingFolderId(folderId);
}

void SettingsController::cancelRename()
{
    setRenamingFolderId(QString());
    setRenameText(QString());
}

void SettingsController::renameFolder(const QString &folderId)
{
    // Leaving one folder's field because another folder's pencil was pressed must not
    // hand that folder's name to this one.
    if (folderId != m_renamingFolderId || !m_workspace)
        return;
    // startRename passes m_renamingFolderId itself, so folderId can refer to the member cleared
    // below; the copy keeps the id.
    const QString id = folderId;
    const QString name = m_renameText.trimmed();
    // The state clears before the commit, so a second call for the same field (Enter, then leaving
    // it) finds nothing being renamed and returns. A blank name such as "  " only closes the
    // field.
    setRenamingFolderId(QString());
    setRenameText(QString());
    if (name.isEmpty())
        return;
    Workspace *workspace = m_workspace;
    // The new name shows at once and stays even when no reply comes; only a notice tells of the
    // failure.
    workspace->folders()->update(id, [&name](ws::Folder &folder) {
        folder.name = name;
    });
    workspace->service().renameFolder(id, name, workspace, [workspace](const Sent &sent) {
        if (!sent.replied)
            workspace->showNotice(u"Couldn't rename folder"_s);
    });
}

void SettingsController::confirmDelete(const QString &folderId)
{
    setConfirmingDeleteId(folderId);
}

void SettingsController::cancelDelete()
{
    setConfirmingDeleteId(QString());
}

void SettingsController::deleteFolder(const QString &folderId)
{
    if (!m_workspace)
        return;
    const QString id = folderId;
    setConfirmingDeleteId(QString());
    // Closing a rename on this folder keeps a later renameFolder from naming a folder that is
    // gone.
    if (id == m_renamingFolderId)
        cancelRename();
    Workspace *workspace = m_workspace;
    workspace->folders()->remove(id);
    workspace->unfileNotes(id);
    workspace->service().deleteFolder(id, workspace, [workspace](const Sent &sent) {
        if (!sent.replied)
            workspace->showNotice(u"Couldn't delete folder"_s);
    });
}

void SettingsController::setFolderFlag(const QString &folderId, const QString &flag, bool value)
{
    const std::optional<FolderSwitch> which = folderSwitchNamed(flag);
    if (!which || !m_workspace)
        return;
    Workspace *workspace = m_workspace;
    const QString id = folderId;
    const FolderSwitch sw = *which;
    // When update returns false because no folder has that id, no request is sent.
    if (!workspace->folders()->update(id, [sw, value](ws::Folder &folder) {
            switchOf(folder, sw) = value;
        }))
        return;
    workspace->service().setFolderSwitch(id, sw, value, workspace, [workspace, id, sw, value](const Sent &sent) {
        if (!sent.replied)
            workspace->folders()->update(id, [sw, value](ws::Folder &folder) {
                // The switch reverts to the opposite of the value asked for. For example, asking
                // for true with no reply leaves it false.
                switchOf(folder, sw) = !value;
            });
    });
}

QString SettingsController::noteCountText(int count)
{
    return folderNoteCountText(count);
}

QString SettingsController::replacementsText(const QStringList &replacements)
{
    return ::replacementsText(replacements);
}

QString SettingsController::defaultText(bool active)
{
    return active ? u"Default: Yes"_s : u"Default: No"_s;
}
