/*
 * Registers routes with the HTTP library under plain internal names and runs, for each request,
 * the steps every route shares around its handler. admission() and forUsers() judge a request from
 * its head alone. prepare() matches the path, leaves the captures in a thread-local and rewrites
 * the target to the route's internal name. The library then calls the lambda install() registered,
 * which authenticates, checks the captures, parses the body and writes the handler's Reply.
 * Handler exceptions and library errors become JSON error replies.
 */
#include "server/src/http/router.h"

#include "server/src/auth/secrets.h"
#include "server/src/storage/sqlvalue.h"
#include "server/src/storage/userstore.h"

#include <httplib.h>

#include <algorithm>
#include <iostream>

namespace zubd {

namespace {

using nlohmann::json;

// The scheme is accepted in any case and surrounding spaces are trimmed, e.g. "BEARER abc " gives
// "abc". A shorter header or another scheme gives an empty token, which callers treat as no
// sign-in.
std::string bearerToken(const std::string &header)
{
    if (header.size() < 7)
        return {};
    std::string scheme = header.substr(0, 7);
    for (auto &c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != "bearer ")
        return {};
    auto token = header.substr(7);
    while (!token.empty() && token.front() == ' ')
        token.erase(token.begin());
    while (!token.empty() && token.back() == ' ')
        token.pop_back();
    return token;
}

// Invalid UTF-8 in body strings is replaced rather than making dump() throw, and every reply,
// errors included, is marked no-store.
void write(httplib::Response &res, const Reply &reply)
{
    res.status = reply.status;
    if (!reply.location.empty())
        res.set_header("Location", reply.location);
    if (reply.retryAfter > 0)
        res.set_header("Retry-After", std::to_string(reply.retryAfter));
    if (!reply.rawJson.empty())
        res.set_content(reply.rawJson, "application/json");
    else if (!reply.body.is_null())
        res.set_content(reply.body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
    res.set_header("Cache-Control", "no-store");
}

std::string defaultMessage(int status)
{
    switch (status) {
    case 400:
        return "The request could not be read";
    case 401:
        return "Sign in first";
    case 404:
        return "Not found";
    case 405:
        return "Method not allowed";
    case 413:
        return "The request is larger than this server accepts";
    case 414:
        return "The address is too long";
    case 429:
        return "Too many requests";
    default:
        return status >= 500 ? "Internal server error" : "Request failed";
    }
}

} // namespace

// Accepts 1 to 64 lowercase ASCII letters and digits, so "Ab1" or a 65-character id fails, and
// install() then answers 404.
bool Router::plausibleId(const std::string &id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

namespace {
// Set on the thread running the handler and read by the exception handler on that same thread.
thread_local std::string t_pattern;
}

std::string &Router::currentPattern()
{
    return t_pattern;
}

namespace {
// Filled by prepare() and consumed by the handler lambda, so both must run on the same thread for
// the same request.
thread_local std::vector<std::string> t_captures;
}

void Router::add(std::string method, std::string pattern, Access access, Body body, Handler handler, Lane lane)
{
    RouteMatcher matcher(pattern);
    // The name is the route's index, e.g. "/_route/3" for the fourth route added. Routes are only
    // appended, so each name is unique.
    auto internalPath = "/_route/" + std::to_string(m_routes.size());
    m_routes.push_back(Route{std::move(method), std::move(pattern), access, body, std::move(handler), lane,
                             std::move(matcher), std::move(internalPath)});
}

int Router::find(const RequestHead &head, std::vector<std::string> *captures) const
{
    // Matched on the decoded path, the way the library would have matched it, so that an
    // encoded path gets the limits of the route it reaches. HEAD is answered by GET's route.
    const auto path = httplib::detail::decode_url(head.path, false);
    const auto &method = head.method == "HEAD" ? std::string("GET") : head.method;
    // Routes are tried in the order they were added and the first match wins, so a literal route
    // must be added before a capture route that would also take its path.
    for (std::size_t i = 0; i < m_routes.size(); ++i)
        if (m_routes[i].method == method && m_routes[i].matcher.match(path, captures))
            return static_cast<int>(i);
    return -1;
}

Admission Router::admission(const RequestHead &head) const
{
    const int at = find(head, nullptr);
    if (at < 0) {
        // Unknown routes are answered 404 by the library; nothing they send is worth reading.
        return Admission{false, m_limits.none, Requests};
    }
    const auto &route = m_routes[static_cast<std::size_t>(at)];
    switch (route.body) {
    case Body::None:
        return Admission{false, m_limits.none, route.lane};
    case Body::Json:
        return Admission{true, m_limits.json, route.lane};
    case Body::Multipart:
        return Admission{true, m_limits.multipart, route.lane};
    }
    // Reached only for a value outside the enum, which is treated like Body::None.
    return Admission{false, m_limits.none, route.lane};
}

bool Router::forUsers(const RequestHead &head) const
{
    const int at = find(head, nullptr);
    return at >= 0 && m_routes[static_cast<std::size_t>(at)].access == Access::User;
}

std::optional<std::string> Router::userFor(const RequestHead &head) const
{
    const auto token = bearerToken(head.header("authorization"));
    // Tokens over 256 characters are refused without hashing or a lookup, the same bound install()
    // applies.
    if (token.empty() || token.size() > 256)
        return std::nullopt;
    return m_users.userForToken(tokenHash(token));
}

void Router::prepare(const RequestHead &head, std::string &request) const
{
    t_captures.clear();
    const int at = find(head, &t_captures);
    // The query part, e.g. "?x=1" from target "/notes/a1?x=1" and path "/notes/a1". It is kept
    // after the internal name so the library still parses the parameters.
    const std::string query = head.target.substr(head.path.size());
    const std::string target
        = (at < 0 ? std::string("/_none") : m_routes[static_cast<std::size_t>(at)].internalPath) + query;
    // The forwarded head starts with the method, a space and the target as sent.
    if (request.compare(0, head.method.size() + 1 + head.target.size(), head.method + " " + head.target) == 0)
        request.replace(head.method.size() + 1, head.target.size(), target);
}

std::string Router::clientAddress(const std::string &peer, const std::string &forwardedFor) const
{
    if (forwardedFor.empty()
        || std::find(m_trustedProxies.begin(), m_trustedProxies.end(), peer) == m_trustedProxies.end())
        return peer;
    // Only the entry the proxy itself added is trusted; earlier ones are whatever the client sent.
    auto last = forwardedFor.substr(forwardedFor.rfind(',') == std::string::npos ? 0 : forwardedFor.rfind(',') + 1);
    while (!last.empty() && last.front() == ' ')
        last.erase(last.begin());
    while (!last.empty() && last.back() == ' ')
        last.pop_back();
    return last.empty() || last.size() > 64 ? peer : last;
}

void Router::install(httplib::Server &server) const
{
    for (const auto &route : m_routes) {
        // The lambda holds a reference into m_routes, so every add() must come before install(); a
        // later add could reallocate the vector under it.
        auto fn = [this, &route](const httplib::Request &req, httplib::Response &res) {
            t_pattern = route.matcher.logName();
            Call call;
            call.remoteAddress = clientAddress(req.remote_addr, req.get_header_value("X-Forwarded-For"));
            // Authentication runs here on the real header. The token hash is kept on the call so
            // handlers know which sign-in made the request.
            if (route.access == Access::User) {
                const auto token = bearerToken(req.get_header_value("Authorization"));
                std::optional<std::string> user;
                if (!token.empty() && token.size() <= 256) {
                    call.tokenHash = tokenHash(token);
                    user = m_users.userForToken(call.tokenHash);
                }
                if (!user) {
                    res.set_header("WWW-Authenticate", "Bearer");
                    write(res, Reply::error(401, "Sign in first"));
                    return;
                }
                call.userId = *user;
            }
            // Each capture is moved into params and checked; the first implausible one ends the
            // request with 404 before the handler runs.
            for (auto &capture : t_captures) {
                call.params.push_back(std::move(capture));
                if (!plausibleId(call.params.back())) {
                    write(res, Reply::notFound());
                    return;
                }
            }
            t_captures.clear();
            for (const auto &[k, v] : req.params)
                call.query[k] = v;
            // Parsing is told not to throw, so bad JSON shows up as a discarded value. Bad JSON,
            // an empty body and any non-object all get 400.
            if (route.body == Body::Json) {
                if (req.body.empty()) {
                    write(res, Reply::error(400, "A JSON body is required"));
                    return;
                }
                call.json = json::parse(req.body, nullptr, false);
                if (call.json.is_discarded() || !call.json.is_object()) {
                    write(res, Reply::error(400, "The body must be a JSON object"));
                    return;
                }
            } else if (route.body == Body::Multipart) {
                // Only the part named "audio" is read; its content, name and type are copied into
                // the call.
                if (!req.is_multipart_form_data() || !req.has_file("audio")) {
                    write(res, Reply::error(400, "A multipart form with an `audio` part is required"));
                    return;
                }
                const auto file = req.get_file_value("audio");
                call.fileContent = file.content;
                call.fileName = file.filename;
                call.fileType = file.content_type;
            }
            write(res, route.handler(call));
        };
        // Registered under its own plain name (see prepare()), never under the pattern: the
        // library would match the pattern as a regular expression, whose matcher recurses once
        // per character of the path.
        if (route.method == "GET")
            server.Get(route.internalPath, fn);
        else if (route.method == "POST")
            server.Post(route.internalPath, fn);
        else if (route.method == "PATCH")
            server.Patch(route.internalPath, fn);
        else if (route.method == "DELETE")
            server.Delete(route.internalPath, fn);
    }

    // Logs each handler exception with the method and the route pattern. A MissingReference
    // constraint failure becomes 404 and any other constraint failure 409. An unavailable database
    // becomes 503 with Retry-After of 5 seconds, and anything else becomes 500.
    server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        try {
            std::rethrow_exception(ep);
        } catch (const ConstraintError &e) {
            // Two requests raced over the same record: the loser learns what it would have
            // found a moment later.
            std::cerr << "zubd: " << req.method << ' ' << t_pattern << " conflicted: " << e.what() << '\n';
            if (e.kind() == ConstraintError::Kind::MissingReference)
                write(res, Reply::notFound());
            else
                write(res, Reply::error(409, "The request conflicts with another change; reload and try again."));
            return;
        } catch (const UnavailableError &e) {
            std::cerr << "zubd: " << req.method << ' ' << t_pattern << " failed: " << e.what() << '\n';
            auto reply = Reply::error(503, "The database is not available right now; try again shortly.");
            reply.retryAfter = 5;
            write(res, reply);
            return;
        } catch (const std::exception &e) {
            std::cerr << "zubd: " << req.method << ' ' << t_pattern << " failed: " << e.what() << '\n';
        } catch (...) {
            std::cerr << "zubd: " << req.method << ' ' << t_pattern << " failed\n";
        }
        write(res, Reply::error(500, "Internal server error"));
    });
    // Writes a JSON message only when the response has no body yet, so a body already written is
    // kept.
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty())
            write(res, Reply::error(res.status, defaultMessage(res.status)));
    });
}

} // namespace zubd
