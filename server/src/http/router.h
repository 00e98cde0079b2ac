#pragma once

#include "http/reply.h"

#include <functional>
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
class Router {
public:
    enum class Access { Public, User };
    enum class Body { None, Json, Multipart };
    using Handler = std::function<Reply(Call &)>;

    explicit Router(UserStore &users) : m_users(users) {}

    void add(std::string method, std::string pattern, Access access, Body body, Handler handler);
    void install(httplib::Server &server) const;

    // Whether an identifier from a path or query can name a record at all.
    static bool plausibleId(const std::string &id);

private:
    struct Route {
        std::string method;
        std::string pattern;
        Access access;
        Body body;
        Handler handler;
    };

    UserStore &m_users;
    std::vector<Route> m_routes;
};

} // namespace zubd
