/*
 * Combines two RateLimiters with a memory of the addresses each e-mail last signed in from. The
 * "ip:" limiter backs off from kFirstDelaySeconds up to the window, and the "email:" limiter is a
 * plain sliding window. retryAfter checks the address first and skips the account limit for an
 * address known to that e-mail; failed feeds both limiters; succeeded updates m_known under its
 * own mutex.
 */
#include "server/src/auth/signinguard.h"

#include <algorithm>

namespace zubd {

SignInGuard::SignInGuard(const Clock &clock, Policy policy)
    : m_clock(clock)
    , m_byAddress(clock, {policy.attempts, policy.windowSeconds, kFirstDelaySeconds, policy.windowSeconds})
    , m_byAccount(clock, {policy.attempts, policy.windowSeconds, 0, 0})
{ }

int SignInGuard::retryAfter(const std::string &email, const std::string &addressKey)
{
    const int addressWait = m_byAddress.retryAfter("ip:" + addressKey);
    // An address wait applies even to a known address; only the account limit is waived for it.
    if (addressWait > 0 || known(email, addressKey))
        return addressWait;
    return m_byAccount.retryAfter("email:" + email);
}

void SignInGuard::failed(const std::string &email, const std::string &addressKey)
{
    m_byAddress.recordFailure("ip:" + addressKey);
    // Failures are recorded against the account from every address, known or not, even though
    // known addresses are not held back by them.
    m_byAccount.recordFailure("email:" + email);
}

void SignInGuard::succeeded(const std::string &email, const std::string &addressKey)
{
    const auto now = m_clock.nowMicros();
    std::lock_guard lock(m_knownMutex);
    // Pruning runs only when a new e-mail would be added to a full map; updating an e-mail already
    // present never prunes.
    if (m_known.size() >= kKnownAccountsLimit && !m_known.count(email)) {
        // Accounts whose addresses were all last seen long ago go first; if every one is
        // recent, the memory starts over rather than grow.
        std::erase_if(m_known, [&](const auto &entry) {
            return std::all_of(entry.second.begin(), entry.second.end(), [&](const Known &k) {
                return k.lastMicros <= now - kKnownForMicros;
            });
        });
        if (m_known.size() >= kKnownAccountsLimit)
            m_known.clear();
    }
    auto &addresses = m_known[email];
    const auto it = std::find_if(addresses.begin(), addresses.end(), [&](const Known &k) {
        return k.addressKey == addressKey;
    });
    if (it != addresses.end()) {
        it->lastMicros = now;
        return;
    }
    // With eight addresses already remembered, the one seen least recently is replaced.
    if (addresses.size() >= kKnownPerAccount)
        addresses.erase(std::min_element(addresses.begin(), addresses.end(), [](const Known &a, const Known &b) {
            return a.lastMicros < b.lastMicros;
        }));
    addresses.push_back(Known{addressKey, now});
}

bool SignInGuard::known(const std::string &email, const std::string &addressKey)
{
    const auto now = m_clock.nowMicros();
    std::lock_guard lock(m_knownMutex);
    const auto found = m_known.find(email);
    if (found == m_known.end())
        return false;
    return std::any_of(found->second.begin(), found->second.end(), [&](const Known &k) {
        // An address stays known for strictly less than 90 days after its last sign-in.
        return k.addressKey == addressKey && k.lastMicros > now - kKnownForMicros;
    });
}

} // namespace zubd
