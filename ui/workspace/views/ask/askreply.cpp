/*
 * Chooses the assistant's message for a reply: the unreachable text when nothing answered, the
 * answer when it is ok, and otherwise the service's error or a general fallback.
 */
#include "ui/workspace/views/ask/askreply.h"

#include "ui/service/serviceapi.h"

using namespace Qt::StringLiterals;

namespace AskReply {

QString somethingWentWrong()
{
    return u"Something went wrong — try again."_s;
}

QString couldNotReach()
{
    return u"Couldn't reach the server — try again."_s;
}

QString assistantText(const Answer &reply)
{
    if (!reply.answered)
        return couldNotReach();
    if (reply.ok())
        return reply.answer;
    // An empty error string falls back to the general text, so a failed reply never shows an empty
    // message.
    return reply.error.isEmpty() ? somethingWentWrong() : reply.error;
}

} // namespace AskReply
