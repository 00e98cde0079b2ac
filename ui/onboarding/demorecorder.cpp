/*
 * Runs onboarding's test recording as a small state machine: Idle, Recording, Transcribing,
 * optionally Cleaning, then Done. start opens a microphone that pushes samples into a
 * WebmRecorder, whose chunks collect in a shared list; stop hands the recorder over until its last
 * chunk, then joins the chunks and sends them for transcription and, when asked, cleaning. Each
 * start and reset bumps `m_attempt`, and every asynchronous step carries the attempt it began in,
 * so replies of a dropped attempt change nothing. tap turns key presses into a start on a quick
 * second press and a stop while recording.
 */
#include "ui/onboarding/demorecorder.h"

#include "ui/capture/audio/audiosource.h"
#include "ui/common/clock.h"
#include "ui/service/serviceapi.h"
#include "ui/common/timer.h"
#include "ui/capture/encoder/webmrecorder.h"

#include <QDebug>

using namespace Qt::StringLiterals;

DemoRecorder::DemoRecorder(const Dependencies &deps, QObject *parent)
    : QObject(parent)
    , m_microphones(deps.microphones)
    , m_service(deps.service)
    , m_clock(deps.clock)
    , m_timers(deps.timers)
    , m_tick(deps.timers.createTimer())
{ }

DemoRecorder::~DemoRecorder()
{
    releaseMicrophone();
}

bool DemoRecorder::requestMicrophone()
{
    std::unique_ptr<AudioSource> microphone = m_microphones.create();
    if (!microphone)
        return false;
    // Opened with a callback that drops samples, only to learn whether access is granted, then
    // closed at once.
    if (auto error = microphone->open([](const float *, qsizetype) {})) {
        qInfo().noquote() << u"Microphone unavailable:"_s << *error;
        return false;
    }
    microphone->close();
    return true;
}

void DemoRecorder::start()
{
    // A recorder still running blocks a new start.
    if (m_recorder && m_recorder->state() != WebmRecorder::State::Inactive)
        return;
    // Only Idle may start: while transcribing or after Done, start does nothing until reset.
    if (m_state != DemoState::Idle)
        return;

    auto microphone = m_microphones.create();
    auto recorder = std::make_unique<WebmRecorder>(m_timers);
    auto chunks = std::make_shared<QList<QByteArray>>();
    WebmRecorder *rawRecorder = recorder.get();
    // `opened` is true only when the factory gave a microphone and open returned no error; samples
    // go to the recorder through the raw pointer, which stays valid after the move into
    // `m_recorder`.
    const bool opened = microphone && !microphone->open([rawRecorder](const float *samples, qsizetype frames) {
        rawRecorder->push(samples, frames);
    });
    // A non-empty result from the recorder's start is a failure; any failure closes the
    // microphone, emits microphoneRefused and leaves the state unchanged.
    if (!opened || recorder->start(microphone->format(), [chunks](QByteArray chunk) {
            if (!chunk.isEmpty())
                chunks->append(std::move(chunk));
        })) {
        if (microphone)
            microphone->close();
        emit microphoneRefused();
        return;
    }

    // A new attempt, so replies still pending from an earlier one are dropped.
    ++m_attempt;
    m_microphone = std::move(microphone);
    m_recorder = std::move(recorder);
    m_chunks = std::move(chunks);
    m_stopping = false;
    m_tapCount = 0;
    setTranscript({});
    setNote({});
    setState(DemoState::Recording);
    setSeconds(0);
    m_tick->start(TickMs, true, [this] {
        setSeconds(m_seconds + 1);
    });
}

void DemoRecorder::stop(bool cleanup)
{
    // A second stop while the recorder drains is ignored.
    if (m_state != DemoState::Recording || m_stopping || !m_recorder)
        return;
    m_stopping = true;
    m_tick->stop();
    m_microphone->close();
    m_microphone.reset();

    // The recorder lives on until it has handed over its last chunk.
    WebmRecorder *recorder = m_recorder.release();
    // Parented to this object, so the recorder is deleted with it if the stop callback never
    // comes.
    recorder->setParent(this);
    const int attempt = m_attempt;
    // The chunk list moves into the callback, leaving `m_chunks` empty.
    recorder->stop([this, recorder, cleanup, attempt, chunks = std::move(m_chunks)] {
        recorder->deleteLater();
        QByteArray audio;
        for (const QByteArray &chunk : std::as_const(*chunks))
            audio.append(chunk);
        chunks->clear();
        finishRecording(audio, cleanup, attempt);
    });
}

void DemoRecorder::finishRecording(const QByteArray &audio, bool cleanup, int attempt)
{
    if (attempt != m_attempt)
        return;
    m_stopping = false;
    // Under 1000 bytes, as from an almost instant stop, nothing is sent and the demo goes back to
    // Idle.
    if (audio.size() < MinimumBytes) {
        setState(DemoState::Idle);
        return;
    }
    setState(DemoState::Transcribing);
    m_service.transcribe(audio, u"demo.webm"_s, WebmRecorder::mimeType().toUtf8(), this,
                         [this, cleanup, attempt](const Transcription &reply) {
                             if (attempt != m_attempt)
                                 return;
                             // No reply, or a body that is not JSON: nothing arrived.
                             if (!reply.answered || reply.transcript.isEmpty()) {
                                 setState(DemoState::Idle);
                                 return;
                             }
                             transcribed(reply.transcript, cleanup, attempt);
                         });
}

void DemoRecorder::transcribed(const QString &transcript, bool cleanup, int attempt)
{
    setTranscript(transcript);
    if (!cleanup) {
        setState(DemoState::Done);
        return;
    }
    setState(DemoState::Cleaning);
    m_service.cleanTranscript(transcript, this, [this, attempt, transcript](const Processed &reply) {
        if (attempt != m_attempt)
            return;
        // A failed clean leaves the note block empty; the transcript stays on show.
        if (reply.answered)
            setNote(reply.result.isEmpty() ? transcript : reply.result);
        setState(DemoState::Done);
    });
}

void DemoRecorder::tap(bool cleanupOnStop)
{
    // Taps while transcribing, cleaning or done are ignored.
    if (m_state != DemoState::Idle && m_state != DemoState::Recording)
        return;
    const qint64 now = m_clock.nowMs();
    // The gap counts from the previous press, even one that stopped a recording.
    const qint64 gap = now - m_lastPressAt;
    m_lastPressAt = now;
    if (m_state == DemoState::Recording) {
        stop(cleanupOnStop);
        m_tapCount = 0;
    } else if (gap < DoubleTapMs && m_tapCount >= 1) {
        m_tapCount = 0;
        start();
    } else {
        m_tapCount = 1;
    }
}

void DemoRecorder::reset()
{
    // The attempt is bumped first so callbacks already in flight drop their results.
    ++m_attempt;
    releaseMicrophone();
    m_tapCount = 0;
    setTranscript({});
    setNote({});
    setState(DemoState::Idle);
}

void DemoRecorder::releaseMicrophone()
{
    m_tick->stop();
    m_stopping = false;
    if (m_microphone) {
        m_microphone->close();
        m_microphone.reset();
    }
    // The recorder is dropped without waiting for its last chunk.
    m_recorder.reset();
    m_chunks.reset();
    // Only a recording falls back to Idle here; other states are left for the caller.
    if (m_state == DemoState::Recording)
        setState(DemoState::Idle);
}

void DemoRecorder::setState(DemoState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // Leaving Recording for any state zeroes the seconds shown.
    if (m_state != DemoState::Recording)
        setSeconds(0);
    emit stateChanged();
}

void DemoRecorder::setSeconds(int seconds)
{
    if (m_seconds == seconds)
        return;
    m_seconds = seconds;
    emit secondsChanged();
}

void DemoRecorder::setTranscript(const QString &transcript)
{
    if (m_transcript == transcript)
        return;
    m_transcript = transcript;
    emit transcriptChanged();
}

void DemoRecorder::setNote(const QString &note)
{
    if (m_note == note)
        return;
    m_note = note;
    emit noteChanged();
}
