/*
 * Builds the Reply values handlers return. The router's write() sends rawJson when it is
 * non-empty, otherwise body unless it is null, so each factory leaves the member it does not use
 * empty.
 */
#include "server/src/http/reply.h"

namespace zubd {

Reply Reply::data(nlohmann::json value, int status)
{
    return Reply{status, nlohmann::json{{"data", std::move(value)}}, {}, {}, 0};
}

Reply Reply::serialised(std::string json, int status)
{
    Reply r{status, nullptr, {}, std::move(json), 0};
    return r;
}

Reply Reply::members(nlohmann::json object, int status)
{
    return Reply{status, std::move(object), {}, {}, 0};
}

Reply Reply::error(int status, const std::string &message)
{
    return Reply{status, nlohmann::json{{"error", message}}, {}, {}, 0};
}

Reply Reply::notFound()
{
    return error(404, "Not found");
}

Reply Reply::noContent()
{
    // A null body makes the router send no content at all.
    return Reply{204, nullptr, {}, {}, 0};
}

Reply Reply::redirect(const std::string &location)
{
    return Reply{302, nullptr, location, {}, 0};
}

} // namespace zubd
