#pragma once

#include "ui/capture/hotkey/hotkeyname.h"

#include <optional>

// The capture of a new recording key, one key press at a time: the one rule behind
// onboarding's key picker and Settings' key button.
struct KeyCaptureStep
{
    enum class Outcome {
        // The key becomes the recording key.
        Picked,
        // Escape: the capture ends without a new key.
        Escaped,
        // Nothing happens; the capture goes on.
        Ignored,
    };
    Outcome outcome = Outcome::Ignored;
    HotkeyName picked;
    // Why an ignored key cannot be the recording key, for the user; empty when the key is
    // simply not one a recording key can be (a letter, Tab, an auto-repeat).
    QString refusal;
};

[[nodiscard]] KeyCaptureStep captureKeyPress(const KeyEvent &event);

// Whether a capture that waits for a key keeps `event` from the window's shortcuts: Qt offers a
// key to them (the menu's F11) before the window sees it, and a shortcut that takes it leaves
// nothing to capture. A key the capture picks, refuses with a reason or ends on is claimed; a
// key it ignores (a letter) is left to them.
[[nodiscard]] bool captureClaimsKey(const KeyEvent &event);

// The key a press picks as the recording key: the hotkey naming rule, except that a
// key held down (auto-repeat) and a key without a known code pick nothing.
[[nodiscard]] std::optional<HotkeyName> capturedKey(const KeyEvent &event);

// Why `name` cannot be the recording key because one of zub's own shortcuts needs it; empty
// when none does.
[[nodiscard]] QString appShortcutRefusal(const HotkeyName &name);
