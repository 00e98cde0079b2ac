#pragma once

#include "server/src/net/httpfetch.h"
#include "server/src/processing/textprocessor.h"
#include "server/src/storage/wallclock.h"
#include "server/src/storage/database.h"

#include <optional>
#include <string>

namespace zubd {

// The server's half of the native-app sign-in with Google (RFC 8252 + PKCE): the desktop
// client opens the start address in the browser with a loopback redirect, Google sends the
// browser back here, and the client trades a short-lived one-time code for a bearer token,
// proving with its PKCE verifier that it started the flow.
class GoogleSignInFlow
{
public:
    struct Settings
    {
        std::string clientId;
        std::string clientSecret;
        std::string authUrl;
        std::string tokenUrl;
        std::string userinfoUrl;
        std::string callbackUrl; // this server's /api/auth/google/callback as Google calls it
    };
    struct Identity
    {
        std::string subject;
        std::string email;
        bool emailVerified = false;
        std::string name;
    };
    // A flow between start and callback.
    struct Pending
    {
        std::string clientState;
        std::string challenge;
        std::string redirectUri;
        std::int64_t expiresAt = 0;
    };

    static constexpr std::int64_t kFlowLifetimeMicros = 10LL * 60 * 1'000'000;
    // Flows waiting for Google's answer: a person finishes one before starting the next, so
    // an address holding more is replaying the start; its oldest ones go. All addresses
    // together hold at most kMaxPendingFlows; past it the oldest flow anywhere goes, so a
    // flood shortens flows rather than stopping new ones.
    static constexpr std::int64_t kPendingFlowsPerAddress = 3;
    static constexpr std::int64_t kMaxPendingFlows = 10000;
    static constexpr std::int64_t kCodeLifetimeMicros = 2LL * 60 * 1'000'000;

    GoogleSignInFlow(Settings settings, HttpFetch &fetch, const Clock &clock, Database &db)
        : m_settings(std::move(settings))
        , m_fetch(fetch)
        , m_clock(clock)
        , m_db(db)
    { }

    // The address at Google to send the browser to. `startedBy` is the client's address key.
    Outcome<std::string> start(const std::string &redirectUri, const std::string &state, const std::string &challenge,
                               const std::string &method, const std::string &startedBy);
    // The flow that `state` (ours, as Google returns it) belongs to; each can be taken once.
    Outcome<Pending> takePending(const std::string &state);
    // Trades Google's code for the user's identity.
    Outcome<Identity> identify(const std::string &code);
    // The address to send the browser back to the client with a one-time code for `userId`.
    std::string issueCode(const std::string &userId, const Pending &pending);
    // The user a one-time code was issued for, if the verifier and redirect match.
    Outcome<std::string> redeem(const std::string &code, const std::string &verifier, const std::string &redirectUri);

private:
    struct Issued
    {
        std::string userId;
        std::string challenge;
        std::string redirectUri;
        std::int64_t expiresAt = 0;
    };
    static void purge(Connection &c, std::int64_t now);
    // Deletes the `count` oldest pending flows, of one address or of all.
    static void dropOldest(Connection &c, std::int64_t count, const std::optional<std::string> &startedBy);

    Settings m_settings;
    HttpFetch &m_fetch;
    const Clock &m_clock;
    Database &m_db; // flows and codes, by hash of our state and of the code
};

} // namespace zubd
