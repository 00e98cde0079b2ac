/*
 * Keeps the mode picker's state and turns its actions into changes to the workspace's mode list
 * and calls to the service. Edits apply locally first. A new mode gets a clock-based temporary
 * identifier and keeps it until the service's create call answers. Meanwhile m_creating records
 * any save or delete so it can be replayed against the service's identifier. Running a mode sends
 * the selected note's raw text with a prompt and writes the answer into the note's mode output,
 * both locally and by patch.
 */
#include "ui/workspace/model/modecontroller.h"

#include "ui/common/clock.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/model/tempid.h"
#include "ui/workspace/model/workspace.h"

#include <QDebug>

using namespace Qt::StringLiterals;

ModeController::ModeController(const Dependencies &deps, QObject *parent)
    : QObject(parent)
    , m_workspace(deps.workspace)
    , m_navigation(deps.navigation)
    , m_service(deps.service)
    , m_clock(deps.clock)
{
    Workspace &workspace = deps.workspace;
    // activeIcon and activeName depend on both the active mode id and the contents of the mode
    // list, so a change to either emits activeChanged.
    connect(&workspace, &Workspace::activeModeIdChanged, this, &ModeController::activeChanged);
    ModeListModel *modes = workspace.modes();
    connect(modes, &QAbstractItemModel::dataChanged, this, &ModeController::activeChanged);
    connect(modes, &QAbstractItemModel::modelReset, this, &ModeController::activeChanged);
    connect(modes, &QAbstractItemModel::rowsRemoved, this, &ModeController::activeChanged);
    connect(modes, &QAbstractItemModel::rowsInserted, this, &ModeController::activeChanged);
}

void ModeController::setMenuOpen(bool open)
{
    // Each setter returns early on an unchanged value, so QML bindings are notified only of real
    // changes.
    if (m_menuOpen == open)
        return;
    m_menuOpen = open;
    emit menuOpenChanged();
}

void ModeController::setEditingId(const QString &id)
{
    if (m_editingId == id)
        return;
    m_editingId = id;
    emit editingIdChanged();
}

void ModeController::setNameField(const QString &text)
{
    if (m_nameField == text)
        return;
    m_nameField = text;
    emit nameFieldChanged();
}

void ModeController::setPromptField(const QString &text)
{
    if (m_promptField == text)
        return;
    m_promptField = text;
    emit promptFieldChanged();
}

void ModeController::setRunBusy(bool busy)
{
    if (m_runBusy == busy)
        return;
    m_runBusy = busy;
    emit runBusyChanged();
}

QString ModeController::activeIcon() const
{
    const auto mode = m_workspace.modes()->find(m_workspace.activeModeId());
    // An empty active id always means "Just capture", even if some listed mode had an empty id. An
    // id no longer in the list, such as a mode just deleted, also falls back to the default pair.
    return mode && !m_workspace.activeModeId().isEmpty() ? mode->icon : u"✨"_s;
}

QString ModeController::activeName() const
{
    const auto mode = m_workspace.modes()->find(m_workspace.activeModeId());
    return mode && !m_workspace.activeModeId().isEmpty() ? mode->name : u"Just capture"_s;
}

void ModeController::choose(const QString &id)
{
    m_workspace.setActiveModeId(id);
    setMenuOpen(false);
}

void ModeController::editMode(const QString &id)
{
    const auto mode = m_workspace.modes()->find(id);
    // An id not in the list is ignored, and any current edit stays as it was.
    if (!mode)
        return;
    setEditingId(id);
    setNameField(mode->name);
    setPromptField(mode->prompt);
}

void ModeController::newMode()
{
    QString id = makeTempId(m_clock.nowMs());
    // Two modes made within the same millisecond still get distinct identifiers.
    while (m_workspace.modes()->indexOf(id) >= 0)
        id = makeTempId(id.toLongLong() + 1);
    // The new mode is appended, made active and opened for editing at once. Nothing is sent to the
    // service until saveMode.
    m_workspace.modes()->append(ws::Mode{id, u"New mode"_s, QString(), u"✦"_s});
    m_workspace.setActiveModeId(id);
    setEditingId(id);
    setNameField(u"New mode"_s);
    setPromptField(QString());
}

void ModeController::saveMode()
{
    if (m_editingId.isEmpty())
        return;
    const QString id = m_editingId;
    // The name and prompt are trimmed, so "  Draft " is stored as "Draft", and a blank name
    // becomes "Untitled mode". The local list updates and the edit closes before any service call.
    QString name = m_nameField.trimmed();
    if (name.isEmpty())
        name = u"Untitled mode"_s;
    const QString prompt = m_promptField.trimmed();
    m_workspace.modes()->update(id, [&](ws::Mode &mode) {
        mode.name = name;
        mode.prompt = prompt;
    });
    setEditingId(QString());

    // A mode that already has a service identifier is only updated there. A temporary one still
    // has to be created, unless a create is already in flight.
    if (!isTempId(id)) {
        m_service.updateMode(id, name, prompt, this);
        return;
    }
    if (const auto creating = m_creating.find(id); creating != m_creating.end()) {
        // A second creation would make the mode twice: this save waits for the first.
        creating->saved = std::pair(name, prompt);
        return;
    }
    createMode(id, name, prompt);
}

// The temporary id is marked as in flight before the request, so saves and deletes that arrive
// before the answer land in m_creating instead of starting a second create. An empty prompt is
// sent as the name: a mode named "Standup" with no prompt sends "Standup" for both.
void ModeController::createMode(const QString &tempId, const QString &name, const QString &prompt)
{
    m_creating.insert(tempId, Creation{});
    m_service.createMode(name, prompt.isEmpty() ? name : prompt, this,
                         [this, tempId](const Fetched<ModeRecord> &reply) {
                             // take() removes the entry whatever the outcome. A retry below
                             // therefore inserts a fresh entry, and a later save is queued on that
                             // retry.
                             const Creation meanwhile = m_creating.take(tempId);
                             // A successful reply that carries no id is treated like a failure.
                             if (!reply.ok() || reply.data->id.isEmpty()) {
                                 // Not created: the mode keeps its temporary identifier, and a save made
                                 // meanwhile is the next attempt.
                                 if (!meanwhile.deleted && meanwhile.saved)
                                     createMode(tempId, meanwhile.saved->first, meanwhile.saved->second);
                                 return;
                             }
                             const QString saved = reply.data->id;
                             if (meanwhile.deleted) {
                                 // Gone here already: it must not come back at the next load.
                                 m_service.deleteMode(saved, this);
                                 return;
                             }
                             // The local mode's id is rewritten first, then the active and editing
                             // ids that still point at the temporary one. This sends later saves
                             // and deletes down the non-temporary path.
                             m_workspace.modes()->update(tempId, [&](ws::Mode &mode) {
                                 mode.id = saved;
                             });
                             if (m_workspace.activeModeId() == tempId)
                                 m_workspace.setActiveModeId(saved);
                             if (m_editingId == tempId)
                                 setEditingId(saved);
                             // The create carried the older name and prompt, so a save made while
                             // waiting is sent as an update under the service's identifier.
                             if (meanwhile.saved)
                                 m_service.updateMode(saved, meanwhile.saved->first, meanwhile.saved->second, this);
                         });
}

void ModeController::cancelEdit()
{
    setEditingId(QString());
}

void ModeController::deleteMode(const QString &id)
{
    m_workspace.modes()->remove(id);
    if (m_workspace.activeModeId() == id)
        m_workspace.setActiveModeId(QString());
    // Any open edit closes, whichever mode was being edited.
    setEditingId(QString());
    // A temporary mode with no create in flight was never sent, so nothing goes to the service.
    // One that is in flight is only flagged, and the create's answer then deletes it there.
    if (!isTempId(id))
        m_service.deleteMode(id, this);
    else if (const auto creating = m_creating.find(id); creating != m_creating.end())
        creating->deleted = true; // deleted on the service once it has an identifier there
}

bool ModeController::dismiss()
{
    if (!m_menuOpen)
        return false;
    setEditingId(QString());
    setMenuOpen(false);
    return true;
}

void ModeController::runModePrompt(const QString &prompt)
{
    const auto note = m_navigation.selectedNote();
    // Nothing runs without a selected note with raw text, and nothing runs while busy, so at most
    // one run is in flight at a time.
    if (!note || note->raw.isEmpty() || m_runBusy)
        return;
    setRunBusy(true);
    // The id is captured instead of the note, so the result lands on that note even if the
    // selection changes meanwhile.
    const QString noteId = note->id;
    m_service.applyMode(note->raw, prompt, this, [this, noteId](const Processed &reply) {
        // A reply with nothing readable logs the status and shows a generic notice. An answered
        // failure shows the service's error text, or the generic notice if that text is empty.
        // runBusy is cleared in every case.
        if (!reply.answered) {
            qWarning().noquote() << u"Mode processing failed:"_s
                                 << u"no readable reply (status %1)"_s.arg(reply.status);
            m_workspace.showNotice(u"Processing failed — try again"_s);
        } else if (reply.ok()) {
            // updateNote changes the local copy the UI shows. patchNote sends the same field to
            // the service and marks it unconfirmed until the service acknowledges it.
            ws::NoteChanges changes;
            changes.modeOutput = reply.result;
            m_workspace.updateNote(noteId, changes);
            NotePatch patch;
            patch.modeOutput = reply.result;
            m_workspace.patchNote(noteId, patch);
        } else {
            m_workspace.showNotice(reply.error.isEmpty() ? u"Processing failed — try again"_s : reply.error);
        }
        setRunBusy(false);
    });
}
