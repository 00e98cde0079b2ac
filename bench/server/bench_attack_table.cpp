// Prints the well-behaved client's latencies under each row of the attack table (the same rows
// the abuse suite checks), measured, not judged.
#include "tests/server/attacktable.h"

#include <cstdio>
#include <cstdlib>

// Each row is measured for BENCH_SECONDS seconds, or 10 when the variable is unset. A non-numeric
// value gives 0 through atoi.
int main()
{
    const char *seconds = std::getenv("BENCH_SECONDS");
    const auto measureFor = std::chrono::seconds(seconds ? std::atoi(seconds) : 10);
    std::printf("%-26s %11s %11s %11s %11s %11s %11s %9s %6s\n", "attack", "sign-in p50", "sign-in p99", "write p50",
                "write p99", "ask p50", "ask p99", "peak RSS", "lost");
    for (const auto &row : zubdtest::attackTable()) {
        const auto r = zubdtest::runAttackRow(row, measureFor);
        // A row that could not be measured prints its reason, and the table moves on to the next
        // row.
        if (!r.failure.empty()) {
            std::printf("%-26s not measured: %s\n", row.name.c_str(), r.failure.c_str());
            continue;
        }
        // Peak RSS is kept in KiB and integer-divided to whole MiB.
        std::printf("%-26s %8.0f ms %8.0f ms %8.1f ms %8.1f ms %8.0f ms %8.0f ms %5ld MiB %6d", row.name.c_str(),
                    r.signIn.percentile(50), r.signIn.percentile(99), r.noteWrite.percentile(50),
                    r.noteWrite.percentile(99), r.ask.percentile(50), r.ask.percentile(99), r.peakRssKiB / 1024,
                    r.lost);
        // Failures of all three request kinds are summed, and the total is printed only when it is
        // above zero.
        const int refused = r.signIn.failures + r.noteWrite.failures + r.ask.failures;
        if (refused > 0)
            std::printf("  (%d requests refused or unanswered)", refused);
        std::printf("\n");
        // Flushing after each row makes every result appear as soon as it is measured.
        std::fflush(stdout);
    }
    return 0;
}
