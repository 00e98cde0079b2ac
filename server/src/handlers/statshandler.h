/*
 * Handler for the signed-in user's GET /api/stats route, working through the shared Services
 * reference.
 */
#pragma once

#include "server/src/handlers/context.h"
#include "server/src/http/router.h"

namespace zubd {

class StatsHandler
{
public:
    explicit StatsHandler(Services &services)
        : m_s(services)
    { }
    void registerRoutes(Router &router);

    Reply stats(Call &call);

private:
    Services &m_s;
};

} // namespace zubd
