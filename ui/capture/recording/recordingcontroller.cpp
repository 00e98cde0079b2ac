/*
 * Runs one recording at a time: a start lists and selects a temporary note, asks the service to
 * create it, opens the microphone and recorder, then opens a spool file. Microphone frames feed
 * two things. The level meter is polled by a timer into the level and the bars, and the recorder's
 * chunks go to the shared RecordingContext in memory and on disk. A second timer counts seconds
 * unless paused. Stopping detaches the context and hands it to onStopped after the recorder's last
 * chunk; a failed start discards the note instead.
 */
#include "ui/capture/recording/recordingcontroller.h"

#include "ui/capture/audio/audiosource.h"
#include "ui/capture/spool/audiospool.h"
#include "ui/common/clock.h"
#include "ui/service/serviceapi.h"
#include "ui/workspace/model/tempid.h"
#include "ui/common/timer.h"
#include "ui/capture/meter/voicemeter.h"
#include "ui/capture/encoder/webmrecorder.h"
#include "ui/workspace/frame/navigation.h"
#include "ui/workspace/model/workspace.h"

#include <QDebug>

using namespace Qt::StringLiterals;

RecordingController::RecordingController(const Dependencies &deps,
                                         std::function<void(std::shared_ptr<RecordingContext>)> onStopped,
                                         QObject *parent)
    : QObject(parent)
    , m_workspace(deps.workspace)
    , m_navigation(deps.navigation)
    , m_microphones(deps.microphones)
    , m_clock(deps.clock)
    , m_timers(deps.timers)
    , m_spool(deps.spool)
    , m_onStopped(std::move(onStopped))
    , m_tick(deps.timers.createTimer())
    , m_meterPoll(deps.timers.createTimer())
{
    m_bars = LevelBars::compute(0, false, m_clock.nowMs());
}

RecordingController::~RecordingController()
{
    m_tick->stop();
    m_meterPoll->stop();
    if (m_microphone)
        m_microphone->close();
}

QString RecordingController::formatTimer(int seconds)
{
    // Seconds are padded to two digits, minutes are not: 75 gives "1:15", 600 gives "10:00".
    return u"%1:%2"_s.arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QVariantList RecordingController::barHeights() const
{
    QVariantList heights;
    heights.reserve(m_bars.heights.size());
    for (qreal h : m_bars.heights)
        heights.append(h);
    return heights;
}

// A second call while recording does nothing. The creation request goes out before the microphone
// opens, and the spool file is made only after openMedia has set the mime type that its first
// records name.
void RecordingController::startRecording()
{
    if (m_recording)
        return;

    // The service's identifier later replaces this one through adoptServiceId.
    const QString tempId = makeTempId(m_clock.nowMs());
    ws::Note note;
    note.id = tempId;
    note.date = u"Just now"_s;
    m_workspace.notes()->prepend(note);

    m_navigation.select(tempId);
    m_context = std::make_shared<RecordingContext>();
    m_context->noteId = tempId;
    m_navigation.setNoteTab(NoteTab::Clean);
    setRecording(true);
    m_navigation.setNoteDetailOpen(false);
    setElapsed(0);
    // Adds one second per tick; pausing stops it and resuming restarts it from the current count.
    m_tick->start(TickMs, true, [this] {
        setElapsed(m_elapsed + 1);
    });

    createNote();

    // The microphone opens now, while the creation request is in flight: the first words
    // must not wait for the service.
    if (!openMedia()) {
        microphoneFailed();
        return;
    }
    startSpool();
}

// Undoes a failed start: media, tick and context are dropped and the controller returns to idle.
// The creation callback still holds the context and deletes the note on the service if the
// creation succeeds.
void RecordingController::microphoneFailed()
{
    qWarning().noquote() << u"Mic access denied"_s;
    // Read before releaseMedia resets the microphone; a null source means the factory gave none.
    const bool noDevice = !m_microphone || m_microphone->deviceMissing();
    releaseMedia();
    m_tick->stop();
    const std::shared_ptr<RecordingContext> context = std::exchange(m_context, nullptr);
    setRecording(false);
    setPaused(false);
    setElapsed(0);
    m_navigation.setNoteDetailOpen(false);
    // Nothing can be recorded: the empty note goes (on the service too, once its creation
    // answers), and the user learns what to check.
    context->noteDiscarded = true;
    m_workspace.deleteNote(context->noteId);
    m_workspace.showNotice(noDevice ? u"No microphone found — connect one and try again"_s
                                    : u"Couldn’t open the microphone — check that it’s connected and not in use"_s);
}

// On a spool error the recording continues with its chunks in memory only.
void RecordingController::startSpool()
{
    if (!m_spool)
        return;
    m_context->account = m_account;
    auto created = m_spool->create(m_context->noteId, m_context->mimeType, m_account);
    if (auto *error = std::get_if<QString>(&created)) {
        qWarning().noquote() << u"The recording is kept in memory only:"_s << *error;
        return;
    }
    m_context->spool = std::move(std::get<std::unique_ptr<SpoolWriter>>(created));
    // The creation may have answered while the file was made.
    if (m_context->creation == RecordingContext::Creation::Done)
        m_context->spoolRecord(spool::Record::NoteId, m_context->noteId.toUtf8());
}

// Captures the context and workspace, not this, so the answer is still handled after the
// controller has let go of the context.
void RecordingController::createNote()
{
    const std::shared_ptr<RecordingContext> context = m_context;
    Workspace *workspace = &m_workspace;
    // Guarded by the workspace, not by this controller: a recording handed to its pipeline
    // still needs the answer.
    m_workspace.service().createNote(workspace, [context, workspace](const Fetched<NoteRecord> &reply) {
        // An empty id counts as failure too.
        if (!reply.ok() || reply.data->id.isEmpty()) {
            // The note keeps its temporary identifier; the pipeline creates it later.
            context->settleCreation(RecordingContext::Creation::Failed);
            return;
        }
        const QString id = reply.data->id;
        context->adoptServiceId(*workspace, id);
        if (context->noteDiscarded) {
            // Nothing was captured and the note is already gone here: don't leave an empty
            // note on the service.
            workspace->service().deleteNote(id, workspace);
        }
        context->settleCreation(RecordingContext::Creation::Done);
    });
}

// Returns false if no source exists, if it fails to open, or if the recorder fails to start;
// microphoneFailed then releases whatever was already built.
bool RecordingController::openMedia()
{
    m_microphone = m_microphones.create();
    if (!m_microphone)
        return false;
    // Reset for each recording so that firstFrameCaptured fires once per recording.
    m_sawFrame = false;
    if (auto error = m_microphone->open([this](const float *samples, qsizetype frames) {
            onFrames(samples, frames);
        })) {
        qInfo().noquote() << u"Microphone unavailable:"_s << *error;
        return false;
    }
    const AudioFormatInfo format = m_microphone->format();
    m_channels = format.channels;

    m_meter = std::make_unique<VoiceMeter>();
    m_meterPoll->start(MeterIntervalMs, true, [this] {
        pollMeter();
    });

    m_recorder = std::make_unique<WebmRecorder>(m_timers);
    // Chunks are bound to this recording's context, so those arriving after stop still land in it;
    // each goes to the spool first, then to memory.
    const std::shared_ptr<RecordingContext> context = m_context;
    context->mimeType = WebmRecorder::mimeType();
    context->chunks.clear();
    if (auto error = m_recorder->start(format, [context](QByteArray chunk) {
            if (chunk.isEmpty())
                return;
            context->spoolRecord(spool::Record::Audio, chunk);
            context->chunks.append(std::move(chunk));
        })) {
        qInfo().noquote() << u"Recorder unavailable:"_s << *error;
        return false;
    }
    return true;
}

void RecordingController::onFrames(const float *interleaved, qsizetype frames)
{
    if (!m_sawFrame) {
        m_sawFrame = true;
        emit firstFrameCaptured();
    }
    if (m_meter)
        m_meter->push(interleaved, frames, m_channels);
    if (m_recorder)
        m_recorder->push(interleaved, frames);
}

void RecordingController::pollMeter()
{
    if (m_meter)
        setLevel(m_meter->check());
}

void RecordingController::releaseMedia()
{
    m_meterPoll->stop();
    if (m_meter) {
        m_meter->disconnect();
        m_meter.reset();
    }
    if (m_microphone) {
        m_microphone->close();
        m_microphone.reset();
    }
    m_recorder.reset();
}

// The microphone stays open and the meter poll keeps running; only the recorder and the tick
// pause.
void RecordingController::pauseRecording()
{
    if (!m_recording || m_paused)
        return;
    if (m_recorder)
        m_recorder->pause();
    setPaused(true);
    m_tick->stop();
    setLevel(0);
}

void RecordingController::resumeRecording()
{
    if (!m_recording || !m_paused)
        return;
    if (m_recorder)
        m_recorder->resume();
    setPaused(false);
    m_tick->start(TickMs, true, [this] {
        setElapsed(m_elapsed + 1);
    });
}

// Unlike releaseMedia, this keeps an active recorder alive to finish encoding, while the meter,
// microphone and tick go at once.
void RecordingController::stopRecording()
{
    if (!m_recording)
        return;
    m_meterPoll->stop();
    if (m_meter) {
        m_meter->disconnect();
        m_meter.reset();
    }
    // The microphone is released before the recorder has finished its last chunk.
    if (m_microphone) {
        m_microphone->close();
        m_microphone.reset();
    }
    m_tick->stop();
    // The controller forgets the context at once, so a new recording can start while this one's
    // last chunk is pending.
    const std::shared_ptr<RecordingContext> context = std::exchange(m_context, nullptr);
    // Whole ticked seconds, with paused time excluded.
    context->durationSec = m_elapsed;

    if (m_recorder && m_recorder->state() != WebmRecorder::State::Inactive) {
        // The recorder lives on until it has handed over its last chunk.
        WebmRecorder *recorder = m_recorder.release();
        // Owned by the controller until its stop callback schedules deleteLater.
        recorder->setParent(this);
        recorder->stop([this, recorder, context] {
            recorder->deleteLater();
            if (m_onStopped)
                m_onStopped(context);
        });
    }
    // Does nothing after release; otherwise it drops an inactive recorder.
    m_recorder.reset();
    setRecording(false);
    setPaused(false);
    setElapsed(0);
    setLevel(0);
    m_navigation.setNoteDetailOpen(true);
}

void RecordingController::setRecording(bool on)
{
    if (m_recording == on)
        return;
    m_recording = on;
    emit recordingChanged();
}

// Also emits levelChanged, since the bars and their opacity depend on the paused flag.
void RecordingController::setPaused(bool on)
{
    if (m_paused == on)
        return;
    m_paused = on;
    m_bars = LevelBars::compute(m_level, m_paused, m_clock.nowMs());
    emit pausedChanged();
    emit levelChanged();
}

void RecordingController::setElapsed(int seconds)
{
    if (m_elapsed == seconds)
        return;
    m_elapsed = seconds;
    emit elapsedSecondsChanged();
}

void RecordingController::setLevel(double level)
{
    // The bars ripple with the clock, so they are recomputed at every reading.
    m_level = level;
    m_bars = LevelBars::compute(m_level, m_paused, m_clock.nowMs());
    emit levelChanged();
}
