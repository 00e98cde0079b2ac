#pragma once

#include "ui/capture/audio/audiosource.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <vector>

class QAudioSource;
class QIODevice;

// An input through Qt Multimedia (the system default unless a device is given), as 48 kHz
// PCM where the device allows (float or 16-bit, mono or stereo), converted to float for the
// rest of the chain.
class QtAudioSource final : public AudioSource
{
public:
    QtAudioSource();
    explicit QtAudioSource(const QAudioDevice &device);
    ~QtAudioSource() override;

    [[nodiscard]] std::optional<QString> open(AudioFramesHandler onFrames) override;
    void close() override;
    [[nodiscard]] AudioFormatInfo format() const override;
    [[nodiscard]] QString deviceName() const override;
    [[nodiscard]] bool deviceMissing() const override { return m_device.isNull(); }

private:
    void readAvailable();

    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<QAudioSource> m_source;
    QPointer<QIODevice> m_io;
    AudioFramesHandler m_onFrames;
    QByteArray m_partial;
    std::vector<float> m_converted;
    QTimer m_poll;
};

class QtAudioSourceFactory final : public AudioSourceFactory
{
public:
    [[nodiscard]] std::unique_ptr<AudioSource> create() override;
};
