/*
 * Keeps a bounded, mutex-guarded set of address keys. Adding a new key to a full set empties the
 * set first.
 */
#include "server/src/app/knownclients.h"

namespace zubd {

void KnownClients::add(const std::string &addressKey)
{
    std::lock_guard lock(m_mutex);
    if (m_keys.size() >= m_bound && !m_keys.count(addressKey))
        m_keys.clear();
    m_keys.insert(addressKey);
}

bool KnownClients::contains(const std::string &addressKey) const
{
    std::lock_guard lock(m_mutex);
    return m_keys.count(addressKey) > 0;
}

} // namespace zubd
