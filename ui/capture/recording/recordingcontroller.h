#pragma once

#include "ui/capture/recording/levelbars.h"
#include "ui/capture/recording/recordingcontext.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class AudioSource;
class AudioSpool;
class AudioSourceFactory;
class Navigation;
class Clock;
class Timer;
class TimerFactory;
class VoiceMeter;
class WebmRecorder;
class Workspace;

// The one recording of the main screen: its note, the microphone, the level meter, the
// recorder and the timer. A stopped recording's context goes to `onStopped` (the
// pipeline) once its recorder has delivered the last chunk.
class RecordingController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by CaptureController")
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(int elapsedSeconds READ elapsedSeconds NOTIFY elapsedSecondsChanged)
    Q_PROPERTY(QString timerText READ timerText NOTIFY elapsedSecondsChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(QVariantList barHeights READ barHeights NOTIFY levelChanged)
    Q_PROPERTY(double barOpacity READ barOpacity NOTIFY levelChanged)

public:
    static constexpr int MeterIntervalMs = 50;
    static constexpr int TickMs = 1000;

    struct Dependencies
    {
        Workspace &workspace;
        // The recording's note is selected while it runs and opens once it stops.
        Navigation &navigation;
        AudioSourceFactory &microphones;
        Clock &clock;
        TimerFactory &timers;
        // Where each recording's audio is kept until its transcript is stored; none: in
        // memory only.
        AudioSpool *spool = nullptr;
    };

    RecordingController(const Dependencies &deps, std::function<void(std::shared_ptr<RecordingContext>)> onStopped,
                        QObject *parent = nullptr);
    ~RecordingController() override;

    [[nodiscard]] bool recording() const { return m_recording; }
    [[nodiscard]] bool paused() const { return m_paused; }
    [[nodiscard]] int elapsedSeconds() const { return m_elapsed; }
    [[nodiscard]] QString timerText() const { return formatTimer(m_elapsed); }
    [[nodiscard]] double level() const { return m_level; }
    [[nodiscard]] QVariantList barHeights() const;
    [[nodiscard]] double barOpacity() const { return m_bars.opacity; }

    // "m:ss"
    [[nodiscard]] static QString formatTimer(int seconds);

    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void pauseRecording();
    Q_INVOKABLE void resumeRecording();
    Q_INVOKABLE void stopRecording();

    // The signed-in account, which the recordings started from now on belong to; empty while
    // it is not known (the pipeline binds them once it is).
    void setAccount(const QString &id)
    {
        m_account = id;
        if (m_context)
            m_context->bindAccount(id);
    }

    // The running recording's context (for tests and the pipeline's hand-over).
    [[nodiscard]] std::shared_ptr<RecordingContext> currentContext() const { return m_context; }

signals:
    void recordingChanged();
    void pausedChanged();
    void elapsedSecondsChanged();
    void levelChanged();
    // The first microphone frame of a recording has been captured.
    void firstFrameCaptured();

private:
    void createNote();
    [[nodiscard]] bool openMedia();
    void startSpool();
    void microphoneFailed();
    void releaseMedia();
    void onFrames(const float *interleaved, qsizetype frames);
    void pollMeter();
    void setRecording(bool on);
    void setPaused(bool on);
    void setElapsed(int seconds);
    void setLevel(double level);

    Workspace &m_workspace;
    Navigation &m_navigation;
    AudioSourceFactory &m_microphones;
    Clock &m_clock;
    TimerFactory &m_timers;
    AudioSpool *m_spool;
    std::function<void(std::shared_ptr<RecordingContext>)> m_onStopped;

    std::unique_ptr<Timer> m_tick;
    std::unique_ptr<Timer> m_meterPoll;
    std::unique_ptr<AudioSource> m_microphone;
    std::unique_ptr<VoiceMeter> m_meter;
    std::unique_ptr<WebmRecorder> m_recorder;
    int m_channels = 1;
    bool m_sawFrame = false;

    std::shared_ptr<RecordingContext> m_context;
    QString m_account;
    bool m_recording = false;
    bool m_paused = false;
    int m_elapsed = 0;
    double m_level = 0;
    LevelBars m_bars;
};
