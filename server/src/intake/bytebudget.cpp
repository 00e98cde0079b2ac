/*
 * Tracks bytes held per key and in all: reserve() grants only what fits, charge() records bytes
 * unconditionally and release() gives them back.
 */
#include "server/src/intake/bytebudget.h"

#include <algorithm>

namespace zubd {

std::size_t ByteBudget::reserve(const std::string &key, std::size_t want)
{
    const auto mine = usedBy(key);
    // Rooms are floored at 0 because charge() can exceed either limit. For example, total 100,
    // used 90, share 30, key holding 25 and want 20 grants min(20, 10, 5) = 5.
    const std::size_t roomInAll = m_used < m_total ? m_total - m_used : 0;
    const std::size_t roomForKey = mine < m_perKey ? m_perKey - mine : 0;
    const auto granted = std::min({want, roomInAll, roomForKey});
    if (granted > 0)
        charge(key, granted);
    return granted;
}

void ByteBudget::charge(const std::string &key, std::size_t bytes)
{
    if (bytes == 0)
        return;
    m_used += bytes;
    m_byKey[key] += bytes;
}

void ByteBudget::release(const std::string &key, std::size_t bytes)
{
    if (bytes == 0)
        return;
    const auto it = m_byKey.find(key);
    if (it == m_byKey.end())
        return;
    // Frees no more than the key holds; a key at zero is erased so that only keys holding bytes
    // stay in the map.
    const auto freed = std::min(bytes, it->second);
    it->second -= freed;
    m_used -= freed;
    if (it->second == 0)
        m_byKey.erase(it);
}

std::size_t ByteBudget::usedBy(const std::string &key) const
{
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? 0 : it->second;
}

} // namespace zubd
