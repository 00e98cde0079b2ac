#pragma once

#include "server/src/handlers/context.h"
#include "server/src/http/router.h"

namespace zubd {

// Sign-up, the e-mail and password token exchange, and the profile.
class AccountHandler
{
public:
    explicit AccountHandler(Services &services)
        : m_s(services)
    { }
    void registerRoutes(Router &router);

    Reply signup(Call &call);
    Reply token(Call &call);
    Reply logout(Call &call);
    Reply me(Call &call);
    Reply patchMe(Call &call);

private:
    Services &m_s;
};

} // namespace zubd
