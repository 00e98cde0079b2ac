#pragma once

// When the home greeting ("Good morning", "Good afternoon", "Good evening") next changes:
// at 12:00, at 18:00 and at midnight, local time. A view that stays open re-arms one timer
// with this after each change instead of polling the clock.
namespace greeting {

inline constexpr int DayMs = 24 * 60 * 60 * 1000;
inline constexpr int BoundariesMs[] = {12 * 60 * 60 * 1000, 18 * 60 * 60 * 1000, DayMs};

// Milliseconds from `msSinceMidnight` (local time, 0 to a day) to the next boundary; a time
// exactly on a boundary waits for the following one.
[[nodiscard]] constexpr int msUntilNextChange(int msSinceMidnight)
{
    const int now = msSinceMidnight < 0 ? 0 : (msSinceMidnight >= DayMs ? DayMs - 1 : msSinceMidnight);
    for (int boundary : BoundariesMs) {
        if (now < boundary)
            return boundary - now;
    }
    return DayMs - now;
}

} // namespace greeting
