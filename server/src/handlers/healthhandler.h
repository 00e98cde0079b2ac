#pragma once

#include "server/src/handlers/context.h"
#include "server/src/http/router.h"

namespace zubd {

// GET /healthz for load balancers and supervisors: 200 while the database answers, 503
// otherwise. Needs no sign-in and says nothing else about the service.
class HealthHandler
{
public:
    explicit HealthHandler(Services &services)
        : m_s(services)
    { }
    void registerRoutes(Router &router);

private:
    Reply health(Call &call);

    Services &m_s;
};

} // namespace zubd
