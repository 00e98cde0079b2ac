/*
 * Fills the hold ring from clock time rather than timer counts: press starts a repeating frame
 * timer and a one-shot timer at the full second, both calling update, which sets progress to the
 * elapsed share of FillMs capped at 1 and marks the test done on reaching it.
 */
#include "ui/onboarding/holdtest.h"

#include "ui/common/clock.h"
#include "ui/common/timer.h"

#include <algorithm>

HoldTest::HoldTest(Clock &clock, TimerFactory &timers, std::function<void()> changed)
    : m_clock(clock)
    , m_changed(std::move(changed))
    , m_frames(timers.createTimer())
    , m_fill(timers.createTimer())
{ }

HoldTest::~HoldTest() = default;

void HoldTest::press()
{
    if (m_done || m_holding)
        return;
    m_holding = true;
    m_holdStart = m_clock.nowMs();
    m_frames->start(FrameMs, true, [this] {
        update();
    });
    // Frames may fall a little short of the full second; this one lands exactly on it.
    m_fill->start(FillMs, false, [this] {
        update();
    });
}

void HoldTest::release()
{
    if (!m_holding)
        return;
    m_holding = false;
    m_frames->stop();
    m_fill->stop();
    // Once done, a release keeps the ring full.
    if (!m_done)
        setProgress(0);
}

void HoldTest::update()
{
    // Held for 500 ms this gives 0.5.
    const double elapsed = double(m_clock.nowMs() - m_holdStart) / FillMs;
    setProgress(std::min(elapsed, 1.0));
    if (m_progress >= 1) {
        m_done = true;
        m_frames->stop();
        m_fill->stop();
        if (m_changed)
            m_changed();
    }
}

void HoldTest::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    if (m_changed)
        m_changed();
}
