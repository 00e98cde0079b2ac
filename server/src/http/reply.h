#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace zubd {

// What a handler answers; the router turns it into an HTTP response.
struct Reply
{
    int status = 200;
    nlohmann::json body;
    std::string location; // for redirects
    std::string rawJson; // an already serialised body, used instead of `body` when set
    int retryAfter = 0; // seconds, sent as Retry-After when above 0

    // A body serialised by the caller (large lists, where building a JSON tree would cost
    // more than the query).
    static Reply serialised(std::string json, int status = 200);

    // Resource replies wrap their record or list in `data`.
    static Reply data(nlohmann::json value, int status = 200);
    // Processing replies carry their members at the top level.
    static Reply members(nlohmann::json object, int status = 200);
    static Reply error(int status, const std::string &message);
    static Reply notFound();
    static Reply noContent();
    static Reply redirect(const std::string &location);
};

// A request as the handlers see it: already authenticated, body already parsed.
struct Call
{
    std::string userId; // empty for the account endpoints
    std::string tokenHash; // of the bearer token that signed the request in
    std::string remoteAddress;
    std::vector<std::string> params; // path captures in order
    std::map<std::string, std::string> query;
    nlohmann::json json; // the parsed body for JSON routes (always an object)
    // The uploaded file for multipart routes.
    std::string fileContent;
    std::string fileName;
    std::string fileType;
};

} // namespace zubd
