// Fetching, renaming, moving and deleting notes.
#include "ui/workspace/model/workspace.h"

#include "ui/common/clock.h"
#include "ui/workspace/model/datelabel.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/model/tempid.h"
#include "ui/common/timer.h"
#include "ui/workspace/model/wireconversion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// sendPendingDelete compares the showing notice's text with this value to tell whether the notice
// is still the undo offer.
const QString DeletedNotice = u"Note deleted"_s;
} // namespace

// Refreshes a listed note from the service. Fields with an unconfirmed local PATCH are dropped
// from the changes, so a fetch cannot overwrite edits the service has not acknowledged. A failed
// fetch changes nothing.
void Workspace::fetchNote(const QString &id)
{
    m_service->getNote(id, this, [this, id](const Fetched<NoteRecord> &reply) {
        if (!reply.ok())
            return;
        ws::NoteChanges changes = ws::fullNoteChanges(*reply.data);
        // A clean text made from the service's raw is as stale as that raw.
        if (reply.data->clean.isEmpty() && m_unconfirmed.value(id).contains(RawField))
            changes.clean.reset();
        keepUnconfirmed(id, changes);
        updateNote(id, changes);
    });
}

// Classifies the reply in order: no reply at all is Unreachable, 404 is Gone, any other failure is
// Failed, and anything else is Found. A found note that is already listed is left as it is;
// otherwise it is built from the reply and appended.
void Workspace::fetchMissingNote(const QString &id, const QObject *context, std::function<void(NoteLookup)> done)
{
    // done runs only while the caller's context still exists. A null context means there is no
    // guard, and done then runs whenever it is set.
    QPointer<const QObject> guard(context);
    const bool guarded = context != nullptr;
    m_service->getNote(id, this, [this, id, guard, guarded, done = std::move(done)](const Fetched<NoteRecord> &reply) {
        NoteLookup outcome = NoteLookup::Found;
        if (!reply.replied)
            outcome = NoteLookup::Unreachable;
        else if (reply.status == 404)
            outcome = NoteLookup::Gone;
        else if (!reply.ok())
            outcome = NoteLookup::Failed;
        else if (m_notes.indexOf(id) < 0) {
            // Older than anything loaded, as a rule: it goes last, out of the way of Recent.
            RelativeDateLabeler labels(m_clock.now(), m_locale);
            ws::Note note = ws::noteFromListEntry(*reply.data, labels);
            // The note takes the requested id rather than one from the reply, so it matches the id
            // callers look it up by.
            note.id = id;
            ws::fullNoteChanges(*reply.data).applyTo(note);
            m_notes.append(std::move(note));
        }
        if (done && (!guarded || guard))
            done(outcome);
    });
}

QString Workspace::noteGoneNotice()
{
    return u"That note no longer exists"_s;
}

QString Workspace::noteFailedNotice()
{
    return u"Couldn't open the note"_s;
}

void Workspace::openNoteIn(const QString &id, bool inHome)
{
    // A fresh number for each opening lets listeners match each noteOpeningFinished to its
    // noteOpeningStarted.
    const quint64 opening = ++m_openings;
    emit noteOpeningStarted(opening);
    // A listed note finishes at once as found and is then refreshed in the background.
    if (m_notes.indexOf(id) >= 0) {
        emit noteOpeningFinished(opening, id, inHome, true);
        fetchNote(id);
        return;
    }
    // Selecting a note the list lacks would show neither it nor home.
    fetchMissingNote(id, this, [this, opening, id, inHome](NoteLookup outcome) {
        switch (outcome) {
        case NoteLookup::Found:
            break;
        case NoteLookup::Gone:
            showNotice(noteGoneNotice());
            break;
        case NoteLookup::Failed:
            showNotice(noteFailedNotice());
            break;
        case NoteLookup::Unreachable:
            break; // like any failed fetch of a note: nothing to show
        }
        emit noteOpeningFinished(opening, id, inHome, outcome == NoteLookup::Found);
    });
}

void Workspace::patchNote(const QString &id, const NotePatch &patch, const QObject *context,
                          std::function<void(const Sent &)> done)
{
    // Each PATCH gets a number, recorded in m_unconfirmed[id] for every field it carries and
    // overwriting older numbers. Suppose patch 5 and then patch 6 both send the title: when patch
    // 5 is acknowledged its number no longer matches, so the title stays unconfirmed until patch 6
    // succeeds.
    const quint64 number = ++m_patchesSent;
    QList<NoteField> fields;
    if (patch.title)
        fields.append(TitleField);
    if (patch.raw)
        fields.append(RawField);
    if (patch.clean)
        fields.append(CleanField);
    if (patch.modeOutput)
        fields.append(ModeOutputField);
    if (patch.folderId)
        fields.append(FolderField);
    if (patch.segments)
        fields.append(SegmentsField);
    // An empty patch records nothing, so it leaves no empty entry in m_unconfirmed.
    if (!fields.isEmpty()) {
        QHash<NoteField, quint64> &unconfirmed = m_unconfirmed[id];
        for (NoteField field : std::as_const(fields))
            unconfirmed.insert(field, number);
    }

    QPointer<const QObject> guard(context);
    const bool guarded = context != nullptr;
    // Guarded by the workspace, not by the caller: the bookkeeping needs the answer even
    // when the caller has gone.
    m_service->patchNote(id, patch, this,
                         [this, id, number, fields, guard, guarded, done = std::move(done)](const Sent &sent) {
                             // A failed PATCH leaves its fields unconfirmed, so later fetches keep
                             // ignoring the service's values for them.
                             if (sent.ok()) {
                                 // Only the latest PATCH of a field confirms it: an older one that lands after
                                 // it carried a value that is no longer the local one.
                                 const auto found = m_unconfirmed.find(id);
                                 if (found != m_unconfirmed.end()) {
                                     for (NoteField field : fields) {
                                         if (found->value(field) == number)
                                             found->remove(field);
                                     }
                                     // A note's entry is erased once its last field is confirmed,
                                     // so a missing entry means nothing is pending.
                                     if (found->isEmpty())
                                         m_unconfirmed.erase(found);
                                 }
                             }
                             if (done && (!guarded || guard))
                                 done(sent);
                         });
}

// Drops from a fetched change set every field that still has a PATCH pending, so updateNote keeps
// the local value for those fields.
void Workspace::keepUnconfirmed(const QString &id, ws::NoteChanges &changes) const
{
    const auto found = m_unconfirmed.constFind(id);
    if (found == m_unconfirmed.cend())
        return;
    for (auto it = found->cbegin(); it != found->cend(); ++it) {
        switch (it.key()) {
        case TitleField:
            changes.title.reset();
            break;
        case RawField:
            changes.raw.reset();
            break;
        case CleanField:
            changes.clean.reset();
            break;
        case ModeOutputField:
            changes.modeOutput.reset();
            break;
        case FolderField:
            changes.folderId.reset();
            break;
        case SegmentsField:
            changes.segments.reset();
            break;
        }
    }
}

// For a full reload, the pending fields are copied from the local note into the loaded one. A note
// that is not listed locally stays as loaded.
void Workspace::keepUnconfirmed(ws::Note &loaded) const
{
    const auto found = m_unconfirmed.constFind(loaded.id);
    if (found == m_unconfirmed.cend())
        return;
    const std::optional<ws::Note> local = m_notes.find(loaded.id);
    if (!local)
        return;
    for (auto it = found->cbegin(); it != found->cend(); ++it) {
        switch (it.key()) {
        case TitleField:
            loaded.title = local->title;
            break;
        case RawField:
            loaded.raw = local->raw;
            break;
        case CleanField:
            loaded.clean = local->clean;
            break;
        case ModeOutputField:
            loaded.modeOutput = local->modeOutput;
            break;
        case FolderField:
            loaded.folderId = local->folderId;
            break;
        case SegmentsField:
            loaded.segments = local->segments;
            break;
        }
    }
}

// The local change comes first, then the PATCH. The PATCH marks the title unconfirmed, so a fetch
// racing it keeps the new title.
void Workspace::renameNote(const QString &id, const QString &title)
{
    ws::NoteChanges changes;
    changes.title = title;
    updateNote(id, changes);
    NotePatch patch;
    patch.title = title;
    patchNote(id, patch);
}

void Workspace::moveNote(const QString &id, const QString &folderId)
{
    // An empty folderId means unfiled and becomes an empty optional, which clears the folder both
    // locally and on the service.
    const std::optional<QString> folder = folderId.isEmpty() ? std::nullopt : std::optional<QString>(folderId);
    ws::NoteChanges changes;
    changes.folderId = folder;
    updateNote(id, changes);
    NotePatch patch;
    patch.folderId = folder;
    patchNote(id, patch);
}

// Only local: clears folderId on the notes filed in this folder and returns true only for the
// notes it changed. Nothing is patched here.
void Workspace::unfileNotes(const QString &folderId)
{
    m_notes.updateEach([&folderId](ws::Note &note) {
        if (note.folderId != folderId)
            return false;
        note.folderId.reset();
        return true;
    });
}

// Immediate deletion with no undo. The note and its pending fields go, both signals fire, and only
// a note with a service identifier is deleted there.
void Workspace::deleteNote(const QString &noteId)
{
    // A copy: callers may pass a reference to state that the deselection following
    // noteDeleted clears.
    const QString id = noteId;
    m_notes.remove(id);
    m_unconfirmed.remove(id);
    emit noteDeleted(id);
    emit noteDeletedForGood(id);
    if (!isTempId(id))
        m_service->deleteNote(id, this);
}

// Keeps the note and its neighbours' ids so that undo can put it back. The service delete waits
// until UndoDeleteMs passes, another undoable deletion starts, or the app quits.
void Workspace::deleteNoteWithUndo(const QString &noteId)
{
    const QString id = noteId;
    const int row = m_notes.indexOf(id);
    if (row < 0)
        return;
    // Only one deletion can be undone: the one before goes for good.
    sendPendingDelete();

    const QList<ws::Note> &items = m_notes.items();
    PendingDelete pending;
    pending.note = items.at(row);
    pending.row = row;
    // Neighbours are stored by id, not by row, because rows shift as notes are added or removed
    // meanwhile.
    if (row > 0)
        pending.before = items.at(row - 1).id;
    if (row + 1 < items.size())
        pending.after = items.at(row + 1).id;
    m_pendingDelete = std::move(pending);

    m_notes.remove(id);
    emit noteDeleted(id);
    // The timer is created on first use and reused for later deletions.
    if (!m_undoTimer)
        m_undoTimer = m_timers.createTimer();
    m_undoTimer->start(UndoDeleteMs, false, [this] {
        sendPendingDelete();
    });
    m_notice.showWithAction(DeletedNotice, u"Undo"_s, [this] {
        undoDelete();
    });
}

void Workspace::undoDelete()
{
    if (!m_pendingDelete)
        return;
    // The pending delete is cleared before anything else, so a second undo does nothing.
    PendingDelete pending = std::move(*m_pendingDelete);
    m_pendingDelete.reset();
    m_undoTimer->stop();
    m_notice.dismiss();
    const QString id = pending.note.id;
    if (m_notes.indexOf(id) >= 0)
        return; // back already (a fetch of the same note found it)
    // Between the same neighbours when they are still listed: notes recorded meanwhile
    // stay above it.
    int row = pending.row;
    // The note goes after its previous neighbour if that is still listed, otherwise before its
    // next one, otherwise back at its old row. For example, a note deleted at row 2 between A and
    // B: if one note is recorded at the top meanwhile, A moves to row 2, so the note returns at
    // row 3.
    if (const int before = pending.before.isEmpty() ? -1 : m_notes.indexOf(pending.before); before >= 0)
        row = before + 1;
    else if (const int after = pending.after.isEmpty() ? -1 : m_notes.indexOf(pending.after); after >= 0)
        row = after;
    m_notes.insert(row, std::move(pending.note));
    emit noteRestored(id);
}

// Commits the undoable deletion. It stops the timer, closes the notice only while it still shows
// this undo offer, forgets pending fields, and deletes on the service unless the id is temporary.
void Workspace::sendPendingDelete()
{
    if (!m_pendingDelete)
        return;
    const QString id = m_pendingDelete->note.id;
    m_pendingDelete.reset();
    if (m_undoTimer)
        m_undoTimer->stop();
    // The offer to undo ends with it.
    if (!m_notice.actionLabel().isEmpty() && m_notice.text() == DeletedNotice)
        m_notice.dismiss();
    m_unconfirmed.remove(id);
    emit noteDeletedForGood(id);
    if (!isTempId(id))
        m_service->deleteNote(id, this);
}

// Used at quit. A temporary id needs no request. Otherwise the request is sent, and a local event
// loop waits for its answer or for QuitDeleteWaitMs, whichever comes first.
void Workspace::sendPendingDeleteBeforeQuit()
{
    if (!m_pendingDelete)
        return;
    const QString id = m_pendingDelete->note.id;
    if (isTempId(id)) {
        sendPendingDelete();
        return;
    }
    // The event loop has ended: run one of our own until the request has reached the
    // service (its answer proves it), or for a bounded time.
    m_pendingDelete.reset();
    m_undoTimer->stop();
    m_unconfirmed.remove(id);
    emit noteDeletedForGood(id);
    QEventLoop loop;
    // The shared flag covers an answer that arrives during deleteNote itself. In that case exec is
    // skipped, because a quit issued before exec does not stop a loop that is not yet running.
    auto answered = std::make_shared<bool>(false);
    // The QPointer keeps a late answer from touching the loop after this function has returned and
    // the loop is gone.
    m_service->deleteNote(id, this, [waiting = QPointer<QEventLoop>(&loop), answered](const Sent &) {
        *answered = true;
        if (waiting)
            waiting->quit();
    });
    if (*answered)
        return;
    // The timer is destroyed when the function returns, so it cannot fire later.
    const std::unique_ptr<Timer> limit = m_timers.createTimer();
    limit->start(QuitDeleteWaitMs, false, [&loop] {
        loop.quit();
    });
    loop.exec();
}
