#pragma once

#include "server/src/intake/bytebudget.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zubd {

// Replies waiting for their clients to read them, held in memory: a total and a share per
// client address. Requests are asked at two points: before they are queued, and again when a
// worker is about to start one (queued requests may have been many, and making a reply costs
// memory several times its size). An address whose last reply was small and which holds
// little works on two requests at once and does not notice the gate. One whose replies are
// large ("heavy": it holds `floor` or more unread, or its last reply was that large) waits while
// over its share or while all replies together are over the total, works on one request at a
// time, and heavy addresses together on at most two. An address not yet answered works on one
// at a time, and such addresses together on at most four: a crowd of new connections asking for
// large replies all at once cannot take every worker. Used by the intake's thread and by workers.
class ReplyGate
{
public:
    ReplyGate(std::size_t total, std::size_t perKey, std::size_t floor = 1024 * 1024);

    // Whether a request of `key` may be queued now.
    [[nodiscard]] bool mayQueue(const std::string &key) const;
    // Whether a worker may start a request of `key` now; when it may, the request counts as
    // started until finished() is called.
    bool tryStart(const std::string &key);
    // Whether tryStart() would succeed now, without starting anything.
    [[nodiscard]] bool wouldStart(const std::string &key) const;
    void finished(const std::string &key);

    // Bytes of a reply produced for `key`, and those of it since sent or dropped.
    void hold(const std::string &key, std::size_t bytes);
    void release(const std::string &key, std::size_t bytes);
    // What was learnt about the replies of `key` is dropped (a key that will not come back).
    void forget(const std::string &key);
    [[nodiscard]] std::size_t held() const;

private:
    [[nodiscard]] bool overShare(const std::string &key, std::size_t heldByKey) const;
    [[nodiscard]] bool startable(const std::string &key) const; // with the lock held

    mutable std::mutex m_mutex;
    ByteBudget m_bytes;
    std::size_t m_floor;
    enum class Kind { Light, Unknown, Heavy };
    [[nodiscard]] Kind kindOf(const std::string &key) const;

    std::unordered_map<std::string, int> m_started;
    // Of those started, the ones counted against all heavy or all unknown addresses.
    std::unordered_map<std::string, std::pair<Kind, int>> m_counted;
    int m_heavyInAll = 0;
    int m_unknownInAll = 0;
    // Size of each address's last reply, kept across its connections (clients that open one per
    // request stay known); dropped in whole when it grows past a bound.
    std::unordered_map<std::string, std::size_t> m_lastReply;
};

} // namespace zubd
