#pragma once

#include <functional>

// Runs the event loop until nothing is left to do: posted events (deferred deletions among
// them) are handled and `busy`, when given, has said false for a few passes in a row. A check
// that nothing more happens comes after this, so that a late event lands before the check
// instead of after it. False when still busy after `timeoutMs`; the caller fails the test.
[[nodiscard]] bool settle(const std::function<bool()> &busy = {}, int timeoutMs = 10000);
