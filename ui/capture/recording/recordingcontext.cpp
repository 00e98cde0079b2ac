/*
 * Keeps a recording's spool file in step with its context. Each fact learned is appended as a
 * record, and a failed write drops the file, leaving the recording in memory only.
 */
#include "ui/capture/recording/recordingcontext.h"

#include "ui/workspace/model/workspace.h"

#include <QDebug>

using namespace Qt::StringLiterals;

void RecordingContext::spoolRecord(spool::Record type, QByteArrayView payload)
{
    if (!spool)
        return;
    if (auto error = spool->append(type, payload)) {
        qWarning().noquote() << u"The recording is kept in memory only:"_s << *error;
        removeSpool();
    }
}

void RecordingContext::removeSpool()
{
    if (!spool)
        return;
    spool->remove();
    spool.reset();
}

void RecordingContext::bindAccount(const QString &id)
{
    // An account, once set, is never replaced, so a recording stays with the account it was first
    // bound to.
    if (id.isEmpty() || !account.isEmpty())
        return;
    account = id;
    spoolRecord(spool::Record::Account, id.toUtf8());
}

void RecordingContext::adoptServiceId(Workspace &workspace, const QString &id)
{
    const QString tempId = std::exchange(noteId, id);
    creation = Creation::Done;
    spoolRecord(spool::Record::NoteId, id.toUtf8());
    if (noteDiscarded)
        return;
    // When neither the temporary row nor a row with the new identifier exists, a placeholder is
    // prepended for the transcript to land in.
    if (!workspace.notes()->update(tempId,
                                   [&id](ws::Note &note) {
                                       note.id = id;
                                   })
        && !workspace.notes()->find(id)) {
        ws::Note note;
        note.id = id;
        note.date = u"Just now"_s;
        workspace.notes()->prepend(note);
    }
    emit workspace.noteIdReplaced(tempId, id);
}

void RecordingContext::settleCreation(Creation outcome)
{
    if (creation == Creation::Pending)
        creation = outcome;
    // The list is swapped out before the callbacks run, so one that queues itself again lands in a
    // fresh list.
    const QList<std::function<void()>> waiting = std::exchange(onCreationSettled, {});
    for (const auto &resume : waiting)
        resume();
}
