#pragma once

#include "server/src/storage/wallclock.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zubd {

// Counts events per key in a sliding window. Past `limit` events a key waits: with no
// delays set, until the oldest event leaves the window; with delays, for a back-off that
// starts at `firstDelaySeconds` after the latest event and doubles with each further one up
// to `maxDelaySeconds`. Attempts refused while waiting are not events, so a stranger's
// guesses can hold an account back by at most the longest delay, never lock it.
class RateLimiter
{
public:
    struct Policy
    {
        int limit = 10;
        int windowSeconds = 900;
        int firstDelaySeconds = 0;
        int maxDelaySeconds = 0;
    };

    RateLimiter(const Clock &clock, Policy policy)
        : m_clock(clock)
        , m_policy(policy)
    { }
    RateLimiter(const Clock &clock, int limit, int windowSeconds)
        : RateLimiter(clock, Policy{limit, windowSeconds, 0, 0})
    { }

    // Whole seconds `key` has to wait before its next attempt; 0 when it may go ahead.
    [[nodiscard]] int retryAfter(const std::string &key);
    [[nodiscard]] bool blocked(const std::string &key) { return retryAfter(key) > 0; }
    void recordFailure(const std::string &key);
    void record(const std::string &key) { recordFailure(key); }
    void reset(const std::string &key);

private:
    void expire(std::deque<std::int64_t> &times, std::int64_t now) const;

    const Clock &m_clock;
    Policy m_policy;
    std::mutex m_mutex;
    std::unordered_map<std::string, std::deque<std::int64_t>> m_failures;
};

} // namespace zubd
