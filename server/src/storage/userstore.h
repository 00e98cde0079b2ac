#pragma once

#include "server/src/storage/wallclock.h"
#include "server/src/storage/database.h"
#include "server/src/storage/storedrecords.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace zubd {

struct Credentials
{
    std::string userId;
    std::string passwordHash;
};

class UserStore
{
public:
    UserStore(Database &db, StampSource &stamps, const Clock &clock, std::int64_t sessionIdleSeconds)
        : m_db(db)
        , m_stamps(stamps)
        , m_clock(clock)
        , m_idleMicros(sessionIdleSeconds * 1'000'000)
    { }

    // nullopt when the e-mail address is already taken.
    std::optional<User> create(const std::string &name, const std::string &email, const std::string &passwordHash);
    std::optional<Credentials> credentials(const std::string &email);
    std::optional<User> get(const std::string &userId);

    // Also deletes, now and then, the sessions that have been idle too long, so that the
    // table holds little more than the sessions still in use.
    void addSession(const std::string &userId, const std::string &tokenHash);
    // Deletes every session idle for longer than the idle time; the number deleted.
    std::int64_t deleteExpiredSessions();
    // The user a live session belongs to. Each use moves the session's end further out; a
    // session unused for the idle time is gone.
    std::optional<std::string> userForToken(const std::string &tokenHash);
    void endSession(const std::string &tokenHash);

    void setHotkey(const std::string &userId, const std::string &hotkey);
    void markOnboarded(const std::string &userId);

    // The account signed in with this Google subject, made on its first sign-in. nullopt when
    // the address Google vouches for belongs to a password account: that account's address
    // was never proven, so it is not linked (whoever made it could be waiting for the real
    // owner to arrive through Google).
    std::optional<User> findOrCreateGoogle(const std::string &subject, const std::string &email, bool emailVerified,
                                           const std::string &name);

private:
    Database &m_db;
    StampSource &m_stamps;
    const Clock &m_clock;
    std::int64_t m_idleMicros;
    // Saves a query on most requests. Entries live only briefly, because other instances
    // on the same database may end a session at any time. Cleared when it grows past the
    // limit.
    struct Cached
    {
        std::string userId;
        std::int64_t until = 0;
    };
    static constexpr std::size_t kSessionCacheLimit = 10000;
    static constexpr std::int64_t kCacheMicros = 10'000'000;
    [[nodiscard]] std::int64_t cacheMicros() const { return std::min(kCacheMicros, m_idleMicros / 10); }
    std::shared_mutex m_cacheMutex;
    std::unordered_map<std::string, Cached> m_sessionCache;
    // Counts ended sessions. A lookup caches what it read only if no session ended while it
    // read: a log-out landing between the read and the caching would otherwise leave the
    // token working from the cache.
    std::uint64_t m_sessionsEnded = 0;
    // Sessions are swept when one is added, at most this often.
    static constexpr std::int64_t kSweepMicros = 60'000'000;
    std::atomic<std::int64_t> m_nextSweep{0};
};

} // namespace zubd
