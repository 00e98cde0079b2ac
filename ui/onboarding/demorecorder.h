#pragma once

#include "ui/onboarding/onboardingsteps.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class AudioSource;
class AudioSourceFactory;
class Clock;
class ServiceApi;
class Timer;
class TimerFactory;
class WebmRecorder;

// The test recorder of onboarding: records the microphone, sends the audio straight to
// transcription (and, for the free test, to cleaning) and shows what came back. It makes no
// note and has no level meter. Key taps go through its own double-tap rule, apart from the
// main screen's gestures.
class DemoRecorder : public QObject
{
    Q_OBJECT

public:
    static constexpr int TickMs = 1000;
    static constexpr int DoubleTapMs = 350;
    // Shorter recordings hold no speech worth sending.
    static constexpr int MinimumBytes = 1000;

    struct Dependencies
    {
        AudioSourceFactory &microphones;
        ServiceApi &service;
        Clock &clock;
        TimerFactory &timers;
    };

    explicit DemoRecorder(const Dependencies &deps, QObject *parent = nullptr);
    ~DemoRecorder() override;

    [[nodiscard]] DemoState state() const { return m_state; }
    [[nodiscard]] int seconds() const { return m_seconds; }
    [[nodiscard]] QString transcript() const { return m_transcript; }
    [[nodiscard]] QString note() const { return m_note; }
    [[nodiscard]] bool holdsMicrophone() const { return m_microphone != nullptr; }

    // Asks for the microphone and lets it go at once; false when it was refused.
    [[nodiscard]] bool requestMicrophone();

    // Opens the microphone and records; refused: `microphoneRefused` and still idle.
    void start();
    // Ends the recording and sends it on; `cleanup` also has the transcript cleaned.
    void stop(bool cleanup);
    // A press of the test key: the second of two presses within 350 ms starts, a press
    // while recording stops.
    void tap(bool cleanupOnStop);
    // Back to idle with nothing shown: any recording is dropped, late replies are ignored.
    void reset();

signals:
    void stateChanged();
    void secondsChanged();
    void transcriptChanged();
    void noteChanged();
    void microphoneRefused();

private:
    void finishRecording(const QByteArray &audio, bool cleanup, int attempt);
    void transcribed(const QString &transcript, bool cleanup, int attempt);
    void releaseMicrophone();
    void setState(DemoState state);
    void setSeconds(int seconds);
    void setTranscript(const QString &transcript);
    void setNote(const QString &note);

    AudioSourceFactory &m_microphones;
    ServiceApi &m_service;
    Clock &m_clock;
    TimerFactory &m_timers;
    std::unique_ptr<Timer> m_tick;
    std::unique_ptr<AudioSource> m_microphone;
    std::unique_ptr<WebmRecorder> m_recorder;
    std::shared_ptr<QList<QByteArray>> m_chunks;
    // Every start and reset begins a new attempt; replies of older ones are dropped.
    int m_attempt = 0;
    bool m_stopping = false;

    DemoState m_state = DemoState::Idle;
    int m_seconds = 0;
    QString m_transcript;
    QString m_note;
    int m_tapCount = 0;
    qint64 m_lastPressAt = 0;
};
