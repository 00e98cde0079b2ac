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
        , m_startsByAddress(services.clock, {kStartsPerAddress, kStartWindowSeconds, 0, 0})
    { }
    // A person starts a sign-in a few times at most in ten minutes; each start stores a flow.
    static constexpr int kStartsPerAddress = 20;
    static constexpr int kStartWindowSeconds = 600;
    void registerRoutes(Router &router);

    Reply start(Call &call);
    Reply callback(Call &call);
    Reply token(Call &call);

private:
    Services &m_s;
    RateLimiter m_startsByAddress;
};

} // namespace zubd
