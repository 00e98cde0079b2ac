/*
 * Implements HttpFetch with cpp-httplib, building a fresh client for each call. The URL is parsed
 * by Url: its origin picks the server and its path becomes the request target. The library's
 * result is turned into a FetchReply, and the client is destroyed on return, so no connection
 * carries over between calls.
 */
#include "server/src/net/httpfetch.h"

#include "server/src/net/url.h"

#include <httplib.h>

namespace zubd {

namespace {

struct Target
{
    std::unique_ptr<httplib::Client> client;
    std::string path;
};

// Connecting is limited to 10 seconds whatever the timeout, while reading and writing each use
// timeoutSeconds; a URL Url::parse refuses gives nullopt.
std::optional<Target> open(const std::string &url, int timeoutSeconds)
{
    const auto parsed = Url::parse(url);
    if (!parsed)
        return std::nullopt;
    auto client = std::make_unique<httplib::Client>(parsed->origin());
    client->set_connection_timeout(10, 0);
    client->set_read_timeout(timeoutSeconds, 0);
    client->set_write_timeout(timeoutSeconds, 0);
    client->enable_server_certificate_verification(true);
    return Target{std::move(client), parsed->path};
}

httplib::Headers toHeaders(const HttpFetch::Headers &headers)
{
    httplib::Headers out;
    for (const auto &[k, v] : headers)
        out.emplace(k, v);
    return out;
}

FetchReply fromResult(const httplib::Result &result)
{
    // A failed result has no response, so status stays 0 and the library's error text fills error.
    // Any received status, 4xx and 5xx included, comes back with its body and an empty error.
    if (!result)
        return FetchReply{0, {}, httplib::to_string(result.error())};
    return FetchReply{result->status, result->body, {}};
}

FetchReply badUrl(const std::string &url)
{
    return FetchReply{0, {}, "not an http(s) URL"};
}

} // namespace

FetchReply HttplibFetch::get(const std::string &url, const Headers &headers)
{
    auto target = open(url, m_timeoutSeconds);
    if (!target)
        return badUrl(url);
    return fromResult(target->client->Get(target->path, toHeaders(headers)));
}

FetchReply HttplibFetch::post(const std::string &url, const Headers &headers, const std::string &body,
                              const std::string &contentType)
{
    auto target = open(url, m_timeoutSeconds);
    if (!target)
        return badUrl(url);
    return fromResult(target->client->Post(target->path, toHeaders(headers), body, contentType));
}

FetchReply HttplibFetch::postMultipart(const std::string &url, const Headers &headers,
                                       const std::vector<FormFile> &parts)
{
    auto target = open(url, m_timeoutSeconds);
    if (!target)
        return badUrl(url);
    httplib::MultipartFormDataItems items;
    // Fields go in the order of the library's MultipartFormData: name, content, filename, content
    // type.
    for (const auto &p : parts)
        items.push_back(httplib::MultipartFormData{p.name, p.content, p.filename, p.contentType});
    return fromResult(target->client->Post(target->path, toHeaders(headers), items));
}

} // namespace zubd
