#pragma once

#include <QString>
#include <QtGlobal>

// The UI Events code value ("KeyQ", "ShiftRight", "F5", "Numpad0"...) of a physical key,
// from the native scan code Qt reports on Linux (an X11 keycode: evdev code + 8; Wayland
// compositors report the same numbering). Empty for keys without a code value here.
[[nodiscard]] QString codeFromNativeScanCode(quint32 nativeScanCode);
