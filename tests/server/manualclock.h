#pragma once

#include "server/src/storage/wallclock.h"

#include <atomic>
#include <cstdint>

namespace zubdtest {

// Time that moves only when a test moves it. Atomic, because a server's worker threads read it
// while the test advances it.
class ManualClock final : public zubd::Clock
{
public:
    std::atomic<std::int64_t> now{1'000'000'000'000'000};
    [[nodiscard]] std::int64_t nowMicros() const override { return now.load(); }
    void advanceSeconds(double seconds) { now += static_cast<std::int64_t>(seconds * 1'000'000); }
};

} // namespace zubdtest
