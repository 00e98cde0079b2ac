/*
 * Registers the public GET /healthz route and answers it by running SELECT 1 in a database read. A
 * StorageError is logged to standard error and becomes a 503 with retryAfter 5; otherwise the
 * reply is 200 with status ok.
 */
#include "server/src/handlers/healthhandler.h"

#include <iostream>

namespace zubd {

void HealthHandler::registerRoutes(Router &router)
{
    router.add("GET", "/healthz", Router::Access::Public, Router::Body::None, [this](Call &c) {
        return health(c);
    });
}

Reply HealthHandler::health(Call &)
{
    try {
        m_s.db.read([](Connection &c) {
            c.query("SELECT 1", {});
        });
    } catch (const StorageError &e) {
        std::cerr << "zubd: health check: " << e.what() << '\n';
        auto reply = Reply::members(nlohmann::json{{"status", "unavailable"}}, 503);
        reply.retryAfter = 5;
        return reply;
    }
    return Reply::members(nlohmann::json{{"status", "ok"}});
}

} // namespace zubd
