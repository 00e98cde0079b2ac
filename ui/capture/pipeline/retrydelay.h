#pragma once

// How long a recording whose transcription failed waits before the next automatic attempt.
// A service that cannot be reached is asked again soon and often (it costs nothing and the
// transcript should follow its return within seconds); one that answered with an error is
// given more and more time, so a failing backend is not flooded with uploads.
enum class AttemptFailure { Unreachable, Refused };

inline constexpr int UnreachableFirstMs = 1000;
inline constexpr int UnreachableMaxMs = 4000;
inline constexpr int RefusedFirstMs = 5000;
inline constexpr int RefusedMaxMs = 5 * 60 * 1000;

// `failures`: how many attempts in a row have failed, at least 1.
[[nodiscard]] constexpr int retryDelayMs(AttemptFailure kind, int failures)
{
    const bool unreachable = kind == AttemptFailure::Unreachable;
    const long long first = unreachable ? UnreachableFirstMs : RefusedFirstMs;
    const long long max = unreachable ? UnreachableMaxMs : RefusedMaxMs;
    const int doublings = failures < 1 ? 0 : (failures > 20 ? 20 : failures - 1);
    const long long delay = first << doublings;
    return int(delay < max ? delay : max);
}
