/*
 * Projects the selected note from navigation into properties for the note view and forwards the
 * view's actions to the workspace, capture state and mode controller. After binding, the connected
 * signals from navigation, capture, modes and the folder and note models call refresh. refresh
 * copies the selected note, closes the move menu when the note id changes, and emits noteChanged
 * so the view rereads every note property; rawChanged fires only when the transcript text differs.
 * Rename, move and delete act on the id taken at the last refresh. The clipboard write goes
 * through a replaceable function that reports whether the text landed.
 */
#include "ui/workspace/views/note/noteviewcontroller.h"

#include "ui/capturestate/capturestate.h"
#include "ui/workspace/model/modecontroller.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/common/timer.h"
#include "ui/workspace/frame/viewcontext.h"
#include "ui/workspace/model/workspace.h"
#include "ui/workspace/model/viewrules.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {
bool writeSystemClipboard(const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(text);
    // Reads the text back; a clipboard that does not hold it afterwards counts as a failed copy.
    return clipboard->text() == text;
}
} // namespace

NoteViewController::NoteViewController(QObject *parent)
    : QObject(parent)
    , m_writeClipboard(writeSystemClipboard)
{ }

NoteViewController::~NoteViewController() = default;

void NoteViewController::setContext(ViewContext *context)
{
    // Only the first non-null context is taken; later calls are ignored.
    if (m_context || !context)
        return;
    m_context = context;
    bind({context->workspace(), context->navigation(), context->capture(), context->modes(), context->timers()});
    emit contextChanged();
}

void NoteViewController::bind(const Dependencies &deps)
{
    if (m_deps)
        return;
    m_deps.emplace(deps);
    const auto update = [this] {
        refresh();
    };
    Navigation &navigation = deps.navigation;
    connect(&navigation, &Navigation::selectedNoteChanged, this, update);
    // Both note signals are connected, so one change may run refresh more than once, each run
    // emitting noteChanged again.
    connect(&navigation, &Navigation::selectedNoteIdChanged, this, update);
    connect(&navigation, &Navigation::noteTabChanged, this, update);
    connect(&deps.capture, &CaptureState::transcribingChanged, this, update);
    connect(&deps.capture, &CaptureState::waitingNoteIdsChanged, this, update);
    connect(&deps.capture, &CaptureState::refusedNotesChanged, this, update);
    connect(&deps.modes, &ModeController::runBusyChanged, this, update);
    // Folder changes are followed because folderName looks the folder up by id.
    FolderListModel *folders = deps.workspace.folders();
    connect(folders, &QAbstractItemModel::modelReset, this, update);
    connect(folders, &QAbstractItemModel::dataChanged, this, update);
    connect(folders, &QAbstractItemModel::rowsInserted, this, update);
    connect(folders, &QAbstractItemModel::rowsRemoved, this, update);
    connect(deps.workspace.notes(), &QAbstractItemModel::dataChanged, this, update);
    connect(deps.workspace.notes(), &QAbstractItemModel::modelReset, this, update);
    m_copiedTimer = deps.timers.createTimer();
    refresh();
}

void NoteViewController::startRecording()
{
    if (m_deps)
        m_deps->capture.startRecording();
}

bool NoteViewController::audioWaiting() const
{
    // True only for a selected note whose id is in the capture state's waiting set.
    return m_deps && !m_noteId.isEmpty() && m_deps->capture.waitingNoteIds().contains(m_noteId);
}

void NoteViewController::retryTranscription()
{
    // audioWaiting being true also guarantees the dependencies are bound.
    if (audioWaiting())
        m_deps->capture.retryTranscription(m_noteId);
}

QString NoteViewController::refusalReason() const
{
    return m_deps && !m_noteId.isEmpty() ? m_deps->capture.refusedNotes().value(m_noteId).toString() : QString();
}

void NoteViewController::saveRecording()
{
    // A non-empty refusal reason implies bound dependencies and a selected note id.
    if (!refusalReason().isEmpty())
        m_deps->capture.saveRecording(m_noteId);
}

void NoteViewController::discardRecording()
{
    if (!refusalReason().isEmpty())
        m_deps->capture.discardRecording(m_noteId);
}

void NoteViewController::refresh()
{
    if (!m_deps)
        return;
    const QString id = m_deps->navigation.selectedNoteId();
    if (id != m_noteId) {
        m_noteId = id;
        // Only a different note closes the move menu; refreshing the same note leaves it open.
        setMoveMenuOpen(false);
    }
    // With no selection a default Note is used, so the note properties read as empty.
    const ws::Note note = m_deps->navigation.selectedNote().value_or(ws::Note{});
    // Compared before m_note is overwritten, otherwise the change could not be seen.
    const bool rawChangedNow = note.raw != m_note.raw;
    m_note = note;
    // Emitted on every refresh, whether or not anything differs.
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
    if (!m_deps || !m_note.folderId)
        return {};
    const auto folder = m_deps->workspace.folders()->find(*m_note.folderId);
    // A folder id with no matching folder gives an empty name.
    return folder ? folder->name : QString();
}

QString NoteViewController::speakersChip() const
{
    const int count = ws::speakerCount(m_note);
    return count > 0 ? ws::speakerChipText(count) : QString();
}

NoteContentCases::ContentCase NoteViewController::contentCase() const
{
    if (!m_deps)
        return NoteContentCases::ContentCase::None;
    // The case comes from the note, the current tab, whether capture is transcribing and whether a
    // mode run is busy.
    return ws::contentCase(m_note, m_deps->navigation.noteTab(), m_deps->capture.transcribing(),
                           m_deps->modes.runBusy());
}

QString NoteViewController::tabText() const
{
    return m_deps ? ws::tabText(m_note, m_deps->navigation.noteTab()) : QString();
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
    if (!m_deps || !m_note.relatedIds)
        return list;
    for (const QString &id : *m_note.relatedIds) {
        const auto note = m_deps->workspace.notes()->find(id);
        // Ids not found in the note list are skipped, so this list can be shorter than relatedIds,
        // even empty while showRelated is true.
        if (!note)
            continue;
        list.append(QVariantMap{{u"id"_s, id}, {u"title"_s, note->title.isEmpty() ? u"Untitled"_s : note->title}});
    }
    return list;
}

bool NoteViewController::showRerun() const
{
    // Only on the mode tab, with existing mode output and no run in progress.
    return m_deps && m_deps->navigation.noteTab() == NoteTab::Mode && !m_note.modeOutput.isEmpty()
        && !m_deps->modes.runBusy();
}

void NoteViewController::rename(const QString &title)
{
    const QString id = m_noteId;
    // Renaming to the current title does nothing.
    if (m_deps && !id.isEmpty() && title != m_note.title)
        m_deps->workspace.renameNote(id, title);
}

void NoteViewController::moveTo(const QString &folderId)
{
    const QString id = m_noteId;
    if (m_deps && !id.isEmpty())
        m_deps->workspace.moveNote(id, folderId);
    // The menu closes even when nothing was moved.
    setMoveMenuOpen(false);
}

void NoteViewController::deleteNote()
{
    // A copy: deleting clears the selection, and with it m_noteId.
    const QString id = m_noteId;
    if (m_deps && !id.isEmpty())
        m_deps->workspace.deleteNoteWithUndo(id);
}

void NoteViewController::copyNoteText()
{
    const QString text = tabText();
    // A tab with no text copies nothing and shows no notice.
    if (text.isEmpty() || !m_deps)
        return;
    if (!m_writeClipboard(text)) {
        m_deps->workspace.showNotice(u"Couldn't copy"_s);
        return;
    }
    setCopied(true);
    // copied turns back off after CopiedMs, 1500 ms.
    m_copiedTimer->start(CopiedMs, false, [this] {
        setCopied(false);
    });
}

void NoteViewController::chooseMode(const QString &modeId)
{
    if (!m_deps)
        return;
    const auto mode = m_deps->workspace.modes()->find(modeId);
    if (!mode)
        return;
    // The active mode is changed before the run; an unknown mode id does nothing at all.
    m_deps->workspace.setActiveModeId(modeId);
    m_deps->modes.runModePrompt(mode->prompt);
}

void NoteViewController::rerunMode(const QString &modeId)
{
    if (!m_deps)
        return;
    // Same run as chooseMode but the active mode stays as it was.
    if (const auto mode = m_deps->workspace.modes()->find(modeId))
        m_deps->modes.runModePrompt(mode->prompt);
}

void NoteViewController::submitCustomPrompt()
{
    const QString prompt = m_customPrompt.trimmed();
    if (prompt.isEmpty() || !m_deps)
        return;
    m_deps->modes.runModePrompt(prompt);
    // The field is cleared only after the prompt was handed to the mode controller; a blank field
    // is left untouched.
    setCustomPrompt(QString());
}
