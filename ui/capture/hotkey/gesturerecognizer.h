#pragma once

#include "ui/capture/hotkey/recordinggestures.h"

#include <QtGlobal>
#include <memory>

class Clock;
class Timer;
class TimerFactory;

// Turns one source's presses and releases of the hotkey into hold-to-talk, double-tap
// hands-free and tap-to-stop. Each source (window keys, system-wide shortcut) owns one,
// with its own last press time and hold timer.
class GestureRecognizer
{
public:
    static constexpr int HoldMs = 200;
    static constexpr int DoubleTapMs = 350;

    // `gestures` must outlive the recognizer.
    GestureRecognizer(Clock &clock, TimerFactory &timers, RecordingGestures &gestures);
    ~GestureRecognizer();

    // One call per physical press: auto-repeat must be filtered out by the caller.
    void press();
    void release();

    [[nodiscard]] bool holdPending() const;
    [[nodiscard]] qint64 lastPressAt() const { return m_lastPressAt; }

private:
    Clock &m_clock;
    RecordingGestures &m_recording;
    std::unique_ptr<Timer> m_holdTimer;
    qint64 m_lastPressAt = 0;
};
