#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace zubd {

// Wall-clock time in microseconds since the Unix epoch.
class Clock
{
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual std::int64_t nowMicros() const = 0;
};

class SystemClock final : public Clock
{
public:
    [[nodiscard]] std::int64_t nowMicros() const override;
};

// Creation stamps: the clock's time, but strictly increasing within this process, so that
// records made in the same microsecond still sort in the order they were made.
class StampSource
{
public:
    explicit StampSource(const Clock &clock)
        : m_clock(clock)
    { }
    std::int64_t next();

private:
    const Clock &m_clock;
    std::atomic<std::int64_t> m_last{0};
};

// "2026-05-04T09:30:00.123Z"
std::string isoDateTime(std::int64_t micros);

} // namespace zubd
