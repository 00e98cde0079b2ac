#include "server/src/handlers/statshandler.h"

#include "server/src/handlers/wire.h"
#include "server/src/processing/throwbacks.h"

namespace zubd {

void StatsHandler::registerRoutes(Router &router)
{
    router.add("GET", "/api/stats", Router::Access::User, Router::Body::None, [this](Call &c) {
        return stats(c);
    });
}

Reply StatsHandler::stats(Call &call)
{
    // One day in microseconds: 86,400 seconds times 1,000,000.
    constexpr std::int64_t kDay = 86'400'000'000LL;
    const auto now = m_s.clock.nowMicros();
    const auto totals = m_s.notes.totals(call.userId);
    // Only notes created before now minus one day are candidates, capped at 1000.
    const auto older = m_s.notes.olderThan(call.userId, now - kDay, 1000);
    return Reply::data(nlohmann::json{{"totalNotes", totals.notes},
                                      {"totalSeconds", totals.seconds},
                                      {"todosDone", m_s.todos.doneCount(call.userId)},
                                      {"throwbacks", toJsonList(pickThrowbacks(older, now))}});
}

} // namespace zubd
