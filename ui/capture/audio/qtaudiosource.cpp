/*
 * Wraps a Qt Multimedia QAudioSource as an AudioSource. open() picks a format and starts the
 * device, then reads from its QIODevice both on readyRead and on a 10 ms timer. Each read appends
 * to a byte buffer, converts every complete frame to normalized floats, hands them to the handler
 * and keeps any trailing partial frame. close() stops the timer, disconnects and stops the device,
 * and drops the handler and the leftover bytes. The destructor calls close(), so an open source
 * may simply be destroyed.
 */
#include "ui/capture/audio/qtaudiosource.h"

#include <QAudioSource>
#include <QDebug>
#include <QMediaDevices>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QAudioFormat chooseFormat(const QAudioDevice &device)
{
    // Asks for 48000 Hz mono and clamps into the device's range. A device limited to 8000..44100
    // Hz gets 44100, and the channel count never goes above two.
    const int rate = std::clamp(48000, device.minimumSampleRate(), device.maximumSampleRate());
    const int channels = std::clamp(1, device.minimumChannelCount(), std::min(2, device.maximumChannelCount()));
    // Float is tried before Int16. If neither fits at that rate and channel count, the device's
    // preferred format is used and open() then vets it.
    for (QAudioFormat::SampleFormat sampleFormat : {QAudioFormat::Float, QAudioFormat::Int16}) {
        QAudioFormat format;
        format.setSampleRate(rate);
        format.setChannelCount(channels);
        format.setSampleFormat(sampleFormat);
        if (device.isFormatSupported(format))
            return format;
    }
    return device.preferredFormat();
}

} // namespace

QtAudioSource::QtAudioSource()
    : m_device(QMediaDevices::defaultAudioInput())
{ }

QtAudioSource::QtAudioSource(const QAudioDevice &device)
    : m_device(device)
{ }

QtAudioSource::~QtAudioSource()
{
    close();
}

std::optional<QString> QtAudioSource::open(AudioFramesHandler onFrames)
{
    if (m_device.isNull())
        return u"no audio input device"_s;
    m_format = chooseFormat(m_device);
    if (m_format.sampleFormat() != QAudioFormat::Float && m_format.sampleFormat() != QAudioFormat::Int16
        && m_format.sampleFormat() != QAudioFormat::Int32) {
        return u"the input offers no usable sample format"_s;
    }
    qInfo().noquote() << u"Microphone:"_s << m_device.description();

    m_onFrames = std::move(onFrames);
    m_source = std::make_unique<QAudioSource>(m_device, m_format);
    // Small periods keep the meter and the first captured frame close to real time.
    m_source->setBufferSize(m_format.bytesForDuration(20000));
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        // The reason is built before close(), because close() destroys m_source and its error with
        // it.
        const QString reason = u"the input could not be opened (error %1)"_s.arg(int(m_source->error()));
        close();
        return reason;
    }
    QObject::connect(m_io, &QIODevice::readyRead, m_io, [this] {
        readAvailable();
    });
    // The sound server's data can be read before the device announces it; a short poll
    // keeps the first frames (and the meter) close to real time.
    m_poll.setInterval(10);
    QObject::connect(&m_poll, &QTimer::timeout, m_io, [this] {
        readAvailable();
    });
    m_poll.start();
    return std::nullopt;
}

void QtAudioSource::close()
{
    m_poll.stop();
    if (m_source) {
        if (m_io)
            QObject::disconnect(m_io, nullptr, nullptr, nullptr);
        m_source->stop();
        m_source.reset();
    }
    m_io = nullptr;
    m_onFrames = nullptr;
    // Leftover bytes belong to this opening's format, so they must never be joined to data from a
    // later open().
    m_partial.clear();
}

AudioFormatInfo QtAudioSource::format() const
{
    return {m_format.sampleRate(), m_format.channelCount()};
}

QString QtAudioSource::deviceName() const
{
    return m_device.description();
}

void QtAudioSource::readAvailable()
{
    // m_io is a QPointer, so it reads as null once the device object is gone, and a late timer
    // tick then does nothing.
    if (!m_io || !m_onFrames)
        return;
    const int frameBytes = m_format.bytesPerFrame();
    // bytesPerFrame is zero for an invalid format, and this return keeps the division below from
    // dividing by it.
    if (frameBytes <= 0)
        return;
    // A read may end inside a frame: the rest waits for the next one.
    m_partial += m_io->readAll();
    // For example, 10 bytes of stereo Int16 (4 bytes per frame) give 2 frames: 4 samples are
    // converted and 2 bytes wait for the next read.
    const qsizetype frames = m_partial.size() / frameBytes;
    if (frames == 0)
        return;
    const qsizetype samples = frames * m_format.channelCount();
    m_converted.resize(size_t(samples));
    // Samples are walked in stored order, so the output stays interleaved like the input, one
    // float per channel per frame.
    for (qsizetype i = 0; i < samples; ++i)
        m_converted[size_t(i)] = m_format.normalizedSampleValue(m_partial.constData() + i * m_format.bytesPerSample());
    m_partial.remove(0, frames * frameBytes);
    // m_converted is reused on every read, so anything the handler wants to keep past this call
    // must be copied.
    m_onFrames(m_converted.data(), frames);
}

std::unique_ptr<AudioSource> QtAudioSourceFactory::create()
{
    // Always the system default input as it is when create() runs, with no stored choice
    // consulted.
    return std::make_unique<QtAudioSource>();
}
