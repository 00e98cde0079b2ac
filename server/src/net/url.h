#pragma once

#include <optional>
#include <string>

namespace zubd {

// The pieces of an http(s) URL that an HTTP client needs.
struct Url
{
    std::string scheme; // "http" or "https"
    std::string host;
    int port = 0;
    std::string path; // starts with '/', may carry a query

    [[nodiscard]] std::string origin() const;
    static std::optional<Url> parse(const std::string &text);
};

// Percent-encodes a query value (RFC 3986 unreserved characters stay).
std::string urlEncode(const std::string &value);

// True for http://127.x.x.x, http://localhost and http://[::1] (RFC 8252 loopback redirects).
bool isLoopbackHttpUrl(const std::string &text);

} // namespace zubd
