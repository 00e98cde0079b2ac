/*
 * Compiles a route pattern once into a list of literal and capture segments, then compares request
 * paths against that list. The constructor refuses any other kind of segment, so a pattern it
 * accepts is matched without a regular expression.
 */
#include "server/src/http/routematcher.h"

#include <stdexcept>

namespace zubd {

namespace {

constexpr std::string_view kCapture = "([^/]+)";

} // namespace

RouteMatcher::RouteMatcher(std::string_view pattern)
{
    if (pattern.empty() || pattern.front() != '/')
        throw std::invalid_argument("a route pattern starts with /: " + std::string(pattern));
    std::string_view rest = pattern.substr(1);
    // Each turn takes one segment. For example, "/notes/([^/]+)/title" yields literal "notes", a
    // capture and literal "title", with m_logName "/notes/{id}/title".
    while (true) {
        // The capture holds a slash of its own, so it is recognised before the path is cut.
        const bool capture = rest.substr(0, kCapture.size()) == kCapture;
        const auto slash
            = capture ? (rest.size() == kCapture.size() ? std::string_view::npos : kCapture.size()) : rest.find('/');
        // A capture must be the whole segment, so "([^/]+)x" is refused here rather than kept as a
        // literal.
        if (capture && slash != std::string_view::npos && rest[slash] != '/')
            throw std::invalid_argument("unsupported route pattern: " + std::string(pattern));
        const auto piece = rest.substr(0, slash);
        Segment segment;
        if (capture) {
            segment.capture = true;
            m_logName += "/{id}";
        } else {
            // Anything else that looks like a regular expression would silently match nothing.
            if (piece.find_first_of("()[]*+?\\^$|.{}") != std::string_view::npos)
                throw std::invalid_argument("unsupported route pattern: " + std::string(pattern));
            segment.literal = std::string(piece);
            m_logName += "/" + segment.literal;
        }
        m_segments.push_back(std::move(segment));
        if (slash == std::string_view::npos)
            break;
        // Skips the segment and its slash. A trailing slash, as in "/notes/", leaves an empty
        // rest, which becomes an empty literal that only an equally trailing slash in the path
        // matches.
        rest.remove_prefix(slash + 1);
    }
}

bool RouteMatcher::match(std::string_view path, std::vector<std::string> *captures) const
{
    if (path.empty() || path.front() != '/')
        return false;
    std::string_view rest = path.substr(1);
    // Captures are gathered apart and appended only on a full match, so a failed attempt leaves
    // the caller's vector as it was; find() relies on this while it tries routes in turn.
    std::vector<std::string> found;
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        const auto slash = rest.find('/');
        const bool last = i + 1 == m_segments.size();
        // The last segment must end the path; every other must be followed by one.
        if (last != (slash == std::string_view::npos))
            return false;
        const auto piece = rest.substr(0, slash);
        const auto &segment = m_segments[i];
        if (segment.capture) {
            // An empty capture, as in "/notes//title", is refused, so every captured value has at
            // least one character.
            if (piece.empty())
                return false;
            found.emplace_back(piece);
        } else if (piece != segment.literal) {
            return false;
        }
        if (!last)
            rest.remove_prefix(slash + 1);
    }
    if (captures)
        captures->insert(captures->end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

} // namespace zubd
