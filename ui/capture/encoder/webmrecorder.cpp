/*
 * Wraps OpusWebmEncoder so encoding runs on its own thread while state stays on the owner's
 * thread. start() makes the encoder, the thread and a plain QObject as job target, then starts the
 * slice timer; push() queues sample copies, each tick queues takeChunk(), and stop() queues
 * finish(). Jobs run in queue order, so each chunk follows the samples pushed before it, and
 * results return through invokeMethod on this to deliver() and onChunk.
 */
#include "ui/capture/encoder/webmrecorder.h"

#include "ui/capture/encoder/opuswebmencoder.h"
#include "ui/common/timer.h"

#include <QDebug>
#include <QThread>
#include <vector>

WebmRecorder::WebmRecorder(TimerFactory &timers, QObject *parent)
    : QObject(parent)
    , m_timers(timers)
    , m_slice(timers.createTimer())
{ }

// Worker jobs capture `this`: the destructor waits for the worker thread, so a running job
// always finds the recorder alive, and replies it posts back die with the recorder.
WebmRecorder::~WebmRecorder()
{
    m_slice->stop();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        delete m_worker;
        delete m_thread;
    }
}

QString WebmRecorder::mimeType()
{
    return QString::fromLatin1(OpusWebmEncoder::MimeType);
}

std::optional<QString> WebmRecorder::start(AudioFormatInfo format, std::function<void(QByteArray)> onChunk)
{
    // stop() leaves the thread running and only the destructor ends it, so m_thread stays set and
    // a second start() is refused.
    if (m_state != State::Inactive || m_thread)
        return QStringLiteral("the recorder is already in use");
    auto created = OpusWebmEncoder::create(format);
    if (auto *error = std::get_if<QString>(&created))
        return *error;
    m_encoder = std::move(std::get<std::unique_ptr<OpusWebmEncoder>>(created));
    m_onChunk = std::move(onChunk);
    // Sizes the copy in push(): frames times channels floats.
    m_channels = format.channels;

    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("zub-encoder"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    m_thread->start();

    m_state = State::Recording;
    m_slice->start(SliceMs, true, [this] {
        takeSlice();
    });
    return std::nullopt;
}

void WebmRecorder::push(const float *interleaved, qsizetype frames)
{
    if (m_state != State::Recording || frames <= 0 || m_failed)
        return;
    // The job runs later on the worker, so it gets its own copy; e.g. 480 stereo frames copy 960
    // floats.
    std::vector<float> samples(interleaved, interleaved + frames * m_channels);
    // The shared_ptr copy keeps the encoder alive in the job even after m_encoder is reset.
    QMetaObject::invokeMethod(m_worker, [encoder = m_encoder, samples = std::move(samples), frames, this] {
        if (auto error = encoder->write(samples.data(), frames)) {
            QMetaObject::invokeMethod(this, [this, error = *error] {
                // Warns only once; from then on push() drops every frame.
                if (!m_failed)
                    qWarning().noquote() << QStringLiteral("Recorder failed:") << error;
                m_failed = true;
            });
        }
    });
}

void WebmRecorder::pause()
{
    if (m_state == State::Recording)
        m_state = State::Paused;
}

void WebmRecorder::resume()
{
    if (m_state == State::Paused)
        m_state = State::Recording;
}

void WebmRecorder::takeSlice()
{
    QMetaObject::invokeMethod(m_worker, [encoder = m_encoder, this] {
        QByteArray chunk = encoder->takeChunk();
        if (chunk.isEmpty())
            return;
        QMetaObject::invokeMethod(this, [this, chunk = std::move(chunk)] {
            deliver(chunk);
        });
    });
}

void WebmRecorder::stop(std::function<void()> stopped)
{
    if (m_state == State::Inactive) {
        if (stopped)
            stopped();
        return;
    }
    m_state = State::Inactive;
    m_slice->stop();
    // Inactive first, so later pushes are dropped; finish() runs after every write already queued.
    QMetaObject::invokeMethod(m_worker, [encoder = m_encoder, this, stopped = std::move(stopped)] {
        QByteArray last = encoder->finish();
        QMetaObject::invokeMethod(this, [this, last = std::move(last), stopped] {
            deliver(last);
            m_encoder.reset();
            if (stopped)
                stopped();
        });
    });
}

void WebmRecorder::deliver(const QByteArray &chunk)
{
    if (!chunk.isEmpty() && m_onChunk)
        m_onChunk(chunk);
}
