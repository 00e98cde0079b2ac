#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zubd {

// One route's path pattern: literal segments and "([^/]+)" for a segment that is captured.
// Matching walks the path once, segment by segment, with no recursion and no backtracking,
// so the length of a path costs time in proportion and never stack.
class RouteMatcher
{
public:
    // Throws std::invalid_argument for a pattern that is not made of those two kinds of segment.
    explicit RouteMatcher(std::string_view pattern);

    // Whether the whole of `path` matches; the captured segments are appended to `captures`.
    bool match(std::string_view path, std::vector<std::string> *captures = nullptr) const;

    // The pattern with "{id}" in place of each capture, for logs.
    [[nodiscard]] const std::string &logName() const { return m_logName; }

private:
    struct Segment
    {
        std::string literal;
        bool capture = false;
    };
    std::vector<Segment> m_segments;
    std::string m_logName;
};

} // namespace zubd
