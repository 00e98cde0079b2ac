#include "transcriptionpipeline.h"

#include "provisionaltitle.h"
#include "serviceapi.h"
#include "tempid.h"
#include "workspace.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace {
const QString UploadFileName = u"recording.webm"_s;
}

TranscriptionPipeline::TranscriptionPipeline(Workspace &workspace, QObject *parent)
    : QObject(parent)
    , m_workspace(workspace)
{
}

void TranscriptionPipeline::transcribeRecording(const std::shared_ptr<RecordingContext> &context)
{
    QByteArray audio;
    for (const QByteArray &chunk : std::as_const(context->chunks))
        audio += chunk;
    context->chunks.clear();

    if (audio.size() < MinimumAudioBytes) {
        m_workspace.showNotice(u"Recording was too short — nothing captured"_s);
        discardNote(context);
        return;
    }

    setTranscribing(true);
    const int durationSec = context->durationSec;
    m_workspace.service().transcribe(
        audio, UploadFileName, context->mimeType.toUtf8(), this,
        [this, context, durationSec](const Transcription &reply) {
            setTranscribing(false);
            if (!reply.answered) {
                const QString error = reply.status == 0 ? u"no reply from the service"_s
                                                        : u"the reply is not JSON (status %1)"_s.arg(reply.status);
                qWarning().noquote() << u"Transcription failed:"_s << error;
                m_workspace.showNotice(u"Transcription failed — check your connection and try again"_s);
                return;
            }
            // Whatever identifier the note has now: the service's once the creation answered.
            const QString noteId = context->noteId;
            const QString &transcript = reply.transcript;
            if (transcript.isEmpty()) {
                m_workspace.showNotice(u"No speech detected in the recording"_s);
                discardNote(context);
                return;
            }
            const QList<TranscriptSegment> segments = reply.segments.value_or(QList<TranscriptSegment>());
            const QString title = provisionalTitle(transcript);

            ws::NoteChanges changes;
            changes.raw = transcript;
            changes.title = title;
            changes.segments = std::optional(segments);
            m_workspace.updateNote(noteId, changes);

            NotePatch patch;
            patch.raw = transcript;
            patch.title = title;
            patch.durationSec = durationSec;
            if (!segments.isEmpty())
                patch.segments = segments;
            m_workspace.service().patchNote(noteId, patch, this);

            cleanTranscript(noteId, transcript);
            applyActiveMode(noteId, transcript);
            m_workspace.refreshStatsLater();
            if (!isTempId(noteId))
                enrich(noteId);
        });
}

void TranscriptionPipeline::cleanTranscript(const QString &noteId, const QString &transcript)
{
    m_workspace.service().cleanTranscript(transcript, this, [this, noteId, transcript](const Processed &reply) {
        if (reply.answered && reply.ok()) {
            ws::NoteChanges changes;
            changes.clean = reply.result;
            m_workspace.updateNote(noteId, changes);
            NotePatch patch;
            patch.clean = reply.result;
            m_workspace.service().patchNote(noteId, patch, this);
            return;
        }
        if (!reply.answered) {
            const QString error = reply.status == 0 ? u"no reply from the service"_s
                                                    : u"the reply is not JSON (status %1)"_s.arg(reply.status);
            qWarning().noquote() << u"Clean processing failed:"_s << error;
        }
        ws::NoteChanges changes;
        changes.clean = transcript;
        m_workspace.updateNote(noteId, changes);
        m_workspace.showNotice(u"Cleanup failed — showing raw transcript"_s);
    });
}

void TranscriptionPipeline::applyActiveMode(const QString &noteId, const QString &transcript)
{
    const auto mode = m_workspace.modes()->find(m_workspace.activeModeId());
    if (m_workspace.activeModeId().isEmpty() || !mode || mode->prompt.isEmpty())
        return;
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
        m_workspace.service().patchNote(noteId, patch, this);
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

void TranscriptionPipeline::discardNote(const std::shared_ptr<RecordingContext> &context)
{
    context->noteDiscarded = true;
    m_workspace.deleteNote(context->noteId);
}

void TranscriptionPipeline::setTranscribing(bool on)
{
    if (m_transcribing == on)
        return;
    m_transcribing = on;
    emit transcribingChanged();
}
