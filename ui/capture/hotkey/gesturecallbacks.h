#pragma once

#include <functional>

// How a hotkey source drives the one recording. Every call reaches the current start and
// stop operations and reads the current flags (nothing is copied at registration).
struct GestureCallbacks
{
    std::function<void()> onHoldStart;
    std::function<void()> onHoldEnd;
    std::function<void()> onToggleStart;
    std::function<void()> onToggleStop;
    std::function<bool()> isRecording;
    std::function<bool()> isPushToTalk;
};
