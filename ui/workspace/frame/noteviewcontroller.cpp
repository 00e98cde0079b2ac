/*
 * Presents the workspace's selected note to QML. setWorkspace connects the selection, tab,
 * transcription, mode-run and folder/note model signals to refresh. refresh caches the selected
 * note in m_note; it emits noteChanged every time, but rawChanged only when the raw text differs.
 * The getters derive chips, text, paragraphs and related links from m_note and the workspace on
 * each read. The actions pass the cached id to the workspace. Copying goes through a clipboard
 * function stored as a member, and a timer later clears the copied flag.
 */
#include "noteviewcontroller.h"

#include "modecontroller.h"
#include "timer.h"
#include "viewrules.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {
// Success is judged by reading the text back. It fails when there is no clipboard, or when the
// clipboard then holds something other than what was written.
bool writeSystemClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    return clipboard->text() == text;
}
} // namespace

NoteViewController::NoteViewController(QObject *parent)
    : QObject(parent)
    , m_writeClipboard(writeSystemClipboard)
{
}

NoteViewController::~NoteViewController() = default;

void NoteViewController::setWorkspace(Workspace *workspace)
{
    if (m_workspace == workspace)
        return;
    // Every connection from the old workspace to this object is dropped first, so stale signals
    // can't call refresh.
    if (m_workspace)
        disconnect(m_workspace, nullptr, this, nullptr);
    m_workspace = workspace;
    if (workspace) {
        const auto update = [this] { refresh(); };
        connect(workspace, &Workspace::selectedNoteChanged, this, update);
        connect(workspace, &Workspace::selectedNoteIdChanged, this, update);
        connect(workspace, &Workspace::noteTabChanged, this, update);
        connect(workspace, &Workspace::transcribingChanged, this, update);
        connect(workspace->modeController(), &ModeController::runBusyChanged, this, update);
        connect(workspace->folders(), &QAbstractItemModel::modelReset, this, update);
        connect(workspace->folders(), &QAbstractItemModel::dataChanged, this, update);
        connect(workspace->folders(), &QAbstractItemModel::rowsInserted, this, update);
        connect(workspace->folders(), &QAbstractItemModel::rowsRemoved, this, update);
        connect(workspace->notes(), &QAbstractItemModel::dataChanged, this, update);
        connect(workspace->notes(), &QAbstractItemModel::modelReset, this, update);
        // A new timer is made for each workspace that is set; setting null keeps the previous
        // timer.
        m_copiedTimer = workspace->timers().createTimer();
    }
    emit workspaceChanged();
    // With a null workspace, refresh returns at once and the last cached note stays.
    refresh();
}

void NoteViewController::refresh()
{
    if (!m_workspace)
        return;
    const QString id = m_workspace->selectedNoteId();
    if (id != m_noteId) {
        m_noteId = id;
        // The move menu belongs to one note, so it closes whenever the selection changes.
        setMoveMenuOpen(false);
    }
    // With no selection this is a default Note, so the getters see empty fields and return empty
    // results.
    const ws::Note note = m_workspace->selectedNote().value_or(ws::Note{});
    // Compared before m_note is overwritten; otherwise the old raw text would be lost.
    const bool rawChangedNow = note.raw != m_note.raw;
    m_note = note;
    emit noteChanged();
    if (rawChangedNow)
        emit rawChanged();
}

void NoteViewController::setMoveMenuOpen(bool open)
{
    if (m_moveMenuOpen == open)
        return;
    m_moveMenuOpen = open;
    emit moveMenuOpenChanged();
}

void NoteViewController::setCustomPrompt(const QString &text)
{
    if (m_customPrompt == text)
        return;
    m_customPrompt = text;
    emit customPromptChanged();
}

void NoteViewController::setCopied(bool copied)
{
    if (m_copied == copied)
        return;
    m_copied = copied;
    emit copiedChanged();
}

QString NoteViewController::folderName() const
{
    if (!m_workspace || !m_note.folderId)
        return {};
    const auto folder = m_workspace->folders()->find(*m_note.folderId);
    return folder ? folder->name : QString();
}

QString NoteViewController::speakersChip() const
{
    const int count = ws::speakerCount(m_note);
    // A note with no speakers gets an empty chip rather than a zero count.
    return count > 0 ? ws::speakerChipText(count) : QString();
}

QString NoteViewController::contentCase() const
{
    if (!m_workspace)
        return {};
    return ws::contentCaseName(ws::contentCase(m_note, m_workspace->noteTab(), m_workspace->transcribing(),
                                               m_workspace->modeController()->runBusy()));
}

QString NoteViewController::tabText() const
{
    return m_workspace ? ws::tabText(m_note, m_workspace->noteTab()) : QString();
}

QVariantList NoteViewController::paragraphs() const
{
    QVariantList list;
    if (!m_note.segments)
        return list;
    for (const ws::SpeakerParagraph &paragraph : ws::speakerParagraphs(*m_note.segments))
        list.append(QVariantMap{{u"heading"_s, paragraph.heading}, {u"text"_s, paragraph.text}});
    return list;
}

QVariantList NoteViewController::related() const
{
    QVariantList list;
    if (!m_workspace || !m_note.relatedIds)
        return list;
    for (const QString &id : *m_note.relatedIds) {
        const auto note = m_workspace->notes()->find(id);
        // Related ids that are no longer in the list are skipped, so the list can be shorter than
        // relatedIds.
        if (!note)
            continue;
        list.append(QVariantMap{{u"id"_s, id}, {u"title"_s, note->title.isEmpty() ? u"Untitled"_s : note->title}});
    }
    return list;
}

bool NoteViewController::showRerun() const
{
    // Rerun is offered only on the mode tab, when there is output to redo and no run is in
    // progress.
    return m_workspace && m_workspace->noteTab() == u"mode"_s && !m_note.modeOutput.isEmpty()
        && !m_workspace->modeController()->runBusy();
}

void NoteViewController::rename(const QString &title)
{
    const QString id = m_noteId;
    // A title equal to the current one sends nothing.
    if (m_workspace && !id.isEmpty() && title != m_note.title)
        m_workspace->renameNote(id, title);
}

void NoteViewController::moveTo(const QString &folderId)
{
    const QString id = m_noteId;
    if (m_workspace && !id.isEmpty())
        m_workspace->moveNote(id, folderId);
    // The menu closes even when there was no note or workspace to move.
    setMoveMenuOpen(false);
}

void NoteViewController::deleteNote()
{
    // A copy: deleting clears the selection, and with it m_noteId.
    const QString id = m_noteId;
    if (m_workspace && !id.isEmpty())
        m_workspace->deleteNote(id);
}

void NoteViewController::copyNoteText()
{
    const QString text = tabText();
    if (text.isEmpty() || !m_workspace)
        return;
    // On a failed write a notice is shown, and the copied flag stays false.
    if (!m_writeClipboard(text)) {
        m_workspace->showNotice(u"Couldn't copy"_s);
        return;
    }
    setCopied(true);
    // After CopiedMs the copied flag goes back to false.
    m_copiedTimer->start(CopiedMs, false, [this] { setCopied(false); });
}

void NoteViewController::chooseMode(const QString &modeId)
{
    if (!m_workspace)
        return;
    const auto mode = m_workspace->modes()->find(modeId);
    // An unknown mode id changes nothing, not even the active mode.
    if (!mode)
        return;
    // The mode becomes active before its prompt runs.
    m_workspace->setActiveModeId(modeId);
    m_workspace->modeController()->runModePrompt(mode->prompt);
}

void NoteViewController::rerunMode(const QString &modeId)
{
    if (!m_workspace)
        return;
    // Unlike chooseMode, a rerun leaves the active mode as it is.
    if (const auto mode = m_workspace->modes()->find(modeId))
        m_workspace->modeController()->runModePrompt(mode->prompt);
}

void NoteViewController::submitCustomPrompt()
{
    // Trimmed, so a prompt of only whitespace is ignored and the field keeps its text.
    const QString prompt = m_customPrompt.trimmed();
    if (prompt.isEmpty() || !m_workspace)
        return;
    m_workspace->modeController()->runModePrompt(prompt);
    // The field is cleared only after the prompt has been handed to the run.
    setCustomPrompt(QString());
}
