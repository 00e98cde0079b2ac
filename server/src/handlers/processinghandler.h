#pragma once

#include "server/src/handlers/context.h"
#include "server/src/http/router.h"

namespace zubd {

// Transcription, cleaning and modes, answers over the notes, and the daily digest. Replies
// carry their results at the top level and a text for the user in `error`.
class ProcessingHandler
{
public:
    static constexpr std::size_t kNotesPerAnswer = 5;
    // Notes the index offers for an answer, ranked again among themselves before the cut.
    static constexpr std::size_t kCandidateNotes = 20;

    explicit ProcessingHandler(Services &services)
        : m_s(services)
    { }
    void registerRoutes(Router &router);

    Reply transcribe(Call &call);
    Reply process(Call &call);
    Reply ask(Call &call);
    Reply digest(Call &call);

private:
    Services &m_s;
};

} // namespace zubd
