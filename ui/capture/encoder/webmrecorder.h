#pragma once

#include "ui/capture/audio/audiosource.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QThread;
class Timer;
class TimerFactory;
class OpusWebmEncoder;

// Records the microphone's frames as "audio/webm;codecs=opus", encoding on a worker thread
// and handing a chunk to the caller's thread every second (and a last one at the stop).
// Frames pushed while paused are dropped, so the paused span is absent from the file.
class WebmRecorder : public QObject
{
    Q_OBJECT
public:
    static constexpr int SliceMs = 1000;
    enum class State { Inactive, Recording, Paused };

    WebmRecorder(TimerFactory &timers, QObject *parent = nullptr);
    ~WebmRecorder() override;

    [[nodiscard]] static QString mimeType();

    // Starts the encoder for frames of this format; an error message when it can't.
    [[nodiscard]] std::optional<QString> start(AudioFormatInfo format, std::function<void(QByteArray)> onChunk);
    void push(const float *interleaved, qsizetype frames);
    void pause();
    void resume();
    // Encodes what was pushed, delivers the last chunk, then calls `stopped`.
    void stop(std::function<void()> stopped);

    [[nodiscard]] State state() const { return m_state; }

private:
    void takeSlice();
    void deliver(const QByteArray &chunk);

    TimerFactory &m_timers;
    std::unique_ptr<Timer> m_slice;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr; // lives on m_thread
    std::shared_ptr<OpusWebmEncoder> m_encoder;
    std::function<void(QByteArray)> m_onChunk;
    int m_channels = 1;
    State m_state = State::Inactive;
    bool m_failed = false;
};
