#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_set>

namespace zubd {

// Client addresses that have signed in or up successfully. Their sign-ins go ahead of the
// others' on the accounts lane, so that a crowd of addresses guessing passwords (each costing
// a hash) delays someone who has come in before by one hash at most, not one per guesser.
// Forgotten all at once when the set grows past its bound.
class KnownClients
{
public:
    explicit KnownClients(std::size_t bound = 100000)
        : m_bound(bound)
    { }

    void add(const std::string &addressKey);
    [[nodiscard]] bool contains(const std::string &addressKey) const;

private:
    std::size_t m_bound;
    mutable std::mutex m_mutex;
    std::unordered_set<std::string> m_keys;
};

} // namespace zubd
