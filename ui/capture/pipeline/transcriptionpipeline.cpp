/*
 * Moves each recording through a job: track registers it in m_jobs, attempt marks it in flight and
 * runs ensureNote, upload and storeTranscript in turn, and finish drops it and deletes its spool
 * file. A failed step ends in failed, which arms the job's own timer to call attempt again, or in
 * refuse, which parks the job until the user saves or discards its audio. Every successful reply
 * calls serviceAnswered, which restarts jobs waiting after an unreachable service. inFlight keeps
 * a job to one attempt at a time, and noteDiscarded makes the next callback end the job instead of
 * carrying on.
 */
#include "ui/capture/pipeline/transcriptionpipeline.h"

#include "ui/capture/spool/audiospool.h"
#include "ui/capture/pipeline/provisionaltitle.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/model/tempid.h"
#include "ui/common/timer.h"
#include "ui/workspace/model/workspace.h"

#include <QDebug>
#include <QPointer>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

const QString UploadFileName = u"recording.webm"_s;
const QString FailedNotice = u"Transcription failed — check your connection and try again"_s;

bool success(int status)
{
    return status >= 200 && status <= 299;
}

QString noAnswer(int status)
{
    return status == 0 ? u"no reply from the service"_s : u"the reply is not JSON (status %1)"_s.arg(status);
}

// The buffer is reserved at the total size first, so the appends do not reallocate.
QByteArray joined(const QList<QByteArray> &chunks)
{
    QByteArray audio;
    qsizetype size = 0;
    for (const QByteArray &chunk : chunks)
        size += chunk.size();
    audio.reserve(size);
    for (const QByteArray &chunk : chunks)
        audio += chunk;
    return audio;
}

} // namespace

// Both connections end in onNoteDeletedForGood; the row signal goes through onNotesRemoved, which
// passes over a deletion that can still be undone.
TranscriptionPipeline::TranscriptionPipeline(const Dependencies &deps, QObject *parent)
    : QObject(parent)
    , m_workspace(deps.workspace)
    , m_timers(deps.timers)
    , m_spool(deps.spool)
{
    // A note the user deletes takes its waiting audio with it.
    connect(m_workspace.notes(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) {
                onNotesRemoved(first, last);
            });
    // A deletion the user may still undo keeps the audio until its DELETE goes out.
    connect(&m_workspace, &Workspace::noteDeletedForGood, this, &TranscriptionPipeline::onNoteDeletedForGood);
}

TranscriptionPipeline::~TranscriptionPipeline()
{
    // The files stay on disk for the next run; only the waits end here.
    for (const JobPtr &job : m_jobs)
        job->retry->stop();
}

// A note counts as waiting only between attempts: it has failed at least once, nothing is in
// flight, and it is neither deleted nor refused.
QStringList TranscriptionPipeline::waitingNoteIds() const
{
    QStringList ids;
    for (const JobPtr &job : m_jobs) {
        if (job->failures > 0 && !job->inFlight && !job->context->noteDiscarded && !job->context->refusal)
            ids << job->context->noteId;
    }
    return ids;
}

// The reason comes from the refusal held on the context, which recoverSpooled also restores from
// the spool file.
QVariantMap TranscriptionPipeline::refusedNotes() const
{
    QVariantMap refused;
    for (const JobPtr &job : m_jobs) {
        if (job->context->refusal && !job->context->noteDiscarded)
            refused.insert(job->context->noteId, job->context->refusal->reason);
    }
    return refused;
}

// For example, 400 and 413 are final, while 401, 408, 429 and every 5xx leave the upload to be
// retried.
bool TranscriptionPipeline::refusedForGood(int status)
{
    // A timeout, a crowd and an expired session pass; the service's other client errors
    // would say the same of this audio every time.
    return status >= 400 && status <= 499 && status != 401 && status != 408 && status != 429;
}

// A blank or whitespace-only service message falls through to the status texts.
QString TranscriptionPipeline::refusalReason(int status, const QString &serviceError)
{
    if (!serviceError.trimmed().isEmpty())
        return serviceError.trimmed();
    switch (status) {
    case 400:
        return u"The service couldn’t read this recording"_s;
    case 413:
        return u"The recording is too large for the service"_s;
    case 415:
        return u"The service doesn’t accept this kind of audio"_s;
    default:
        return u"The service refused this recording (status %1)"_s.arg(status);
    }
}

void TranscriptionPipeline::setAccount(const QString &id)
{
    if (id.isEmpty() || m_account == id)
        return;
    m_account = id;
    // Recordings made before the profile answered were made under this account's token.
    for (const JobPtr &job : m_jobs)
        job->context->bindAccount(id);
    // The flag is cleared as it is read, so a recovery that recoverSpooled deferred runs once, now
    // that m_account is set.
    if (std::exchange(m_recoveryWanted, false))
        recoverSpooled();
}

// bindAccount leaves a context alone while no account is known or when it already names one.
// tellUser false keeps the first failure of a recovered recording silent.
TranscriptionPipeline::JobPtr TranscriptionPipeline::track(const std::shared_ptr<RecordingContext> &context,
                                                           bool tellUser)
{
    auto job = std::make_shared<Job>();
    job->context = context;
    context->bindAccount(m_account);
    job->retry = m_timers.createTimer();
    job->tellUser = tellUser;
    m_jobs.push_back(job);
    return job;
}

void TranscriptionPipeline::transcribeRecording(const std::shared_ptr<RecordingContext> &context)
{
    // Written first, so a later run reads the real duration instead of falling back to the chunk
    // count.
    context->spoolRecord(spool::Record::Duration, QByteArray::number(context->durationSec));
    const JobPtr job = track(context, true);
    // The discarded note still went through track, because finish only acts on tracked jobs and is
    // what removes the spool file.
    if (context->noteDiscarded) {
        finish(job);
        return;
    }
    qsizetype size = 0;
    for (const QByteArray &chunk : std::as_const(context->chunks))
        size += chunk.size();
    // Below 1000 bytes the capture counts as empty: the user is told, and the note goes with its
    // audio.
    if (size < MinimumAudioBytes) {
        m_workspace.showNotice(u"Recording was too short — nothing captured"_s);
        discardNote(job);
        return;
    }
    attempt(job);
}

void TranscriptionPipeline::recoverSpooled()
{
    if (!m_spool)
        return;
    if (m_account.isEmpty()) {
        // Whose recordings these are decides which may be sent with this token.
        m_recoveryWanted = true;
        return;
    }
    bool refusals = false;
    // Each claimed file is reopened, so later records are appended to that same file.
    for (AudioSpool::Leftover &leftover : m_spool->claimLeftovers(m_account)) {
        const QString &path = leftover.path;
        const spool::Contents &contents = leftover.contents;
        auto reopened = m_spool->reopen(path);
        if (auto *error = std::get_if<QString>(&reopened)) {
            qWarning().noquote() << u"A recording left by an earlier run can't be read:"_s << *error;
            continue;
        }
        auto context = std::make_shared<RecordingContext>();
        context->spool = std::move(std::get<std::unique_ptr<SpoolWriter>>(reopened));
        context->noteId = contents.noteId;
        context->mimeType = contents.mimeType;
        context->chunks = contents.chunks;
        context->account = contents.account;
        context->refusal = contents.refusal;
        // A recording cut short by a crash has one chunk per second.
        context->durationSec = contents.durationSec.value_or(int(contents.chunks.size()));
        // A temporary identifier gets Creation Failed, so ensureNote asks the service for a new
        // note instead of waiting on a request from the earlier run.
        context->creation
            = isTempId(context->noteId) ? RecordingContext::Creation::Failed : RecordingContext::Creation::Done;
        qInfo().noquote() << u"Finishing a recording left by an earlier run:"_s << path;
        // An unbound file (from before recordings named their account) is adopted here.
        const JobPtr job = track(context, false);
        // Too little audio: the note and the file go, as in transcribeRecording but without a
        // notice.
        if (joined(context->chunks).size() < MinimumAudioBytes) {
            discardNote(job);
            continue;
        }
        // A service note with no row in the list gets a placeholder row, so the transcript has a
        // note to update.
        if (!isTempId(context->noteId) && !m_workspace.notes()->find(context->noteId)) {
            ws::Note note;
            note.id = context->noteId;
            note.date = u"Just now"_s;
            m_workspace.notes()->prepend(note);
        }
        // The job stays tracked, audio included, only so saveRecording or discardRecording can
        // reach it.
        if (context->refusal) {
            refusals = true;
            continue; // refused for good: it waits for the user
        }
        attempt(job);
    }
    if (refusals)
        emit refusedNotesChanged();
}

// Returns true for a matching job even when it is already in flight; that attempt is left to run.
// Setting tellUser makes the next failure show a notice again.
bool TranscriptionPipeline::retryTranscription(const QString &noteId)
{
    for (const JobPtr &job : m_jobs) {
        if (job->context->noteId != noteId || job->context->noteDiscarded || job->context->refusal)
            continue;
        if (job->inFlight)
            return true;
        job->tellUser = true;
        attempt(job);
        return true;
    }
    return false;
}

TranscriptionPipeline::JobPtr TranscriptionPipeline::refusedJob(const QString &noteId) const
{
    for (const JobPtr &job : m_jobs) {
        if (job->context->noteId == noteId && job->context->refusal && !job->context->noteDiscarded)
            return job;
    }
    return nullptr;
}

std::optional<QString> TranscriptionPipeline::saveRecording(const QString &noteId, const QString &path) const
{
    const JobPtr job = refusedJob(noteId);
    if (!job)
        return u"no refused recording belongs to this note"_s;
    // QSaveFile replaces path only on commit, so a failed write leaves any existing file as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    file.write(joined(job->context->chunks));
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

bool TranscriptionPipeline::discardRecording(const QString &noteId)
{
    const JobPtr job = refusedJob(noteId);
    if (!job)
        return false;
    discardNote(job);
    return true;
}

// A job that already holds a transcript skips to storing it, so a failed store is retried without
// a second upload.
void TranscriptionPipeline::attempt(const JobPtr &job)
{
    if (job->inFlight || job->context->refusal)
        return;
    job->inFlight = true;
    job->retry->stop();
    emit waitingNoteIdsChanged();
    if (job->context->transcript) {
        storeTranscript(job);
        return;
    }
    ensureNote(job, [this, job] {
        upload(job);
    });
}

void TranscriptionPipeline::ensureNote(const JobPtr &job, std::function<void()> then)
{
    RecordingContext &context = *job->context;
    if (context.noteDiscarded) {
        finish(job);
        return;
    }
    if (!isTempId(context.noteId)) {
        then();
        return;
    }
    // The callback is queued on the context and re-enters ensureNote when settleCreation runs; the
    // QPointer drops it if the pipeline is gone by then.
    if (context.creation == RecordingContext::Creation::Pending) {
        // The request sent at the start is still out: its answer decides.
        QPointer<TranscriptionPipeline> self(this);
        context.onCreationSettled.append([self, job, then = std::move(then)]() mutable {
            if (self)
                self->ensureNote(job, std::move(then));
        });
        return;
    }
    // A failed reply, or one with an empty identifier, counts as a failed attempt and is retried
    // on the job's timer.
    m_workspace.service().createNote(this, [this, job, then = std::move(then)](const Fetched<NoteRecord> &reply) {
        if (!reply.ok() || reply.data->id.isEmpty()) {
            failed(job, reply.status, u"the note could not be created (%1)"_s.arg(noAnswer(reply.status)));
            return;
        }
        serviceAnswered();
        job->context->adoptServiceId(m_workspace, reply.data->id);
        // Deleted while the request was out: the note just created is deleted as well, so none is
        // left behind.
        if (job->context->noteDiscarded) {
            m_workspace.service().deleteNote(reply.data->id, this);
            finish(job);
            return;
        }
        emit waitingNoteIdsChanged();
        then();
    });
}

// Each upload sets transcribing on, and its reply turns it off first, whatever the outcome.
void TranscriptionPipeline::upload(const JobPtr &job)
{
    setTranscribing(true);
    const std::shared_ptr<RecordingContext> context = job->context;
    m_workspace.service().transcribe(
        joined(context->chunks), UploadFileName, context->mimeType.toUtf8(), this,
        [this, job, context](const Transcription &reply) {
            setTranscribing(false);
            if (context->noteDiscarded) {
                finish(job);
                return;
            }
            // Whatever its body: a proxy's "too large" page is as final as the service's word.
            if (refusedForGood(reply.status)) {
                // Only an answered reply carries an error text; otherwise refusalReason falls back
                // to its status message.
                refuse(job, reply.status, reply.answered ? reply.error : QString());
                return;
            }
            if (!reply.answered) {
                failed(job, reply.status, noAnswer(reply.status));
                return;
            }
            if (!success(reply.status)) {
                // A service that failed to transcribe has not heard silence.
                failed(
                    job, reply.status,
                    u"status %1%2"_s.arg(reply.status).arg(reply.error.isEmpty() ? QString() : u": "_s + reply.error));
                return;
            }
            serviceAnswered();
            // An empty transcript from a successful reply counts as silence, so the note is
            // deleted rather than kept empty.
            if (reply.transcript.isEmpty()) {
                m_workspace.showNotice(u"No speech detected in the recording"_s);
                discardNote(job);
                return;
            }
            context->transcript = reply.transcript;
            context->segments = reply.segments.value_or(QList<TranscriptSegment>());
            applyTranscript(job);
            storeTranscript(job);
        });
}

// The note is updated locally at once; cleaning and the active mode then run side by side, each
// patching the note when its reply arrives.
void TranscriptionPipeline::applyTranscript(const JobPtr &job)
{
    const RecordingContext &context = *job->context;
    const QString noteId = context.noteId;
    const QString &transcript = *context.transcript;
    ws::NoteChanges changes;
    changes.raw = transcript;
    changes.title = provisionalTitle(transcript);
    changes.segments = std::optional(context.segments);
    m_workspace.updateNote(noteId, changes);

    cleanTranscript(noteId, transcript);
    applyActiveMode(noteId, transcript);
    m_workspace.refreshStatsLater();
    // The enrichment waits for the stored transcript (storeTranscript): asked before it, the
    // service has nothing to extract todos from and defers them.
}

// Segments go into the patch only when there are some.
void TranscriptionPipeline::storeTranscript(const JobPtr &job)
{
    const std::shared_ptr<RecordingContext> context = job->context;
    NotePatch patch;
    patch.raw = *context->transcript;
    patch.title = provisionalTitle(*context->transcript);
    patch.durationSec = context->durationSec;
    if (!context->segments.isEmpty())
        patch.segments = context->segments;
    const QString noteId = context->noteId;
    m_workspace.patchNote(noteId, patch, this, [this, job, noteId](const Sent &sent) {
        if (sent.ok() || sent.status == 404) {
            // Stored, or the note was deleted elsewhere: either way the audio has served.
            serviceAnswered();
            finish(job);
            // Only a real store leads to transcriptStored and enrichment; after a 404 there is no
            // note to enrich.
            if (sent.ok()) {
                emit transcriptStored(noteId);
                enrich(noteId);
            }
            return;
        }
        // The transcript stays on the context, so the retry only repeats this patch.
        failed(job, sent.status, u"the transcript could not be stored (status %1)"_s.arg(sent.status));
    });
}

void TranscriptionPipeline::failed(const JobPtr &job, int status, const QString &reason)
{
    if (job->context->noteDiscarded) {
        finish(job);
        return;
    }
    job->inFlight = false;
    ++job->failures;
    // Only status 0 counts as unreachable; any other failing status, from a note, upload or patch
    // request, gets the longer backoff. For example, a third Refused failure waits 5000 << 2 =
    // 20000 ms, a third Unreachable one 1000 << 2 = 4000 ms, its cap.
    job->lastFailure = status == 0 ? AttemptFailure::Unreachable : AttemptFailure::Refused;
    qWarning().noquote() << u"Transcription failed:"_s << reason;
    // Cleared as it is read, so only the first failure after a start or a manual retry shows the
    // notice.
    if (std::exchange(job->tellUser, false))
        m_workspace.showNotice(FailedNotice);
    // The job owns its timer: the callback must not own the job back, or a pipeline that goes
    // away with a retry pending would leave both behind.
    job->retry->start(retryDelayMs(job->lastFailure, job->failures), false, [this, weak = std::weak_ptr<Job>(job)] {
        if (const JobPtr pending = weak.lock())
            attempt(pending);
    });
    emit waitingNoteIdsChanged();
}

// With refusal set, attempt returns early from now on, and no timer is left running.
void TranscriptionPipeline::refuse(const JobPtr &job, int status, const QString &serviceError)
{
    job->inFlight = false;
    job->retry->stop();
    const spool::Refusal refusal{status, refusalReason(status, serviceError)};
    qWarning().noquote() << u"Transcription failed:"_s
                         << u"refused for good (status %1): %2"_s.arg(status).arg(refusal.reason);
    // Set before the spool record, so the refusal holds in memory even when the write fails and
    // the file is dropped.
    job->context->refusal = refusal;
    // Kept with the audio, so that the next run does not send it again either.
    job->context->spoolRecord(spool::Record::Refusal, spool::encodeRefusal(refusal));
    emit waitingNoteIdsChanged();
    emit refusedNotesChanged();
}

void TranscriptionPipeline::serviceAnswered()
{
    // The service is reachable again: whatever waited for it goes now, not at its next turn.
    const std::vector<JobPtr> jobs = m_jobs;
    for (const JobPtr &job : jobs) {
        // Jobs the service answered with an error keep their backoff.
        if (!job->inFlight && job->failures > 0 && job->lastFailure == AttemptFailure::Unreachable
            && !job->context->refusal)
            attempt(job);
    }
}

// A job no longer tracked is ignored, so a second finish from a late callback has no further
// effect.
void TranscriptionPipeline::finish(const JobPtr &job)
{
    const auto found = std::find(m_jobs.begin(), m_jobs.end(), job);
    if (found == m_jobs.end())
        return;
    m_jobs.erase(found);
    job->retry->stop();
    job->inFlight = false;
    // Deleting the file and clearing the chunks frees the audio, though pending callbacks may
    // still hold the context.
    job->context->removeSpool();
    job->context->chunks.clear();
    emit waitingNoteIdsChanged();
    if (job->context->refusal)
        emit refusedNotesChanged();
}

void TranscriptionPipeline::discardNote(const JobPtr &job)
{
    // Set first, so any reply still on its way for this job ends it instead of writing to the
    // deleted note.
    job->context->noteDiscarded = true;
    finish(job);
    m_workspace.deleteNote(job->context->noteId);
}

// Identifiers are read before the rows go. The bound check skips rows past the end, and the note
// held for undo waits for noteDeletedForGood.
void TranscriptionPipeline::onNotesRemoved(int first, int last)
{
    const QList<ws::Note> &notes = m_workspace.notes()->items();
    for (int row = first; row <= last && row < notes.size(); ++row) {
        const QString id = notes.at(row).id;
        if (id != m_workspace.pendingDeleteId())
            onNoteDeletedForGood(id);
    }
}

void TranscriptionPipeline::onNoteDeletedForGood(const QString &id)
{
    // Copied because finish erases from m_jobs while the loop runs.
    const std::vector<JobPtr> jobs = m_jobs;
    for (const JobPtr &job : jobs) {
        if (job->context->noteId != id)
            continue;
        job->context->noteDiscarded = true;
        // An attempt in flight finishes the job when it answers.
        if (!job->inFlight)
            finish(job);
    }
}

// A failed or missing reply sets the raw transcript as the clean text, only locally, with a
// notice; just an unanswered request is logged.
void TranscriptionPipeline::cleanTranscript(const QString &noteId, const QString &transcript)
{
    m_workspace.service().cleanTranscript(transcript, this, [this, noteId, transcript](const Processed &reply) {
        if (reply.answered && reply.ok()) {
            ws::NoteChanges changes;
            changes.clean = reply.result;
            m_workspace.updateNote(noteId, changes);
            NotePatch patch;
            patch.clean = reply.result;
            m_workspace.patchNote(noteId, patch, this);
            return;
        }
        if (!reply.answered)
            qWarning().noquote() << u"Clean processing failed:"_s << noAnswer(reply.status);
        ws::NoteChanges changes;
        changes.clean = transcript;
        m_workspace.updateNote(noteId, changes);
        m_workspace.showNotice(u"Cleanup failed — showing raw transcript"_s);
    });
}

void TranscriptionPipeline::applyActiveMode(const QString &noteId, const QString &transcript)
{
    const auto mode = m_workspace.modes()->find(m_workspace.activeModeId());
    // Nothing is sent without an active mode that has a prompt, and a failed reply is dropped
    // silently.
    if (m_workspace.activeModeId().isEmpty() || !mode || mode->prompt.isEmpty())
        return;
    // The name is taken now and stored with the output, whatever mode is active when the reply
    // comes.
    const QString modeName = mode->name;
    m_workspace.service().applyMode(transcript, mode->prompt, this, [this, noteId, modeName](const Processed &reply) {
        if (!reply.answered || !reply.ok())
            return;
        ws::NoteChanges changes;
        changes.modeOutput = reply.result;
        m_workspace.updateNote(noteId, changes);
        NotePatch patch;
        patch.modeOutput = reply.result;
        patch.activeMode = modeName;
        m_workspace.patchNote(noteId, patch, this);
    });
}

void TranscriptionPipeline::enrich(const QString &noteId)
{
    m_workspace.service().enrichNote(noteId, this, [this](const Fetched<Enrichment> &reply) {
        if (!reply.ok() || reply.data->todoCount <= 0)
            return;
        m_workspace.service().listTodos(this, [this](const Fetched<QList<Todo>> &todos) {
            if (todos.ok())
                m_workspace.todos()->replaceAll(*todos.data);
        });
    });
}

void TranscriptionPipeline::setTranscribing(bool on)
{
    if (m_transcribing == on)
        return;
    m_transcribing = on;
    emit transcribingChanged();
}
