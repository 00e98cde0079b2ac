#pragma once

#include "storage/clock.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zubd {

// Counts failures per key in a sliding window; a key with `limit` failures inside the
// window is refused until the oldest of them leaves it.
class RateLimiter {
public:
    RateLimiter(const Clock &clock, int limit, int windowSeconds)
        : m_clock(clock), m_limit(limit), m_windowMicros(std::int64_t{windowSeconds} * 1'000'000)
    {
    }

    [[nodiscard]] bool blocked(const std::string &key);
    void recordFailure(const std::string &key);
    void reset(const std::string &key);

private:
    void expire(std::deque<std::int64_t> &times, std::int64_t now) const;

    const Clock &m_clock;
    int m_limit;
    std::int64_t m_windowMicros;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::deque<std::int64_t>> m_failures;
};

} // namespace zubd
