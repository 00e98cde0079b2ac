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

std::string bearerToken(const httplib::Request &req)
{
    const auto header = req.get_header_value("Authorization");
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
thread_local std::string t_pattern;
}

std::string &Router::currentPattern()
{
    return t_pattern;
}

void Router::add(std::string method, std::string pattern, Access access, Body body, Handler handler, Lane lane)
{
    std::regex matcher(pattern);
    std::string logName = pattern;
    for (std::size_t at; (at = logName.find("([^/]+)")) != std::string::npos;)
        logName.replace(at, 7, "{id}");
    m_routes.push_back(Route{std::move(method), std::move(pattern), access, body, std::move(handler), lane,
                             std::move(matcher), std::move(logName)});
}

Admission Router::admission(const RequestHead &head) const
{
    // Matched the way the library will match it, so that an encoded path gets the limits of
    // the route it reaches.
    const auto path = httplib::detail::decode_url(head.path, false);
    for (const auto &route : m_routes) {
        if (route.method != head.method || !std::regex_match(path, route.matcher))
            continue;
        switch (route.body) {
        case Body::None:
            return Admission{false, m_limits.none, route.lane};
        case Body::Json:
            return Admission{true, m_limits.json, route.lane};
        case Body::Multipart:
            return Admission{true, m_limits.multipart, route.lane};
        }
    }
    // Unknown routes are answered 404 by the library; nothing they send is worth reading.
    return Admission{false, m_limits.none, Requests};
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
        auto fn = [this, &route](const httplib::Request &req, httplib::Response &res) {
            t_pattern = route.logName;
            Call call;
            call.remoteAddress = clientAddress(req.remote_addr, req.get_header_value("X-Forwarded-For"));
            if (route.access == Access::User) {
                const auto token = bearerToken(req);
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
            for (std::size_t i = 1; i < req.matches.size(); ++i) {
                call.params.push_back(req.matches[i].str());
                if (!plausibleId(call.params.back())) {
                    write(res, Reply::notFound());
                    return;
                }
            }
            for (const auto &[k, v] : req.params)
                call.query[k] = v;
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
        if (route.method == "GET")
            server.Get(route.pattern, fn);
        else if (route.method == "POST")
            server.Post(route.pattern, fn);
        else if (route.method == "PATCH")
            server.Patch(route.pattern, fn);
        else if (route.method == "DELETE")
            server.Delete(route.pattern, fn);
    }

    server.set_exception_handler([](const httplib::Request &req, httplib::Response &res, std::exception_ptr ep) {
        try {
            std::rethrow_exception(ep);
        } catch (const ConstraintError &e) {
            // Two requests raced over the same record: the loser learns what it would have
            // found a moment later.
            std::cerr << "zubd: " << req.method << ' ' << req.path << " conflicted: " << e.what() << '\n';
            if (e.kind() == ConstraintError::Kind::MissingReference)
                write(res, Reply::notFound());
            else
                write(res, Reply::error(409, "The request conflicts with another change; reload and try again."));
            return;
        } catch (const UnavailableError &e) {
            std::cerr << "zubd: " << req.method << ' ' << req.path << " failed: " << e.what() << '\n';
            auto reply = Reply::error(503, "The database is not available right now; try again shortly.");
            reply.retryAfter = 5;
            write(res, reply);
            return;
        } catch (const std::exception &e) {
            std::cerr << "zubd: " << req.method << ' ' << req.path << " failed: " << e.what() << '\n';
        } catch (...) {
            std::cerr << "zubd: " << req.method << ' ' << req.path << " failed\n";
        }
        write(res, Reply::error(500, "Internal server error"));
    });
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        if (res.body.empty())
            write(res, Reply::error(res.status, defaultMessage(res.status)));
    });
}

} // namespace zubd
