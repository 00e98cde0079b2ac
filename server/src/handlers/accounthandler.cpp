/*
 * Serves e-mail and password sign-up, the exchange of those credentials for a bearer token,
 * sign-out and the signed-in user's profile, all through the shared Services. Sign-up and sign-in
 * each pass a limiter before any hashing work. Sign-up is counted per client address, while
 * sign-in goes through the guard keyed on both the e-mail and the client address. A new token is
 * sent to the client in the reply, and the session is stored under the token's hash.
 */
#include "server/src/handlers/accounthandler.h"

#include "server/src/auth/secrets.h"
#include "server/src/handlers/wire.h"
#include "server/src/http/jsonfields.h"
#include "server/src/intake/addresskey.h"
#include "server/src/processing/text.h"

#include <algorithm>

namespace zubd {

namespace {

using Need = JsonFields::Need;

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). For example, "é" as 0xC3
// 0xA9 counts as 1, so the 8-character minimum is measured in characters, not bytes.
std::size_t codePoints(const std::string &s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// Accepts exactly one '@' with text on both sides, at most 254 bytes and no spaces, tabs or line
// breaks. "a@b" passes; "@b", "a@" and "a@b@c" fail. Nothing more is checked.
bool plausibleEmail(const std::string &email)
{
    const auto at = email.find('@');
    return at != std::string::npos && at > 0 && at + 1 < email.size() && email.find('@', at + 1) == std::string::npos
        && email.size() <= 254 && email.find_first_of(" \t\r\n") == std::string::npos;
}

// Sign-up answers carry the text for the user in `message` (and `error` for tools).
Reply signupRefusal(int status, const std::string &message)
{
    return Reply::members(nlohmann::json{{"message", message}, {"error", message}}, status);
}

} // namespace

// Sign-up and the token exchange are added with Router::Accounts. Logout and both profile routes
// need a signed-in user.
void AccountHandler::registerRoutes(Router &router)
{
    using A = Router::Access;
    using B = Router::Body;
    router.add(
        "POST", "/api/auth/signup", A::Public, B::Json,
        [this](Call &c) {
            return signup(c);
        },
        Router::Accounts);
    router.add(
        "POST", "/api/auth/token", A::Public, B::Json,
        [this](Call &c) {
            return token(c);
        },
        Router::Accounts);
    router.add("POST", "/api/auth/logout", A::User, B::None, [this](Call &c) {
        return logout(c);
    });
    router.add("GET", "/api/me", A::User, B::None, [this](Call &c) {
        return me(c);
    });
    router.add("PATCH", "/api/me", A::User, B::Json, [this](Call &c) {
        return patchMe(c);
    });
}

Reply AccountHandler::signup(Call &call)
{
    JsonFields f(call.json);
    const auto name = f.text("name", Need::Required);
    const auto email = f.text("email", Need::Required);
    const auto password = f.text("password", Need::Required);
    if (!f.ok())
        return signupRefusal(400, f.error());
    // Every sign-up costs a password hash, so one address gets only so many.
    const std::string addressKey = "ip:" + zubd::addressKey(call.remoteAddress);
    if (const int wait = m_s.signupsByAddress.retryAfter(addressKey); wait > 0) {
        auto refusal = signupRefusal(429, "Too many sign-ups from this address. Try again later.");
        refusal.retryAfter = wait;
        return refusal;
    }
    // Recorded before any validation, so malformed, too-short or duplicate sign-ups also use up
    // the address's allowance.
    m_s.signupsByAddress.record(addressKey);
    const auto address = lowerAscii(trim(*email));
    if (!plausibleEmail(address))
        return signupRefusal(400, "Enter a valid e-mail address.");
    // The minimum counts code points but the maximum counts bytes.
    if (codePoints(*password) < 8)
        return signupRefusal(400, "The password must be at least 8 characters long.");
    if (password->size() > 1024)
        return signupRefusal(400, "The password is too long.");
    const auto displayName = shorten(trim(*name), 200);
    if (m_s.users.credentials(address))
        return signupRefusal(409, "An account with this e-mail already exists.");
    // A null result from create gets the same 409 as the duplicate check just before it.
    const auto user = m_s.users.create(displayName, address, hashPassword(*password, m_s.options.passwordHash));
    if (!user)
        return signupRefusal(409, "An account with this e-mail already exists.");
    m_s.signIns.succeeded(address, zubd::addressKey(call.remoteAddress));
    return Reply::data(toJson(*user), 201);
}

const std::string &AccountHandler::decoyHash()
{
    // std::call_once makes concurrent first callers wait for a single hash instead of each
    // computing one.
    std::call_once(m_decoyMade, [this] {
        m_decoy = hashPassword("decoy password that matches nothing", m_s.options.passwordHash);
    });
    return m_decoy;
}

Reply AccountHandler::token(Call &call)
{
    JsonFields f(call.json);
    const auto email = f.text("email", Need::Required);
    const auto password = f.text("password", Need::Required);
    if (!f.ok())
        return Reply::error(400, f.error());
    const auto address = lowerAscii(trim(*email));
    // No account has a longer address, and keys of any length would let one client fill
    // the limiter's memory.
    if (address.size() > 254)
        return Reply::error(401, "Wrong e-mail or password.");
    const std::string from = zubd::addressKey(call.remoteAddress);
    // The guard is asked before any password work, and a positive wait is sent as the 429's
    // retryAfter.
    if (const int wait = m_s.signIns.retryAfter(address, from); wait > 0) {
        auto refusal = Reply::error(429, "Too many sign-in attempts. Try again in a few minutes.");
        refusal.retryAfter = wait;
        return refusal;
    }

    const auto credentials = m_s.users.credentials(address);
    // An unknown address costs the same hashing work as a wrong password, so response
    // times do not reveal which addresses have accounts.
    const bool valid = password->size() <= 1024
        && verifyPassword(*password, credentials ? credentials->passwordHash : decoyHash()) && credentials;
    // Over-long passwords skip hashing. Like unknown addresses and wrong passwords, they count as
    // a failure for this address and client.
    if (!valid) {
        m_s.signIns.failed(address, from);
        return Reply::error(401, "Wrong e-mail or password.");
    }
    m_s.signIns.succeeded(address, from);
    // The plain token goes only into the reply; the session is keyed by its hash.
    const auto token = newToken();
    m_s.users.addSession(credentials->userId, tokenHash(token));
    return Reply::members(nlohmann::json{{"token", token}});
}

Reply AccountHandler::logout(Call &call)
{
    // Ends the session named by the hash of this call's bearer token and answers 204 without
    // reporting whether one existed.
    m_s.users.endSession(call.tokenHash);
    return Reply::noContent();
}

Reply AccountHandler::me(Call &call)
{
    const auto user = m_s.users.get(call.userId);
    if (!user)
        return Reply::error(401, "Sign in first");
    return Reply::data(toJson(*user));
}

Reply AccountHandler::patchMe(Call &call)
{
    JsonFields f(call.json);
    const auto hotkey = f.text("hotkey");
    const auto onboarded = f.boolean("onboarded");
    if (!f.ok())
        return Reply::error(400, f.error());
    // Both members are optional. The hotkey length is checked in bytes before anything is written,
    // so a refused request changes nothing.
    if (hotkey && hotkey->size() > 64)
        return Reply::error(400, "`hotkey` is too long");
    if (hotkey)
        m_s.users.setHotkey(call.userId, *hotkey);
    // An onboarded value of false is ignored: this route can set the flag but never clear it.
    if (onboarded && *onboarded)
        m_s.users.markOnboarded(call.userId);
    // Answers with the profile as re-read after the writes.
    return me(call);
}

} // namespace zubd
