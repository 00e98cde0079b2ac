/*
 * Parses an HTTP/1.x request head at the front of a receive buffer without consuming it, and
 * writes an accepted head out again for forwarding. parseRequestHead rejects bare LFs, waits for
 * the blank line and checks the size. It then validates the start line and each header, noting
 * length, encodings, Expect and Connection in RequestHead. serialiseHead rebuilds the head from
 * the headers kept.
 */
#include "server/src/intake/requesthead.h"

#include <charconv>

namespace zubd {

namespace {

std::string lower(std::string_view s)
{
    std::string out(s);
    for (auto &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// HTTP token characters, used for methods and header names; spaces, colons, slashes and control
// bytes all fail.
bool tokenChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == '!' || c == '#' || c == '$' || c == '%' || c == '&' || c == '\'' || c == '*' || c == '+'
        || c == '^' || c == '`' || c == '|' || c == '~';
}

// Needs exactly two single spaces: "GET /a HTTP/1.1" passes, while a leading, doubled or third
// space, as in "GET /a b HTTP/1.1", fails. Because the spaces are not adjacent, target is never
// empty when front() reads it below.
bool parseStartLine(std::string_view line, RequestHead &head)
{
    const auto sp1 = line.find(' ');
    if (sp1 == std::string_view::npos || sp1 == 0)
        return false;
    const auto sp2 = line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || sp2 == sp1 + 1 || line.find(' ', sp2 + 1) != std::string_view::npos)
        return false;
    head.method = std::string(line.substr(0, sp1));
    head.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    head.version = std::string(line.substr(sp2 + 1));
    for (char c : head.method)
        if (!tokenChar(c))
            return false;
    if (head.version != "HTTP/1.1" && head.version != "HTTP/1.0")
        return false;
    // Only targets starting with a slash pass, so absolute URLs and "*" are refused.
    if (head.target.front() != '/')
        return false;
    for (char c : head.target)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    // For "/a?b=1" path is "/a"; without a '?' find gives npos and the whole target is kept.
    head.path = head.target.substr(0, head.target.find('?'));
    return true;
}

} // namespace

std::string RequestHead::header(std::string_view lowerName) const
{
    for (const auto &[name, value] : headers)
        if (name == lowerName)
            return value;
    return {};
}

HeadParse parseRequestHead(std::string_view buffer, std::size_t maxBytes)
{
    HeadParse out;
    const auto end = buffer.find("\r\n\r\n");
    // A line ended by a bare LF is refused as soon as it is seen: waiting for a CRLF that such
    // a client never sends would only hold it until the header timeout.
    const auto scanned = buffer.substr(0, end == std::string_view::npos ? buffer.size() : end + 4);
    for (auto lf = scanned.find('\n'); lf != std::string_view::npos; lf = scanned.find('\n', lf + 1))
        if (lf == 0 || scanned[lf - 1] != '\r') {
            out.status = HeadStatus::Malformed;
            return out;
        }
    if (end == std::string_view::npos) {
        // A buffer already over maxBytes with no blank line cannot become a valid head, so it ends
        // as TooLarge instead of waiting.
        out.status = buffer.size() > maxBytes ? HeadStatus::TooLarge : HeadStatus::Incomplete;
        return out;
    }
    // For "GET / HTTP/1.1" followed by CRLF CRLF, end is 14 and headBytes 18.
    out.headBytes = end + 4;
    if (out.headBytes > maxBytes) {
        out.status = HeadStatus::TooLarge;
        return out;
    }
    out.status = HeadStatus::Malformed;
    auto &head = out.head;
    // Keeping the first CRLF of the blank line makes every header line end in CRLF, so removing
    // two bytes after each line below is always right.
    std::string_view rest = buffer.substr(0, end + 2);
    const auto firstEnd = rest.find("\r\n");
    if (!parseStartLine(rest.substr(0, firstEnd), head))
        return out;
    rest.remove_prefix(firstEnd + 2);
    int lengths = 0;
    while (!rest.empty()) {
        const auto lineEnd = rest.find("\r\n");
        const auto line = rest.substr(0, lineEnd);
        rest.remove_prefix(lineEnd + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0)
            return out;
        for (char c : line.substr(0, colon))
            if (!tokenChar(c))
                return out;
        const auto value = trimmed(line.substr(colon + 1));
        // A NUL would cut the value short in whatever reads it as a C string.
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
            return out;
        auto name = lower(line.substr(0, colon));
        if (name == "content-length") {
            // Two lengths, or one that is not a plain number, are how requests are smuggled
            // past a proxy; neither is read.
            std::uint64_t n = 0;
            const auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // Refused: a sign, "12abc" (p stops short), a value above 2^64-1 (ec is set), and any
            // second Content-Length, even one equal to the first.
            if (ec != std::errc() || p != value.data() + value.size() || ++lengths > 1)
                return out;
            head.contentLength = n;
        } else if (name == "transfer-encoding") {
            head.hasTransferEncoding = true;
        } else if (name == "content-encoding") {
            if (lower(value) != "identity")
                head.hasContentEncoding = true;
        } else if (name == "expect") {
            if (lower(value) != "100-continue")
                return out;
            head.expectsContinue = true;
            // Skipping emplace_back leaves Expect out of headers, so serialiseHead never forwards
            // it; Range is left out the same way.
            continue;
        } else if (name == "range") {
            // Nothing here is served in parts, and the library's parser of this header is a
            // regular expression run over client text.
            continue;
        } else if (name == "connection") {
            // Any value containing close in any case, such as "Keep-Alive, Close", sets
            // closeAfter; the header itself is kept.
            if (lower(value).find("close") != std::string::npos)
                head.closeAfter = true;
        }
        head.headers.emplace_back(std::move(name), std::string(value));
    }
    // HTTP/1.0 closes by default unless the first Connection header mentions keep-alive.
    if (head.version == "HTTP/1.0" && lower(head.header("connection")).find("keep-alive") == std::string::npos)
        head.closeAfter = true;
    out.status = HeadStatus::Complete;
    return out;
}

std::string serialiseHead(const RequestHead &head)
{
    std::string out = head.method + " " + head.target + " " + head.version + "\r\n";
    bool hasLength = false;
    for (const auto &[name, value] : head.headers) {
        out += name + ": " + value + "\r\n";
        hasLength = hasLength || name == "content-length";
    }
    // Names were lower-cased when parsed, so the compare above finds a kept length; a head without
    // one gets length 0.
    if (!hasLength)
        out += "content-length: 0\r\n";
    out += "\r\n";
    return out;
}

} // namespace zubd
