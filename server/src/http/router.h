#pragma once

#include "server/src/http/reply.h"
#include "server/src/intake/intake.h"

#include <functional>
#include <regex>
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

    void add(std::string method, std::string pattern, Access access, Body body, Handler handler, Lane lane = Requests);
    void install(httplib::Server &server) const;
    // What a request may send and where it runs, decided from its head alone.
    [[nodiscard]] Admission admission(const RequestHead &head) const;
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
        std::regex matcher;
        std::string logName; // the pattern with "{id}" for each capture
    };

    UserStore &m_users;
    BodyLimits m_limits;
    std::vector<std::string> m_trustedProxies;
    std::vector<Route> m_routes;
};

} // namespace zubd
