#pragma once

#include <functional>
#include <memory>

// A timer owned by the code that arms it. Injected (through TimerFactory) so that
// hold, double-tap, notice and polling rules can be driven by a fake clock in tests.
class Timer
{
public:
    virtual ~Timer() = default;
    // (Re)arms the timer; a timer already running is restarted. The callback runs on the
    // owner's thread; a repeating timer keeps firing until stop().
    virtual void start(int intervalMs, bool repeating, std::function<void()> onTimeout) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;
};

class TimerFactory
{
public:
    virtual ~TimerFactory() = default;
    [[nodiscard]] virtual std::unique_ptr<Timer> createTimer() = 0;
};

// Timers on the Qt event loop of the calling thread.
class QtTimerFactory final : public TimerFactory
{
public:
    [[nodiscard]] std::unique_ptr<Timer> createTimer() override;
};
