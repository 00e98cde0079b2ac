#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace zubd {

// Bytes held in memory for clients (bodies being received, replies being sent), in all and
// per key (a client address): a key gets at most its share, and all keys together at most
// the total. Used by the one thread that owns the sockets, so it takes no lock.
class ByteBudget
{
public:
    ByteBudget(std::size_t total, std::size_t perKey)
        : m_total(total)
        , m_perKey(perKey)
    { }

    // Reserves as much of `want` as fits for `key` (possibly 0) and returns it.
    std::size_t reserve(const std::string &key, std::size_t want);
    // Holds `bytes` for `key` whether or not they fit: memory that exists already.
    void charge(const std::string &key, std::size_t bytes);
    void release(const std::string &key, std::size_t bytes);

    [[nodiscard]] std::size_t used() const { return m_used; }
    [[nodiscard]] std::size_t usedBy(const std::string &key) const;
    [[nodiscard]] std::size_t total() const { return m_total; }
    [[nodiscard]] std::size_t perKey() const { return m_perKey; }

private:
    std::size_t m_total;
    std::size_t m_perKey;
    std::size_t m_used = 0;
    std::unordered_map<std::string, std::size_t> m_byKey;
};

} // namespace zubd
