#pragma once

#include "server/src/handlers/context.h"
#include "server/src/http/router.h"

namespace zubd {

// Todos and related notes for a note, each within what its folder allows.
class EnrichHandler
{
public:
    static constexpr double kRelatedThreshold = 0.15;
    static constexpr std::size_t kMaxRelated = 5;

    explicit EnrichHandler(Services &services)
        : m_s(services)
    { }
    void registerRoutes(Router &router);

    Reply enrich(Call &call);

private:
    std::vector<std::string> relatedNotes(const std::string &userId, const std::string &noteId);

    Services &m_s;
};

} // namespace zubd
