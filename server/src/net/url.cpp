/*
 * Splits http and https URLs into scheme, host, port and path, and rebuilds an origin from them
 * for the fetch client; it also percent-encodes values and recognises loopback http URLs. parse
 * accepts only part of URL syntax: no user info, no empty host, and numeric ports from 1 to 65535.
 */
#include "server/src/net/url.h"

#include <cctype>
#include <charconv>

namespace zubd {

std::string Url::origin() const
{
    const bool defaultPort = (scheme == "http" && port == 80) || (scheme == "https" && port == 443);
    const bool ipv6 = host.find(':') != std::string::npos;
    std::string h = ipv6 ? "[" + host + "]" : host;
    return scheme + "://" + h + (defaultPort ? "" : ":" + std::to_string(port));
}

std::optional<Url> Url::parse(const std::string &text)
{
    Url u;
    const auto schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos)
        return std::nullopt;
    u.scheme = text.substr(0, schemeEnd);
    for (auto &c : u.scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (u.scheme != "http" && u.scheme != "https")
        return std::nullopt;
    const auto rest = text.substr(schemeEnd + 3);
    const auto pathStart = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, pathStart);
    u.path = pathStart == std::string::npos ? "/" : rest.substr(pathStart);
    if (!u.path.empty() && u.path.front() != '/')
        u.path = "/" + u.path;
    // Any '@' in the authority refuses the URL, so user info is never accepted.
    if (authority.find('@') != std::string::npos || authority.empty())
        return std::nullopt;
    u.port = u.scheme == "https" ? 443 : 80;
    std::string portText;
    // "[::1]:8080" gives host "::1" and port text "8080"; any character after the bracket other
    // than ':' fails.
    if (authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos)
            return std::nullopt;
        u.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return std::nullopt;
            portText = authority.substr(close + 2);
        }
    } else {
        // Hosts without brackets split at the first colon, so "h:1:2" gives port text "1:2", which
        // from_chars then refuses.
        const auto colon = authority.find(':');
        u.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portText = authority.substr(colon + 1);
    }
    if (!portText.empty()) {
        int port = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (ec != std::errc() || end != portText.data() + portText.size() || port <= 0 || port > 65535)
            return std::nullopt;
        u.port = port;
    }
    if (u.host.empty())
        return std::nullopt;
    return u;
}

std::string urlEncode(const std::string &value)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : value) {
        // Letters, digits and - _ . ~ pass unchanged; every other byte becomes %XX in upper-case
        // hex, so a space becomes "%20".
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    return out;
}

bool isLoopbackHttpUrl(const std::string &text)
{
    const auto u = Url::parse(text);
    if (!u || u->scheme != "http")
        return false;
    if (u->host == "localhost" || u->host == "::1")
        return true;
    return u->host.rfind("127.", 0) == 0 && u->host.find_first_not_of("0123456789.") == std::string::npos;
}

} // namespace zubd
