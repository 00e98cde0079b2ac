/*
 * Runs a Google sign-in for a loopback client with PKCE. start records a pending flow under the
 * hash of a fresh state token and returns Google's authorization address. takePending consumes
 * that flow on the callback. identify trades Google's code for an access token and reads the
 * account's details. issueCode stores a one-time code bound to the user and the client's
 * challenge, and builds the redirect back to the client, which redeem consumes after checking the
 * verifier and the redirect address. Flows and codes are stored only under token hashes and
 * deleted on first use.
 */
#include "server/src/auth/googlesigninflow.h"

#include "server/src/auth/secrets.h"
#include "server/src/net/url.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace zubd {

namespace {

// Accepts the PKCE unreserved set: letters, digits, '-', '.', '_' and '~'. An empty string passes,
// so callers check the length themselves.
bool validVerifierChars(const std::string &s)
{
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~'))
            return false;
    return true;
}

std::string withQuery(const std::string &base, const std::string &query)
{
    return base + (base.find('?') == std::string::npos ? "?" : "&") + query;
}

} // namespace

// Deletes the count flows that expire soonest, with ties broken by hash, either from one starter
// or from all flows. A count of zero or less deletes nothing.
void GoogleSignInFlow::dropOldest(Connection &c, std::int64_t count, const std::optional<std::string> &startedBy)
{
    if (count <= 0)
        return;
    if (startedBy)
        c.query("DELETE FROM google_flows WHERE state_hash IN (SELECT state_hash FROM google_flows "
                "WHERE started_by = $1 ORDER BY expires_at, state_hash LIMIT $2)",
                {*startedBy, count});
    else
        c.query("DELETE FROM google_flows WHERE state_hash IN "
                "(SELECT state_hash FROM google_flows ORDER BY expires_at, state_hash LIMIT $1)",
                {count});
}

// An expiry equal to now counts as expired, which matches the <= now checks in takePending and
// redeem.
void GoogleSignInFlow::purge(Connection &c, std::int64_t now)
{
    c.query("DELETE FROM google_flows WHERE expires_at <= $1", {now});
    c.query("DELETE FROM google_codes WHERE expires_at <= $1", {now});
}

Outcome<std::string> GoogleSignInFlow::start(const std::string &redirectUri, const std::string &state,
                                             const std::string &challenge, const std::string &method,
                                             const std::string &startedBy)
{
    // Only loopback redirects: anything else would let a page elsewhere collect the code.
    if (!isLoopbackHttpUrl(redirectUri))
        return Outcome<std::string>::fail("redirect_uri must be a loopback http address");
    // The state must hold 1 to 512 characters, and the same message covers both bounds.
    if (state.empty() || state.size() > 512)
        return Outcome<std::string>::fail("state is required");
    if (method != "S256")
        return Outcome<std::string>::fail("code_challenge_method must be S256");
    // 43 characters is the unpadded base64url form of a 32-byte SHA-256 digest.
    if (challenge.size() != 43 || !validVerifierChars(challenge))
        return Outcome<std::string>::fail("code_challenge must be a base64url SHA-256 digest");
    const auto now = m_clock.nowMicros();
    // This token is the state sent to Google. The client's own state is stored and handed back in
    // issueCode.
    const std::string ours = newToken();
    // Flows live in the database so that any instance sharing it can finish them.
    m_db.write([&](Connection &c) {
        purge(c, now);
        const auto mine
            = c.query("SELECT COUNT(*) FROM google_flows WHERE started_by = $1", {startedBy}).at(0).integer(0);
        // Example: with a per-address limit of N and N flows already pending for this starter, 1
        // oldest flow is dropped to make room. With fewer pending, none is dropped.
        dropOldest(c, mine - kPendingFlowsPerAddress + 1, startedBy);
        const auto all = c.query("SELECT COUNT(*) FROM google_flows", {}).at(0).integer(0);
        // The same rule applied to all flows, run after the per-starter drop so that the count
        // already reflects it.
        dropOldest(c, all - kMaxPendingFlows + 1, std::nullopt);
        c.query("INSERT INTO google_flows (state_hash, client_state, challenge, redirect_uri, expires_at, started_by) "
                "VALUES ($1, $2, $3, $4, $5, $6)",
                {tokenHash(ours), state, challenge, redirectUri, now + kFlowLifetimeMicros, startedBy});
    });
    return Outcome<std::string>::ok(withQuery(m_settings.authUrl,
                                              "response_type=code&client_id=" + urlEncode(m_settings.clientId)
                                                  + "&redirect_uri=" + urlEncode(m_settings.callbackUrl)
                                                  + "&scope=" + urlEncode("openid email profile")
                                                  + "&state=" + urlEncode(ours) + "&prompt=select_account"));
}

Outcome<GoogleSignInFlow::Pending> GoogleSignInFlow::takePending(const std::string &state)
{
    const auto now = m_clock.nowMicros();
    const auto taken = m_db.writeValue([&](Connection &c) -> std::optional<Pending> {
        // Deleting and returning in one statement lets a state be taken only once, even when two
        // callbacks race. An expired row is deleted too, but refused.
        const auto rows = c.query("DELETE FROM google_flows WHERE state_hash = $1 "
                                  "RETURNING client_state, challenge, redirect_uri, expires_at",
                                  {tokenHash(state)});
        if (rows.empty() || rows.front().integer(3) <= now)
            return std::nullopt;
        return Pending{rows.front().text(0), rows.front().text(1), rows.front().text(2), rows.front().integer(3)};
    });
    if (!taken)
        return Outcome<Pending>::fail("This sign-in has expired or was already used; start again from zub.");
    return Outcome<Pending>::ok(*taken);
}

Outcome<GoogleSignInFlow::Identity> GoogleSignInFlow::identify(const std::string &code)
{
    using nlohmann::json;
    // Sends the same callback address that start put in the authorization request.
    const std::string form = "grant_type=authorization_code&code=" + urlEncode(code)
        + "&client_id=" + urlEncode(m_settings.clientId) + "&client_secret=" + urlEncode(m_settings.clientSecret)
        + "&redirect_uri=" + urlEncode(m_settings.callbackUrl);
    const auto tokenReply = m_fetch.post(m_settings.tokenUrl, {}, form, "application/x-www-form-urlencoded");
    if (tokenReply.status < 200 || tokenReply.status > 299) {
        std::cerr << "zubd: Google token exchange failed (status " << tokenReply.status << ")\n";
        return Outcome<Identity>::fail("Google did not accept the sign-in.");
    }
    // Parsing with exceptions off yields a discarded value on bad JSON, which then fails the
    // is_object check.
    const auto tokens = json::parse(tokenReply.body, nullptr, false);
    if (!tokens.is_object() || !tokens.contains("access_token") || !tokens["access_token"].is_string())
        return Outcome<Identity>::fail("Google sent an answer this server cannot read.");
    const auto userReply = m_fetch.get(m_settings.userinfoUrl,
                                       {{"Authorization", "Bearer " + tokens["access_token"].get<std::string>()}});
    if (userReply.status < 200 || userReply.status > 299) {
        std::cerr << "zubd: Google userinfo failed (status " << userReply.status << ")\n";
        return Outcome<Identity>::fail("Google did not share the account's details.");
    }
    const auto info = json::parse(userReply.body, nullptr, false);
    if (!info.is_object() || !info.contains("sub") || !info["sub"].is_string()
        || info["sub"].get<std::string>().empty())
        return Outcome<Identity>::fail("Google sent an answer this server cannot read.");
    Identity id;
    id.subject = info["sub"].get<std::string>();
    if (info.contains("email") && info["email"].is_string())
        id.email = info["email"].get<std::string>();
    // Accepts a boolean or the string "true". Any other value counts as unverified.
    if (info.contains("email_verified"))
        id.emailVerified = info["email_verified"].is_boolean() ? info["email_verified"].get<bool>()
                                                               : info["email_verified"] == "true";
    if (info.contains("name") && info["name"].is_string())
        id.name = info["name"].get<std::string>();
    return Outcome<Identity>::ok(id);
}

std::string GoogleSignInFlow::issueCode(const std::string &userId, const Pending &pending)
{
    // The code goes back to the client in the redirect along with the client's own state, while
    // only its hash is stored, together with the challenge and redirect address that redeem
    // checks.
    const std::string code = newToken();
    m_db.write([&](Connection &c) {
        c.query("INSERT INTO google_codes (code_hash, user_id, challenge, redirect_uri, expires_at) "
                "VALUES ($1, $2, $3, $4, $5)",
                {tokenHash(code), userId, pending.challenge, pending.redirectUri,
                 m_clock.nowMicros() + kCodeLifetimeMicros});
    });
    return withQuery(pending.redirectUri, "code=" + urlEncode(code) + "&state=" + urlEncode(pending.clientState));
}

Outcome<std::string> GoogleSignInFlow::redeem(const std::string &code, const std::string &verifier,
                                              const std::string &redirectUri)
{
    // PKCE verifiers are 43 to 128 unreserved characters.
    if (verifier.size() < 43 || verifier.size() > 128 || !validVerifierChars(verifier))
        return Outcome<std::string>::fail("code_verifier is not a valid PKCE verifier");
    const auto now = m_clock.nowMicros();
    // One attempt per code, right or wrong, so that a stolen code cannot be guessed at.
    const auto taken = m_db.writeValue([&](Connection &c) -> std::optional<Issued> {
        purge(c, now);
        const auto rows = c.query(
            "DELETE FROM google_codes WHERE code_hash = $1 RETURNING user_id, challenge, redirect_uri, expires_at",
            {tokenHash(code)});
        if (rows.empty() || rows.front().integer(3) <= now)
            return std::nullopt;
        return Issued{rows.front().text(0), rows.front().text(1), rows.front().text(2), rows.front().integer(3)};
    });
    if (!taken)
        return Outcome<std::string>::fail("The sign-in code has expired or was already used");
    const Issued &issued = *taken;
    // The code is already deleted at this point, so a wrong verifier uses it up. The comparison
    // runs in constant time.
    if (!constantTimeEquals(pkceChallenge(verifier), issued.challenge))
        return Outcome<std::string>::fail("code_verifier does not match the sign-in");
    // The redirect address must match the one given at start exactly.
    if (redirectUri != issued.redirectUri)
        return Outcome<std::string>::fail("redirect_uri does not match the sign-in");
    return Outcome<std::string>::ok(issued.userId);
}

} // namespace zubd
