/*
 * Reads one hotkey's presses and releases as gestures: a press held past HoldMs starts
 * push-to-talk, ended by its release; a second press within DoubleTapMs of the previous one starts
 * a toggled recording, ended by the next press.
 */
#include "ui/capture/hotkey/gesturerecognizer.h"

#include "ui/common/clock.h"
#include "ui/common/timer.h"

GestureRecognizer::GestureRecognizer(Clock &clock, TimerFactory &timers, RecordingGestures &gestures)
    : m_clock(clock)
    , m_recording(gestures)
    , m_holdTimer(timers.createTimer())
{ }

GestureRecognizer::~GestureRecognizer() = default;

bool GestureRecognizer::holdPending() const
{
    return m_holdTimer->isActive();
}

void GestureRecognizer::press()
{
    const qint64 now = m_clock.nowMs();
    // The gap counts from the previous press, whatever that press did.
    const qint64 gap = now - m_lastPressAt;
    m_lastPressAt = now;

    const bool recording = m_recording.isRecording();
    if (recording && !m_recording.isPushToTalk()) {
        m_recording.onToggleStop();
    } else if (!recording && gap < DoubleTapMs) {
        m_holdTimer->stop();
        m_recording.onToggleStart();
    } else if (!recording) {
        m_holdTimer->start(HoldMs, false, [this] {
            m_recording.onHoldStart();
        });
    }
    // Otherwise a push-to-talk recording runs: its release decides.
}

void GestureRecognizer::release()
{
    m_holdTimer->stop();
    if (m_recording.isRecording() && m_recording.isPushToTalk())
        m_recording.onHoldEnd();
}
