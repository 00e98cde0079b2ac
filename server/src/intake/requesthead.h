#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zubd {

// The start line and headers of one request, read before any of its body is accepted, so
// that limits can be applied while the body is still on the wire.
struct RequestHead
{
    std::string method;
    std::string target; // as sent, query included
    std::string path; // without the query
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case

    std::optional<std::uint64_t> contentLength;
    bool hasTransferEncoding = false;
    bool hasContentEncoding = false; // any coding other than identity
    bool expectsContinue = false;
    bool closeAfter = false; // the client asked for the connection to end with this reply

    [[nodiscard]] std::string header(std::string_view lowerName) const;
};

enum class HeadStatus { Complete, Incomplete, Malformed, TooLarge };

struct HeadParse
{
    HeadStatus status = HeadStatus::Incomplete;
    RequestHead head;
    std::size_t headBytes = 0; // bytes up to and including the blank line
};

// Looks for a complete head at the start of `buffer`; a head over `maxBytes` is TooLarge.
HeadParse parseRequestHead(std::string_view buffer, std::size_t maxBytes);

// The head written out again without the hop-by-hop headers this layer has already dealt
// with (Expect), ready to be followed by the body.
std::string serialiseHead(const RequestHead &head);

} // namespace zubd
