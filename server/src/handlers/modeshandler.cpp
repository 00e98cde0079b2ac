/*
 * Maps the signed-in user's /api/modes routes onto the mode store: list, create, patch and delete.
 * Each is scoped by call.userId, and for a single mode by the identifier the route pattern
 * captures into params[0]. Bodies are read through JsonFields, and one ok() check after all reads
 * turns any bad member into a 400.
 */
#include "server/src/handlers/modeshandler.h"

#include "server/src/handlers/wire.h"
#include "server/src/http/jsonfields.h"

namespace zubd {

void ModesHandler::registerRoutes(Router &router)
{
    using A = Router::Access;
    using B = Router::Body;
    router.add("GET", "/api/modes", A::User, B::None, [this](Call &c) {
        return list(c);
    });
    router.add("POST", "/api/modes", A::User, B::Json, [this](Call &c) {
        return create(c);
    });
    router.add("PATCH", R"(/api/modes/([^/]+))", A::User, B::Json, [this](Call &c) {
        return patch(c);
    });
    router.add("DELETE", R"(/api/modes/([^/]+))", A::User, B::None, [this](Call &c) {
        return remove(c);
    });
}

Reply ModesHandler::list(Call &call)
{
    return Reply::data(toJsonList(m_s.modes.list(call.userId)));
}

Reply ModesHandler::create(Call &call)
{
    JsonFields f(call.json);
    // Both name and prompt are required on create. within does nothing when the name is missing or
    // an earlier read already failed.
    const auto name = f.text("name", JsonFields::Need::Required);
    f.within(name, kModeNameLimit);
    const auto prompt = f.text("prompt", JsonFields::Need::Required);
    if (!f.ok())
        return Reply::error(400, f.error());
    return Reply::data(toJson(m_s.modes.create(call.userId, *name, *prompt)), 201);
}

Reply ModesHandler::patch(Call &call)
{
    JsonFields f(call.json);
    // Both members are optional here, so a body that sends only prompt leaves the name untouched.
    const auto name = f.text("name");
    f.within(name, kModeNameLimit);
    const auto prompt = f.text("prompt");
    if (!f.ok())
        return Reply::error(400, f.error());
    // A false result from the store becomes 404.
    if (!m_s.modes.patch(call.userId, call.params.at(0), name, prompt))
        return Reply::notFound();
    // The reply is the mode as the list now shows it; if it is no longer listed, the reply is
    // still 404.
    for (const auto &m : m_s.modes.list(call.userId))
        if (m.id == call.params.at(0))
            return Reply::data(toJson(m));
    return Reply::notFound();
}

Reply ModesHandler::remove(Call &call)
{
    if (!m_s.modes.remove(call.userId, call.params.at(0)))
        return Reply::notFound();
    return Reply::data(nlohmann::json{{"id", call.params.at(0)}});
}

} // namespace zubd
