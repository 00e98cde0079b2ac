/*
 * Decides, under one mutex, whether a client address may queue or start another request, from the
 * reply bytes it holds unread and the size of its last reply. hold() and release() feed a
 * ByteBudget of unread bytes and record each address's last reply size. tryStart() and finished()
 * must be paired for each started request, so that the per-address counts and the all-address
 * heavy and unknown counts stay in step.
 */
#include "server/src/intake/replygate.h"

namespace zubd {

ReplyGate::ReplyGate(std::size_t total, std::size_t perKey, std::size_t floor)
    : m_bytes(total, perKey)
    , m_floor(floor)
{ }

bool ReplyGate::overShare(const std::string &key, std::size_t heldByKey) const
{
    // Small holders are held back only at a hard ceiling, which only many addresses together reach.
    if (heldByKey < m_floor)
        return m_bytes.used() >= 2 * m_bytes.total();
    return heldByKey >= m_bytes.perKey() || m_bytes.used() >= m_bytes.total();
}

bool ReplyGate::mayQueue(const std::string &key) const
{
    std::lock_guard lock(m_mutex);
    return !overShare(key, m_bytes.usedBy(key));
}

ReplyGate::Kind ReplyGate::kindOf(const std::string &key) const
{
    const auto last = m_lastReply.find(key);
    // Either test alone makes an address heavy: holding floor or more unread, even after a small
    // last reply, or a last reply of floor or more, even with nothing unread now.
    if (m_bytes.usedBy(key) >= m_floor || (last != m_lastReply.end() && last->second >= m_floor))
        return Kind::Heavy;
    return last == m_lastReply.end() ? Kind::Unknown : Kind::Light;
}

bool ReplyGate::startable(const std::string &key) const
{
    constexpr int kLightPerAddress = 2;
    constexpr int kHeavyInAll = 2;
    constexpr int kUnknownInAll = 4;
    if (overShare(key, m_bytes.usedBy(key)))
        return false;
    const auto it = m_started.find(key);
    const int started = it == m_started.end() ? 0 : it->second;
    switch (kindOf(key)) {
    case Kind::Light:
        return started < kLightPerAddress;
    case Kind::Unknown:
        return started == 0 && m_unknownInAll < kUnknownInAll;
    case Kind::Heavy:
        return started == 0 && m_heavyInAll < kHeavyInAll;
    }
    return false;
}

bool ReplyGate::tryStart(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    if (!startable(key))
        return false;
    ++m_started[key];
    const auto kind = kindOf(key);
    if (kind != Kind::Light) {
        // The kind in force at start is stored with the count, so finished() decrements the same
        // all-address counter this increments, even if the address's kind has changed since.
        auto &counted = m_counted[key];
        counted.first = kind;
        ++counted.second;
        ++(kind == Kind::Heavy ? m_heavyInAll : m_unknownInAll);
    }
    return true;
}

bool ReplyGate::wouldStart(const std::string &key) const
{
    std::lock_guard lock(m_mutex);
    return startable(key);
}

void ReplyGate::finished(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    if (const auto it = m_started.find(key); it != m_started.end() && --it->second <= 0)
        m_started.erase(it);
    if (const auto it = m_counted.find(key); it != m_counted.end()) {
        --(it->second.first == Kind::Heavy ? m_heavyInAll : m_unknownInAll);
        if (--it->second.second <= 0)
            m_counted.erase(it);
    }
}

void ReplyGate::forget(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    m_lastReply.erase(key);
}

void ReplyGate::hold(const std::string &key, std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    constexpr std::size_t kRemembered = 65536;
    m_bytes.charge(key, bytes);
    // Past 65536 remembered addresses the whole map is cleared rather than one entry evicted, so
    // every other address goes back to Unknown; an address already present is only updated.
    if (m_lastReply.size() >= kRemembered && !m_lastReply.count(key))
        m_lastReply.clear();
    m_lastReply[key] = bytes;
}

void ReplyGate::release(const std::string &key, std::size_t bytes)
{
    std::lock_guard lock(m_mutex);
    m_bytes.release(key, bytes);
}

std::size_t ReplyGate::held() const
{
    std::lock_guard lock(m_mutex);
    return m_bytes.used();
}

} // namespace zubd
