#pragma once

#include "server/src/auth/ratelimiter.h"
#include "server/src/storage/wallclock.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zubd {

// Decides who may try a password, so that guessing costs the guesser and never locks the
// owner out.
//
// - An address (an IPv6 /64 counts as one) that keeps failing waits longer and longer: after
//   `attempts` failures within the window, 5 s, doubling with each further failure, up to the
//   window. The wait grows only for the address that guessed.
// - An account may see `attempts` failures within the window from addresses it does not know;
//   past that, such addresses wait until the oldest failure leaves the window, however many
//   addresses take part. An address the account was signed into before (or was made from)
//   is not held back by this: the owner at a usual address gets in whatever others guess.
class SignInGuard
{
public:
    struct Policy
    {
        int attempts = 10;
        int windowSeconds = 900;
    };
    static constexpr int kFirstDelaySeconds = 5;
    // How long an address stays known to an account after its last sign-in, and how many
    // addresses an account remembers.
    static constexpr std::int64_t kKnownForMicros = 90LL * 24 * 3600 * 1'000'000;
    static constexpr std::size_t kKnownPerAccount = 8;
    static constexpr std::size_t kKnownAccountsLimit = 100000;

    SignInGuard(const Clock &clock, Policy policy);

    // Whole seconds before `email` may be tried from `addressKey`; 0 when it may go ahead.
    [[nodiscard]] int retryAfter(const std::string &email, const std::string &addressKey);
    void failed(const std::string &email, const std::string &addressKey);
    // The owner came in (or made the account) from this address: it is known from now on.
    void succeeded(const std::string &email, const std::string &addressKey);

private:
    [[nodiscard]] bool known(const std::string &email, const std::string &addressKey);

    const Clock &m_clock;
    RateLimiter m_byAddress;
    RateLimiter m_byAccount;
    struct Known
    {
        std::string addressKey;
        std::int64_t lastMicros = 0;
    };
    std::mutex m_knownMutex;
    std::unordered_map<std::string, std::vector<Known>> m_known;
};

} // namespace zubd
