#include "http/router.h"

#include "auth/secrets.h"
#include "storage/sqlvalue.h"
#include "storage/userstore.h"

#include <httplib.h>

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
    if (!reply.rawJson.empty())
        res.set_content(reply.rawJson, "application/json");
    else if (!reply.body.is_null())
        res.set_content(reply.body.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
    res.set_header("Cache-Control", "no-store");
}

std::string defaultMessage(int status)
{
    switch (status) {
    case 400: return "The request could not be read";
    case 401: return "Sign in first";
    case 404: return "Not found";
    case 405: return "Method not allowed";
    case 413: return "The request is larger than this server accepts";
    case 414: return "The address is too long";
    case 429: return "Too many requests";
    default: return status >= 500 ? "Internal server error" : "Request failed";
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

void Router::add(std::string method, std::string pattern, Access access, Body body, Handler handler)
{
    m_routes.push_back(Route{std::move(method), std::move(pattern), access, body, std::move(handler)});
}

void Router::install(httplib::Server &server) const
{
    for (const auto &route : m_routes) {
        auto fn = [this, &route](const httplib::Request &req, httplib::Response &res) {
            Call call;
            call.remoteAddress = req.remote_addr;
            if (route.access == Access::User) {
                const auto token = bearerToken(req);
                std::optional<std::string> user;
                if (!token.empty() && token.size() <= 256)
                    user = m_users.userForToken(tokenHash(token));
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
