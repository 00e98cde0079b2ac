#pragma once

#include "hotkeyname.h"

#include <optional>

// The key a press picks as the recording key: the hotkey naming rule, except that a
// key held down (auto-repeat) and a key without a known code pick nothing.
[[nodiscard]] std::optional<HotkeyName> capturedKey(const KeyEvent &event);
