/*
 * Checks greeting::msUntilNextChange against times given in milliseconds since midnight. The cases
 * show the boundaries at 12:00, 18:00 and 24:00: 9:30 waits 2 h 30 min, 18:00 waits 6 h, and 24 h
 * or later waits 1 ms.
 */
#include "greetingclock.h"

#include <gtest/gtest.h>

namespace {

// One hour and one minute, in milliseconds.
constexpr int H = 60 * 60 * 1000;
constexpr int M = 60 * 1000;

struct Case
{
    const char *name;
    int now;
    int expected;
};

class GreetingClock : public testing::TestWithParam<Case>
{
};

TEST_P(GreetingClock, WaitsForTheNextBoundary)
{
    EXPECT_EQ(greeting::msUntilNextChange(GetParam().now), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, GreetingClock,
    testing::Values(Case{"midnight", 0, 12 * H}, Case{"morning", 9 * H + 30 * M, 2 * H + 30 * M},
                    Case{"just before noon", 12 * H - 1, 1}, Case{"noon", 12 * H, 6 * H},
                    Case{"afternoon", 17 * H + 59 * M, M}, Case{"six", 18 * H, 6 * H},
                    Case{"late evening", 23 * H + 59 * M, M}, Case{"past the day", 24 * H, 1}),
    [](const testing::TestParamInfo<Case> &info) {
        // Test names may hold only letters, digits and underscores, so "just before noon" becomes
        // "just_before_noon".
        std::string name = info.param.name;
        for (char &c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

} // namespace
