#pragma once

#include <QString>
#include <QtCore/qnamespace.h>
#include <optional>

class KeyValueStore;

// The recording key: a side-less modifier name (a modifier's hotkey name in the key table:
// "Meta", "Control"...) or a UI Events key code value ("F5", "CapsLock", "Space", "KeyQ"...).
using HotkeyName = QString;

// A key event as the hotkey rules see it: its physical code value and whether the
// keyboard's auto-repeat produced it.
struct KeyEvent
{
    QString code;
    bool autoRepeat = false;
};

inline constexpr auto DefaultHotkey = "Meta";

[[nodiscard]] HotkeyName loadHotkey(const KeyValueStore &store);
void saveHotkey(KeyValueStore &store, const HotkeyName &name);

// The name a key becomes when the user picks it, or nothing for keys that can't be the
// recording key (Escape, Tab, Enter, Backspace, Delete, letters and main-row digits).
[[nodiscard]] std::optional<HotkeyName> hotkeyFromKeyEvent(const KeyEvent &event);
[[nodiscard]] bool matchesHotkey(const KeyEvent &event, const HotkeyName &name);
[[nodiscard]] bool isModifierHotkey(const HotkeyName &name);
[[nodiscard]] QString hotkeyGlyph(const HotkeyName &name);
// The system-wide accelerator string registered with the shell for a hotkey.
[[nodiscard]] QString toAccelerator(const HotkeyName &name);
// How Qt reports a modifier hotkey held; nothing for other keys.
[[nodiscard]] std::optional<Qt::KeyboardModifier> hotkeyQtModifier(const HotkeyName &name);
