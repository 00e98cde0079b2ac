/*
 * Supplies wall-clock time in microseconds, and stamps from StampSource that rise strictly even
 * when threads share it or the clock stalls or steps back. Also formats microsecond times as UTC
 * ISO 8601 text with milliseconds.
 */
#include "server/src/storage/wallclock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace zubd {

std::int64_t SystemClock::nowMicros() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t StampSource::next()
{
    const std::int64_t now = m_clock.nowMicros();
    std::int64_t last = m_last.load();
    std::int64_t want = 0;
    do {
        // A clock that has not passed the last stamp yields last + 1: last 100, now 90 gives 101.
        // A failed compare-exchange reloads last and retries.
        want = now > last ? now : last + 1;
    } while (!m_last.compare_exchange_weak(last, want));
    return want;
}

std::string isoDateTime(std::int64_t micros)
{
    std::int64_t seconds = micros / 1000000;
    std::int64_t rest = micros % 1000000;
    // Division truncates toward zero. For -1500000 this gives -1 and -500000, corrected here to -2
    // s and 500000 µs. Sub-millisecond digits are dropped.
    if (rest < 0) {
        rest += 1000000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(rest / 1000));
    return buffer;
}

} // namespace zubd
