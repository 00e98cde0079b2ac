/*
 * Keeps accounts and login sessions through the Database helpers. Sessions are stored by token
 * hash with a last-use time. userForToken answers from a short-lived in-memory cache when it can,
 * and otherwise reads the row. It then ends an idle session, or pushes its last use forward in
 * coarse steps, and caches the result only if no session ended during the read. addSession also
 * starts a sweep of idle sessions, at most once per sweep interval across threads.
 */
#include "server/src/storage/userstore.h"

#include "server/src/auth/secrets.h"

namespace zubd {

namespace {

// The column order matches the indices userFrom reads. Accounts with no address yield "" instead
// of null.
constexpr std::string_view kUserColumns = "id, name, COALESCE(email, ''), onboarded_at, hotkey";

User userFrom(const SqlRow &row)
{
    User u;
    u.id = row.text(0);
    u.name = row.text(1);
    u.email = row.text(2);
    if (!row.isNull(3))
        u.onboardedAt = row.integer(3);
    u.hotkey = row.text(4);
    return u;
}

} // namespace

std::optional<User> UserStore::create(const std::string &name, const std::string &email,
                                      const std::string &passwordHash)
{
    return m_db.writeValue([&](Connection &c) -> std::optional<User> {
        // The pre-check handles the common case. The ON CONFLICT insert and the read-back below
        // decide the outcome when two sign-ups race.
        const auto taken = c.query("SELECT 1 FROM users WHERE email = $1", {email});
        if (!taken.empty())
            return std::nullopt;
        User u{newId(), name, email, std::nullopt, ""};
        c.query("INSERT INTO users (id, name, email, password_hash, created_at) VALUES ($1, $2, $3, $4, $5) "
                "ON CONFLICT DO NOTHING",
                {u.id, name, email, passwordHash, m_stamps.next()});
        // Another sign-up for the same address may have won between the check and here.
        const auto mine = c.query("SELECT id FROM users WHERE email = $1", {email});
        // The address is ours only if the row now holding it has the id generated above. Another
        // id means the other sign-up won, so nullopt.
        if (mine.empty() || mine.front().text(0) != u.id)
            return std::nullopt;
        return u;
    });
}

std::optional<Credentials> UserStore::credentials(const std::string &email)
{
    return m_db.readValue([&](Connection &c) -> std::optional<Credentials> {
        const auto rows = c.query("SELECT id, password_hash FROM users WHERE email = $1", {email});
        // An account with a null password hash, such as one made through Google, gets no
        // credentials and so cannot sign in with a password.
        if (rows.empty() || rows.front().isNull(1))
            return std::nullopt;
        return Credentials{rows.front().text(0), rows.front().text(1)};
    });
}

std::optional<User> UserStore::get(const std::string &userId)
{
    return m_db.readValue([&](Connection &c) -> std::optional<User> {
        const auto rows = c.query("SELECT " + std::string(kUserColumns) + " FROM users WHERE id = $1", {userId});
        if (rows.empty())
            return std::nullopt;
        return userFrom(rows.front());
    });
}

void UserStore::addSession(const std::string &userId, const std::string &tokenHash)
{
    m_db.write([&](Connection &c) {
        // The same stamp serves as creation time and first use, so the idle clock starts at
        // creation.
        const auto now = m_stamps.next();
        c.query("INSERT INTO sessions (token_hash, user_id, created_at, last_used_at) VALUES ($1, $2, $3, $4)",
                {tokenHash, userId, now, now});
    });
    // Sessions are made only here, so sweeping here keeps the table bounded by the sessions
    // made within one idle time.
    const auto now = m_clock.nowMicros();
    auto due = m_nextSweep.load();
    // m_nextSweep starts at 0, so the first session added sweeps. When several callers are past
    // due together, only the one whose compare-exchange succeeds sweeps, and it moves the next
    // sweep 60 seconds out.
    if (now >= due && m_nextSweep.compare_exchange_strong(due, now + kSweepMicros))
        deleteExpiredSessions();
}

std::int64_t UserStore::deleteExpiredSessions()
{
    // A session whose last use is at or before the cutoff is deleted. This is the same boundary
    // userForToken applies. A null last_used_at never matches <=.
    const auto cutoff = m_clock.nowMicros() - m_idleMicros;
    // Sessions from before use was recorded (no last_used_at) start counting at their next
    // use, as they always have.
    const auto deleted = m_db.writeValue([&](Connection &c) {
        return static_cast<std::int64_t>(
            c.query("DELETE FROM sessions WHERE last_used_at <= $1 RETURNING token_hash", {cutoff}).size());
    });
    // Bumping the counter stops lookups already in flight from caching a deleted token. Cache
    // entries that have run out are dropped while the lock is held.
    if (deleted > 0) {
        std::unique_lock lock(m_cacheMutex);
        ++m_sessionsEnded;
        std::erase_if(m_sessionCache, [&](const auto &entry) {
            return entry.second.until <= m_clock.nowMicros();
        });
    }
    return deleted;
}

std::optional<std::string> UserStore::userForToken(const std::string &tokenHash)
{
    const auto now = m_clock.nowMicros();
    std::uint64_t endedBefore = 0;
    {
        std::shared_lock lock(m_cacheMutex);
        // A hit counts only while its entry has not run out. The counter is sampled under the same
        // lock, so a session ended after this point is noticed before caching.
        if (const auto it = m_sessionCache.find(tokenHash); it != m_sessionCache.end() && it->second.until > now)
            return it->second.userId;
        endedBefore = m_sessionsEnded;
    }
    const auto row = m_db.readValue([&](Connection &c) -> std::optional<std::pair<std::string, std::int64_t>> {
        const auto rows = c.query("SELECT user_id, last_used_at FROM sessions WHERE token_hash = $1", {tokenHash});
        if (rows.empty())
            return std::nullopt;
        // A null last use is taken as now. The session passes the idle check and is then written
        // below, so its idle clock starts with this use.
        return std::make_pair(rows.front().text(0), rows.front().isNull(1) ? now : rows.front().integer(1));
    });
    if (!row)
        return std::nullopt;
    // With an idle time of 3600 s, a session last used more than an hour ago is deleted and
    // refused.
    if (row->second <= now - m_idleMicros) {
        endSession(tokenHash);
        return std::nullopt;
    }
    // The end is moved in steps rather than on every request, which would make each read a write.
    if (row->second <= now - m_idleMicros / 100 || row->second == now) {
        m_db.write([&](Connection &c) {
            c.query("UPDATE sessions SET last_used_at = $1 WHERE token_hash = $2", {now, tokenHash});
        });
    }
    std::unique_lock lock(m_cacheMutex);
    // A session ended while the row was being read, so the answer is returned but not cached.
    if (m_sessionsEnded != endedBefore)
        return row->first;
    // At the limit the whole cache is dropped instead of evicting single entries.
    if (m_sessionCache.size() >= kSessionCacheLimit)
        m_sessionCache.clear();
    // An entry lives for min(10 s, idle / 10): with a 60 s idle time, 6 s.
    m_sessionCache[tokenHash] = Cached{row->first, now + cacheMicros()};
    return row->first;
}

void UserStore::endSession(const std::string &tokenHash)
{
    m_db.write([&](Connection &c) {
        c.query("DELETE FROM sessions WHERE token_hash = $1", {tokenHash});
    });
    std::unique_lock lock(m_cacheMutex);
    m_sessionCache.erase(tokenHash);
    // The counter moves after the entry is erased, so a lookup that read the row before the delete
    // skips caching it.
    ++m_sessionsEnded;
}

void UserStore::setHotkey(const std::string &userId, const std::string &hotkey)
{
    m_db.write([&](Connection &c) {
        c.query("UPDATE users SET hotkey = $1 WHERE id = $2", {hotkey, userId});
    });
}

void UserStore::markOnboarded(const std::string &userId)
{
    m_db.write([&](Connection &c) {
        // The IS NULL condition keeps the first onboarding time, so repeated calls change nothing.
        c.query("UPDATE users SET onboarded_at = $1 WHERE id = $2 AND onboarded_at IS NULL", {m_stamps.next(), userId});
    });
}

std::optional<User> UserStore::findOrCreateGoogle(const std::string &subject, const std::string &email,
                                                  bool emailVerified, const std::string &name)
{
    return m_db.writeValue([&](Connection &c) -> std::optional<User> {
        const std::string select = "SELECT " + std::string(kUserColumns) + " FROM users WHERE ";
        // A known subject returns its account whatever address Google now reports.
        auto rows = c.query(select + "google_sub = $1", {subject});
        if (!rows.empty())
            return userFrom(rows.front());
        bool addressFree = false;
        // A Google address counts only when verified and non-empty. Held by a password account, it
        // refuses. Held by an account without a password, the new account is made without an
        // address.
        if (emailVerified && !email.empty()) {
            const auto holder = c.query("SELECT password_hash FROM users WHERE email = $1", {email});
            if (!holder.empty() && !holder.front().isNull(0))
                return std::nullopt;
            addressFree = holder.empty();
        }
        // An address that is not used is stored as NULL but returned as "", matching what
        // kUserColumns yields on later reads.
        User u{newId(), name, addressFree ? email : std::string(), std::nullopt, ""};
        c.query("INSERT INTO users (id, name, email, google_sub, created_at) VALUES ($1, $2, $3, $4, $5)",
                {u.id, name, addressFree ? SqlValue(email) : SqlValue(nullptr), subject, m_stamps.next()});
        return u;
    });
}

} // namespace zubd
