/*
 * Fake timers that fire only when a test moves the shared clock. Each FakeTimer adds its Entry to
 * the owning FakeTime when built and takes it out when destroyed, so the FakeTime must outlive
 * every timer it creates. start() sets a due time from the fake now, and nothing fires until
 * advance(). advance() repeatedly picks the earliest active entry due by the end time, sets now to
 * that due time and runs its callback.
 */
#include "tests/support/faketime.h"

#include <algorithm>
#include <limits>

struct FakeTime::Entry
{
    bool active = false;
    bool repeating = false;
    qint64 interval = 0;
    qint64 due = 0;
    std::function<void()> callback;
};

class FakeTimer final : public Timer
{
public:
    explicit FakeTimer(FakeTime &time)
        : m_time(time)
    {
        m_time.m_timers.push_back(&m_entry);
    }
    ~FakeTimer() override { std::erase(m_time.m_timers, &m_entry); }

    void start(int intervalMs, bool repeating, std::function<void()> onTimeout) override
    {
        m_entry.active = true;
        m_entry.repeating = repeating;
        m_entry.interval = intervalMs;
        m_entry.due = m_time.m_now + intervalMs;
        m_entry.callback = std::move(onTimeout);
    }
    void stop() override { m_entry.active = false; }
    [[nodiscard]] bool isActive() const override { return m_entry.active; }

private:
    FakeTime &m_time;
    FakeTime::Entry m_entry;
};

FakeTime::FakeTime(qint64 startMs)
    : m_now(startMs)
{ }

FakeTime::~FakeTime() = default;

std::unique_ptr<Timer> FakeTime::createTimer()
{
    return std::make_unique<FakeTimer>(*this);
}

void FakeTime::advance(qint64 ms)
{
    const qint64 end = m_now + ms;
    for (;;) {
        Entry *next = nullptr;
        for (Entry *e : m_timers) {
            // With the strict comparison, the timer registered first wins among entries due at the
            // same instant.
            if (e->active && e->due <= end && (!next || e->due < next->due))
                next = e;
        }
        if (!next)
            break;
        m_now = next->due;
        // A repeating timer is rescheduled before its callback runs, and at least 1 ms on, so a
        // zero interval cannot fire forever at one instant: started with interval 0 at 1000,
        // advance(3) fires it at 1000, 1001, 1002 and 1003.
        if (next->repeating)
            next->due += std::max<qint64>(next->interval, 1);
        else
            next->active = false;
        auto callback = next->callback; // the callback may destroy its timer
        if (callback)
            callback();
    }
    m_now = end;
}
