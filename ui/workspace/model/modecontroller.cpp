#include "modecontroller.h"

#include "clock.h"
#include "navigation.h"
#include "serviceapi.h"
#include "tempid.h"
#include "workspace.h"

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
    connect(&workspace, &Workspace::activeModeIdChanged, this, &ModeController::activeChanged);
    ModeListModel *modes = workspace.modes();
    connect(modes, &QAbstractItemModel::dataChanged, this, &ModeController::activeChanged);
    connect(modes, &QAbstractItemModel::modelReset, this, &ModeController::activeChanged);
    connect(modes, &QAbstractItemModel::rowsRemoved, this, &ModeController::activeChanged);
    connect(modes, &QAbstractItemModel::rowsInserted, this, &ModeController::activeChanged);
}

void ModeController::setMenuOpen(bool open)
{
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
    QString name = m_nameField.trimmed();
    if (name.isEmpty())
        name = u"Untitled mode"_s;
    const QString prompt = m_promptField.trimmed();
    m_workspace.modes()->update(id, [&](ws::Mode &mode) {
        mode.name = name;
        mode.prompt = prompt;
    });
    setEditingId(QString());

    if (!isTempId(id)) {
        m_service.updateMode(id, name, prompt, this);
        return;
    }
    m_service.createMode(name, prompt.isEmpty() ? name : prompt, this,
                                     [this, id](const Fetched<::Mode> &reply) {
        if (!reply.ok() || reply.data->id.isEmpty())
            return;
        const QString saved = reply.data->id;
        m_workspace.modes()->update(id, [&](ws::Mode &mode) { mode.id = saved; });
        if (m_workspace.activeModeId() == id)
            m_workspace.setActiveModeId(saved);
        if (m_editingId == id)
            setEditingId(saved);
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
    setEditingId(QString());
    if (!isTempId(id))
        m_service.deleteMode(id, this);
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
    if (!note || note->raw.isEmpty() || m_runBusy)
        return;
    setRunBusy(true);
    const QString noteId = note->id;
    m_service.applyMode(note->raw, prompt, this, [this, noteId](const Processed &reply) {
        if (!reply.answered) {
            qWarning().noquote() << u"Mode processing failed:"_s << u"no readable reply (status %1)"_s.arg(reply.status);
            m_workspace.showNotice(u"Processing failed — try again"_s);
        } else if (reply.ok()) {
            ws::NoteChanges changes;
            changes.modeOutput = reply.result;
            m_workspace.updateNote(noteId, changes);
            NotePatch patch;
            patch.modeOutput = reply.result;
            m_service.patchNote(noteId, patch, this);
        } else {
            m_workspace.showNotice(reply.error.isEmpty() ? u"Processing failed — try again"_s : reply.error);
        }
        setRunBusy(false);
    });
}
