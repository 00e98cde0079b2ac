#pragma once

#include "storage/clock.h"
#include "storage/database.h"
#include "storage/records.h"

#include <optional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace zubd {

struct Credentials {
    std::string userId;
    std::string passwordHash;
};

class UserStore {
public:
    UserStore(Database &db, StampSource &stamps) : m_db(db), m_stamps(stamps) {}

    // nullopt when the e-mail address is already taken.
    std::optional<User> create(const std::string &name, const std::string &email, const std::string &passwordHash);
    std::optional<Credentials> credentials(const std::string &email);
    std::optional<User> get(const std::string &userId);

    void addSession(const std::string &userId, const std::string &tokenHash);
    std::optional<std::string> userForToken(const std::string &tokenHash);

    void setHotkey(const std::string &userId, const std::string &hotkey);
    void markOnboarded(const std::string &userId);

    // The account signed in with this Google subject; an existing account with the same
    // verified address is linked to it, otherwise a new one is made.
    User findOrCreateGoogle(const std::string &subject, const std::string &email, bool emailVerified,
                            const std::string &name);

private:
    Database &m_db;
    StampSource &m_stamps;
    // Sessions are never changed once made, so a token that was found stays valid; the
    // cache saves a query on every request. Bounded: cleared when it grows past the limit.
    static constexpr std::size_t kSessionCacheLimit = 10000;
    std::shared_mutex m_cacheMutex;
    std::unordered_map<std::string, std::string> m_sessionCache;
};

} // namespace zubd
