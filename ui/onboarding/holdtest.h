#pragma once

#include <QtGlobal>
#include <functional>
#include <memory>

class Clock;
class Timer;
class TimerFactory;

// The hold test: a press of the test key fills a ring over one second while the key stays
// down; an early release empties it. Once full it stays full for good.
class HoldTest
{
public:
    static constexpr int FillMs = 1000;
    static constexpr int FrameMs = 16;

    HoldTest(Clock &clock, TimerFactory &timers, std::function<void()> changed);
    ~HoldTest();

    // One call per physical press and release of the test key.
    void press();
    void release();

    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] bool done() const { return m_done; }
    [[nodiscard]] bool holding() const { return m_holding; }

private:
    void update();
    void setProgress(double progress);

    Clock &m_clock;
    std::function<void()> m_changed;
    std::unique_ptr<Timer> m_frames;
    std::unique_ptr<Timer> m_fill;
    qint64 m_holdStart = 0;
    double m_progress = 0;
    bool m_holding = false;
    bool m_done = false;
};
