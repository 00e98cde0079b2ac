#pragma once

#include "server/src/handlers/context.h"
#include "server/src/http/router.h"

namespace zubd {

// The three addresses of the Google sign-in for the desktop client.
class GoogleHandler
{
public:
    explicit GoogleHandler(Services &services)
        : m_s(services)
    { }
    void registerRoutes(Router &router);

    Reply start(Call &call);
    Reply callback(Call &call);
    Reply token(Call &call);

private:
    Services &m_s;
};

} // namespace zubd
