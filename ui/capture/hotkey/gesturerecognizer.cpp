#include "gesturerecognizer.h"

#include "clock.h"
#include "timer.h"

GestureRecognizer::GestureRecognizer(Clock &clock, TimerFactory &timers, GestureCallbacks callbacks)
    : m_clock(clock)
    , m_callbacks(std::move(callbacks))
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
    const qint64 gap = now - m_lastPressAt;
    m_lastPressAt = now;

    const bool recording = m_callbacks.isRecording();
    if (recording && !m_callbacks.isPushToTalk()) {
        m_callbacks.onToggleStop();
    } else if (!recording && gap < DoubleTapMs) {
        m_holdTimer->stop();
        m_callbacks.onToggleStart();
    } else if (!recording) {
        m_holdTimer->start(HoldMs, false, [this] {
            m_callbacks.onHoldStart();
        });
    }
    // Otherwise a push-to-talk recording runs: its release decides.
}

void GestureRecognizer::release()
{
    m_holdTimer->stop();
    if (m_callbacks.isRecording() && m_callbacks.isPushToTalk())
        m_callbacks.onHoldEnd();
}
