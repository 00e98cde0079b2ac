#pragma once

#include <QString>

struct Answer;

// What a question's reply puts into its conversation as the assistant's message.
namespace AskReply {

[[nodiscard]] QString somethingWentWrong(); // "Something went wrong — try again."
[[nodiscard]] QString couldNotReach(); // "Couldn't reach the server — try again."

// The answer when the service gave one; its `error` (or the general text) when it replied
// without one; the unreachable text when no reply came or its body could not be read.
[[nodiscard]] QString assistantText(const Answer &reply);

} // namespace AskReply
