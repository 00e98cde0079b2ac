/*
 * Handlers for the signed-in user's /api/notes routes, all working through the shared Services
 * reference.
 */
#pragma once

#include "server/src/handlers/context.h"
#include "server/src/http/router.h"

namespace zubd {

class NotesHandler
{
public:
    explicit NotesHandler(Services &services)
        : m_s(services)
    { }
    void registerRoutes(Router &router);

    Reply list(Call &call);
    Reply search(Call &call);
    Reply create(Call &call);
    Reply get(Call &call);
    Reply patch(Call &call);
    Reply remove(Call &call);

private:
    Services &m_s;
};

} // namespace zubd
