#pragma once

#include "server/src/handlers/context.h"
#include "server/src/http/router.h"

#include <mutex>
#include <string>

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
    // Made once, at this service's cost for new passwords.
    const std::string &decoyHash();

    Services &m_s;
    std::once_flag m_decoyMade;
    std::string m_decoy;
};

} // namespace zubd
