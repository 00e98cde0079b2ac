/*
 * Runs Google sign-in as a redirect flow for outside clients. start sends the browser to Google,
 * and callback turns Google's answer into a redirect back to the client's redirect_uri. token then
 * exchanges the client's code and PKCE verifier for a bearer session. The checks on state,
 * redirect URI and codes live in GoogleSignInFlow, and every route answers 503 while
 * Services::google is null.
 */
#include "server/src/handlers/googlehandler.h"

#include "server/src/auth/secrets.h"
#include "server/src/http/jsonfields.h"
#include "server/src/intake/addresskey.h"
#include "server/src/net/url.h"

namespace zubd {

namespace {

constexpr const char *kNotConfigured = "Google sign-in is not configured on this server";

// A missing query member reads as an empty string, which is passed on to the flow as it is.
std::string queryValue(const Call &call, const char *name)
{
    const auto it = call.query.find(name);
    return it == call.query.end() ? std::string() : it->second;
}

// Appends the query after '?', or after '&' when the URI already has a '?'. "app:/cb" with
// "error=x" gives "app:/cb?error=x", and "app:/cb?a=1" gives "app:/cb?a=1&error=x".
std::string backToClient(const std::string &redirectUri, const std::string &query)
{
    return redirectUri + (redirectUri.find('?') == std::string::npos ? "?" : "&") + query;
}

} // namespace

void GoogleHandler::registerRoutes(Router &router)
{
    using A = Router::Access;
    using B = Router::Body;
    router.add("GET", "/api/auth/google/start", A::Public, B::None, [this](Call &c) {
        return start(c);
    });
    router.add(
        "GET", "/api/auth/google/callback", A::Public, B::None,
        [this](Call &c) {
            return callback(c);
        },
        Router::Accounts);
    router.add("POST", "/api/auth/google/token", A::Public, B::Json, [this](Call &c) {
        return token(c);
    });
}

Reply GoogleHandler::start(Call &call)
{
    if (!m_s.google)
        return Reply::error(503, kNotConfigured);
    // Starts are limited per client address and counted before the flow validates the request, so
    // refused starts also use up the allowance.
    const std::string from = addressKey(call.remoteAddress);
    if (const int wait = m_startsByAddress.retryAfter(from); wait > 0) {
        auto refusal = Reply::error(429, "Too many Google sign-ins started from this address. Try again later.");
        refusal.retryAfter = wait;
        return refusal;
    }
    m_startsByAddress.record(from);
    // The client address is passed with the redirect URI, state and code challenge. A refusal from
    // the flow is a plain 400, not a redirect.
    const auto location
        = m_s.google->start(queryValue(call, "redirect_uri"), queryValue(call, "state"),
                            queryValue(call, "code_challenge"), queryValue(call, "code_challenge_method"), from);
    if (!location)
        return Reply::error(400, location.error);
    return Reply::redirect(*location.value);
}

Reply GoogleHandler::callback(Call &call)
{
    if (!m_s.google)
        return Reply::error(503, kNotConfigured);
    // The pending sign-in is looked up by the returned state first. Until one is found there is no
    // redirect URI to go back to, so earlier errors are plain 400s.
    const auto pending = m_s.google->takePending(queryValue(call, "state"));
    if (!pending)
        return Reply::error(400, pending.error);
    // A refusal reported by Google is passed back to the client with the client's own state.
    const auto refusal = queryValue(call, "error");
    if (!refusal.empty())
        return Reply::redirect(
            backToClient(pending.value->redirectUri,
                         "error=" + urlEncode(refusal) + "&state=" + urlEncode(pending.value->clientState)));
    const auto code = queryValue(call, "code");
    if (code.empty())
        return Reply::error(400, "Google sent no code");
    // A failed identification is reported to the client only as server_error.
    const auto identity = m_s.google->identify(code);
    if (!identity)
        return Reply::redirect(backToClient(pending.value->redirectUri,
                                            "error=server_error&state=" + urlEncode(pending.value->clientState)));
    const auto user = m_s.users.findOrCreateGoogle(identity.value->subject, identity.value->email,
                                                   identity.value->emailVerified, identity.value->name);
    // A null user is sent back as account_exists, with a description telling the person to sign in
    // with e-mail and password.
    if (!user)
        return Reply::redirect(backToClient(
            pending.value->redirectUri,
            "error=account_exists&error_description="
                + urlEncode("An account with this e-mail address already exists. Sign in with your e-mail and "
                            "password.")
                + "&state=" + urlEncode(pending.value->clientState)));
    // On success, the flow's issueCode builds the redirect back to the client for this user and
    // pending sign-in.
    return Reply::redirect(m_s.google->issueCode(user->id, *pending.value));
}

Reply GoogleHandler::token(Call &call)
{
    if (!m_s.google)
        return Reply::error(503, kNotConfigured);
    JsonFields f(call.json);
    const auto code = f.text("code", JsonFields::Need::Required);
    const auto verifier = f.text("code_verifier", JsonFields::Need::Required);
    const auto redirectUri = f.text("redirect_uri", JsonFields::Need::Required);
    if (!f.ok())
        return Reply::error(400, f.error());
    // redeem checks the code against the verifier and redirect URI, and its error text becomes the
    // 400 message.
    const auto userId = m_s.google->redeem(*code, *verifier, *redirectUri);
    if (!userId)
        return Reply::error(400, userId.error);
    // As with password sign-in, the bearer goes only into the reply and the session is keyed by
    // its hash.
    const auto bearer = newToken();
    m_s.users.addSession(*userId.value, tokenHash(bearer));
    return Reply::members(nlohmann::json{{"token", bearer}});
}

} // namespace zubd
