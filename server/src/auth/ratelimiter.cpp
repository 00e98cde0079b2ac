/*
 * Keeps one deque of event times per key, oldest first, in a map guarded by a single mutex, so
 * every public method takes the lock and calls from several threads may interleave. recordFailure
 * appends the current time, retryAfter turns the deque into a wait in seconds, and reset forgets a
 * key. Before either of the first two reads a deque, expire drops the events that have left the
 * window.
 */
#include "server/src/auth/ratelimiter.h"

#include <algorithm>

namespace zubd {

namespace {
constexpr std::int64_t kSecond = 1'000'000;
}

void RateLimiter::expire(std::deque<std::int64_t> &times, std::int64_t now) const
{
    // The comparison is <=, so an event exactly one window old already counts as gone.
    while (!times.empty() && times.front() <= now - std::int64_t{m_policy.windowSeconds} * kSecond)
        times.pop_front();
}

int RateLimiter::retryAfter(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_failures.find(key);
    if (it == m_failures.end())
        return 0;
    const auto now = m_clock.nowMicros();
    expire(it->second, now);
    auto &times = it->second;
    // A key whose events have all expired is erased here, so the map shrinks as keys go idle.
    if (times.empty()) {
        m_failures.erase(it);
        return 0;
    }
    const auto count = static_cast<int>(times.size());
    if (count < m_policy.limit)
        return 0;
    std::int64_t until = 0;
    if (m_policy.firstDelaySeconds <= 0) {
        // With limit 10 and 12 events in the window, times[2] is used: once it and the two before
        // it expire, nine remain, which is under the limit, so the key may go.
        until
            = times[static_cast<std::size_t>(count - m_policy.limit)] + std::int64_t{m_policy.windowSeconds} * kSecond;
    } else {
        std::int64_t delay = m_policy.firstDelaySeconds;
        // With limit 3, a first delay of 5 s, a maximum of 60 s and 5 events, the loop runs for i
        // = 3 and 4 and doubles twice to 20 s, counted from the latest event.
        for (int i = m_policy.limit; i < count && delay < m_policy.maxDelaySeconds; ++i)
            delay *= 2;
        delay = std::min<std::int64_t>(delay, m_policy.maxDelaySeconds);
        until = times.back() + delay * kSecond;
    }
    if (until <= now)
        return 0;
    // Rounds up, so a remaining 0.2 s reports 1 rather than 0 and the caller never sees a zero
    // wait while still blocked.
    return static_cast<int>((until - now + kSecond - 1) / kSecond);
}

void RateLimiter::recordFailure(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    const auto now = m_clock.nowMicros();
    // Forget idle keys now and then so that a scan of many addresses cannot grow the map
    // without bound.
    if (m_failures.size() > 100000) {
        for (auto it = m_failures.begin(); it != m_failures.end();) {
            expire(it->second, now);
            it = it->second.empty() ? m_failures.erase(it) : std::next(it);
        }
    }
    auto &times = m_failures[key];
    expire(times, now);
    times.push_back(now);
    // Only the latest events decide a wait; older ones need not be kept.
    while (times.size() > static_cast<std::size_t>(m_policy.limit) + 32)
        times.pop_front();
}

void RateLimiter::reset(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    m_failures.erase(key);
}

} // namespace zubd
