#include "keycodes.h"

#include <QHash>

namespace {

// Linux evdev key numbers (linux/input-event-codes.h) and their UI Events code values.
struct EvdevCode
{
    quint16 evdev;
    const char16_t *code;
};

constexpr EvdevCode evdevCodes[] = {
    {1, u"Escape"},
    {2, u"Digit1"},
    {3, u"Digit2"},
    {4, u"Digit3"},
    {5, u"Digit4"},
    {6, u"Digit5"},
    {7, u"Digit6"},
    {8, u"Digit7"},
    {9, u"Digit8"},
    {10, u"Digit9"},
    {11, u"Digit0"},
    {12, u"Minus"},
    {13, u"Equal"},
    {14, u"Backspace"},
    {15, u"Tab"},
    {16, u"KeyQ"},
    {17, u"KeyW"},
    {18, u"KeyE"},
    {19, u"KeyR"},
    {20, u"KeyT"},
    {21, u"KeyY"},
    {22, u"KeyU"},
    {23, u"KeyI"},
    {24, u"KeyO"},
    {25, u"KeyP"},
    {26, u"BracketLeft"},
    {27, u"BracketRight"},
    {28, u"Enter"},
    {29, u"ControlLeft"},
    {30, u"KeyA"},
    {31, u"KeyS"},
    {32, u"KeyD"},
    {33, u"KeyF"},
    {34, u"KeyG"},
    {35, u"KeyH"},
    {36, u"KeyJ"},
    {37, u"KeyK"},
    {38, u"KeyL"},
    {39, u"Semicolon"},
    {40, u"Quote"},
    {41, u"Backquote"},
    {42, u"ShiftLeft"},
    {43, u"Backslash"},
    {44, u"KeyZ"},
    {45, u"KeyX"},
    {46, u"KeyC"},
    {47, u"KeyV"},
    {48, u"KeyB"},
    {49, u"KeyN"},
    {50, u"KeyM"},
    {51, u"Comma"},
    {52, u"Period"},
    {53, u"Slash"},
    {54, u"ShiftRight"},
    {55, u"NumpadMultiply"},
    {56, u"AltLeft"},
    {57, u"Space"},
    {58, u"CapsLock"},
    {59, u"F1"},
    {60, u"F2"},
    {61, u"F3"},
    {62, u"F4"},
    {63, u"F5"},
    {64, u"F6"},
    {65, u"F7"},
    {66, u"F8"},
    {67, u"F9"},
    {68, u"F10"},
    {69, u"NumLock"},
    {70, u"ScrollLock"},
    {71, u"Numpad7"},
    {72, u"Numpad8"},
    {73, u"Numpad9"},
    {74, u"NumpadSubtract"},
    {75, u"Numpad4"},
    {76, u"Numpad5"},
    {77, u"Numpad6"},
    {78, u"NumpadAdd"},
    {79, u"Numpad1"},
    {80, u"Numpad2"},
    {81, u"Numpad3"},
    {82, u"Numpad0"},
    {83, u"NumpadDecimal"},
    {86, u"IntlBackslash"},
    {87, u"F11"},
    {88, u"F12"},
    {89, u"IntlRo"},
    {96, u"NumpadEnter"},
    {97, u"ControlRight"},
    {98, u"NumpadDivide"},
    {99, u"PrintScreen"},
    {100, u"AltRight"},
    {102, u"Home"},
    {103, u"ArrowUp"},
    {104, u"PageUp"},
    {105, u"ArrowLeft"},
    {106, u"ArrowRight"},
    {107, u"End"},
    {108, u"ArrowDown"},
    {109, u"PageDown"},
    {110, u"Insert"},
    {111, u"Delete"},
    {113, u"AudioVolumeMute"},
    {114, u"AudioVolumeDown"},
    {115, u"AudioVolumeUp"},
    {117, u"NumpadEqual"},
    {119, u"Pause"},
    {121, u"NumpadComma"},
    {124, u"IntlYen"},
    {125, u"MetaLeft"},
    {126, u"MetaRight"},
    {127, u"ContextMenu"},
    {183, u"F13"},
    {184, u"F14"},
    {185, u"F15"},
    {186, u"F16"},
    {187, u"F17"},
    {188, u"F18"},
    {189, u"F19"},
    {190, u"F20"},
    {191, u"F21"},
    {192, u"F22"},
    {193, u"F23"},
    {194, u"F24"},
};

constexpr quint32 x11KeycodeOffset = 8;

} // namespace

QString codeFromNativeScanCode(quint32 nativeScanCode)
{
    static const QHash<quint32, QString> table = [] {
        QHash<quint32, QString> byKeycode;
        for (const EvdevCode &entry : evdevCodes)
            byKeycode.insert(entry.evdev + x11KeycodeOffset, QString::fromUtf16(entry.code));
        return byKeycode;
    }();
    return table.value(nativeScanCode);
}
