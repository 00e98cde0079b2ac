#include "auth/ratelimiter.h"

namespace zubd {

void RateLimiter::expire(std::deque<std::int64_t> &times, std::int64_t now) const
{
    while (!times.empty() && times.front() <= now - m_windowMicros)
        times.pop_front();
}

bool RateLimiter::blocked(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_failures.find(key);
    if (it == m_failures.end())
        return false;
    expire(it->second, m_clock.nowMicros());
    if (it->second.empty()) {
        m_failures.erase(it);
        return false;
    }
    return static_cast<int>(it->second.size()) >= m_limit;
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
}

void RateLimiter::reset(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    m_failures.erase(key);
}

} // namespace zubd
