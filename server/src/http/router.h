#pragma once

#include "server/src/http/reply.h"
#include "server/src/http/routematcher.h"
#include "server/src/intake/intake.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace zubd {

class UserStore;

// Maps methods and paths to handlers and does what every route shares: bearer
// authentication, body parsing and validation of path identifiers, and the translation of
// failures to statuses — all in this one place.
class Router
{
public:
    enum class Access { Public, User };
    enum class Body { None, Json, Multipart };
    // Work queues: quick reads and writes; transcription and backend calls; password
    // hashing and sign-in round trips. A busy lane never delays another.
    enum Lane : int { Requests = 0, Processing = 1, Accounts = 2, LaneCount = 3 };
    using Handler = std::function<Reply(Call &)>;

    struct BodyLimits
    {
        std::size_t json = 1024 * 1024;
        std::size_t multipart = 25 * 1024 * 1024;
        std::size_t none = 4096; // routes that read no body still take a stray small one
    };

    Router(UserStore &users, BodyLimits limits, std::vector<std::string> trustedProxies = {})
        : m_users(users)
        , m_limits(limits)
        , m_trustedProxies(std::move(trustedProxies))
    { }

    // `pattern` is a path whose segments are literal or "([^/]+)", a captured identifier.
    void add(std::string method, std::string pattern, Access access, Body body, Handler handler, Lane lane = Requests);
    void install(httplib::Server &server) const;
    // What a request may send and where it runs, decided from its head alone.
    [[nodiscard]] Admission admission(const RequestHead &head) const;
    // Whether the route a request reaches is for signed-in users only.
    [[nodiscard]] bool forUsers(const RequestHead &head) const;
    // The user whose bearer token the request carries; nullopt without a live one.
    [[nodiscard]] std::optional<std::string> userFor(const RequestHead &head) const;
    // Matches the request here and rewrites its target in `request` (the head as the intake
    // forwards it, then the body) to the matched route's own name, keeping the query, so that
    // the library finds the route by a plain comparison; the path's captures wait for the
    // handler on this thread. A path no route takes is renamed so that nothing matches it.
    void prepare(const RequestHead &head, std::string &request) const;
    // The client's address: the peer, or the last address a trusted proxy appended.
    [[nodiscard]] std::string clientAddress(const std::string &peer, const std::string &forwardedFor) const;

    // The pattern of the route the current thread is handling, for the access log; cleared
    // before each request.
    static std::string &currentPattern();

    // Whether an identifier from a path or query can name a record at all.
    static bool plausibleId(const std::string &id);

private:
    struct Route
    {
        std::string method;
        std::string pattern;
        Access access;
        Body body;
        Handler handler;
        Lane lane;
        RouteMatcher matcher;
        std::string internalPath; // what the library is told the route is called
    };
    // The route a request reaches (its index, or -1) with the path's captures.
    [[nodiscard]] int find(const RequestHead &head, std::vector<std::string> *captures) const;

    UserStore &m_users;
    BodyLimits m_limits;
    std::vector<std::string> m_trustedProxies;
    std::vector<Route> m_routes;
};

} // namespace zubd
