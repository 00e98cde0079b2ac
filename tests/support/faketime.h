#pragma once

#include "ui/common/clock.h"
#include "ui/common/timer.h"

#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

// A clock and timers that move only when a test calls advance(): time-based rules are
// checked to the millisecond without sleeping.
class FakeTime final : public Clock, public TimerFactory
{
public:
    explicit FakeTime(qint64 startMs = 1'700'000'000'000);
    ~FakeTime() override;

    [[nodiscard]] qint64 nowMs() const override { return m_now; }
    [[nodiscard]] std::unique_ptr<Timer> createTimer() override;

    // Moves the clock forward, firing every timer that falls due, in order of due time.
    void advance(qint64 ms);
    void setNow(qint64 ms) { m_now = ms; }

private:
    friend class FakeTimer;
    struct Entry;
    std::vector<Entry *> m_timers;
    qint64 m_now;
};
