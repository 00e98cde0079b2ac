#pragma once

#include "server/src/http/limits.h"

namespace zubd {

// The most text one processing request takes, in characters (413 beyond). A voice note
// reaches far less: half an hour of speech, the longest recording transcribed, is about
// 30,000 characters; these leave room for hours of dictation or a long note edited or
// pasted by hand. Every text rule runs in time linear in its input (n·log n where it
// ranks), so the bound is about memory and fairness to other users, not about a rule that
// slows down past it.
inline constexpr TextLimit kProcessedTextLimit{250000, "A transcript"};
// The texts of an Ask conversation's history together.
inline constexpr TextLimit kAskHistoryLimit{250000, "The conversation so far"};

} // namespace zubd
