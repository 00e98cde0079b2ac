/*
 * Defines the key rows and the lookups over them and over the modifier rows. Keys are found by
 * exact code value, and modifiers by hotkey name or, case-insensitively, by any accelerator
 * spelling. An evdev number maps back to a code value, with modifiers named by their side. Every
 * lookup is a linear scan in row order, so the first matching row wins, and a name without a row
 * gives null, 0 or an empty string.
 */
#include "ui/common/keys/keytable.h"

#include <X11/XF86keysym.h>
#include <algorithm>
#include <string>

namespace keys {

namespace {

// Omitted fields take Key's defaults. Escape, Backspace, Tab, Enter and Delete spell out three
// empty fields to reach keptForEditing. The four media rows have evdev 0, so codeByEvdev never
// returns them. IntlRo, NumpadComma and IntlYen have keysym 0, so x11KeysymByCode gives 0 for
// them.
constexpr Key keyRows[] = {
    {"Escape", 1, XK_Escape, "Esc", {}, {}, true},
    {"Digit1", 2, XK_1},
    {"Digit2", 3, XK_2},
    {"Digit3", 4, XK_3},
    {"Digit4", 5, XK_4},
    {"Digit5", 6, XK_5},
    {"Digit6", 7, XK_6},
    {"Digit7", 8, XK_7},
    {"Digit8", 9, XK_8},
    {"Digit9", 10, XK_9},
    {"Digit0", 11, XK_0},
    {"Minus", 12, XK_minus},
    {"Equal", 13, XK_equal},
    {"Backspace", 14, XK_BackSpace, {}, {}, {}, true},
    {"Tab", 15, XK_Tab, {}, {}, {}, true},
    {"KeyQ", 16, XK_q},
    {"KeyW", 17, XK_w},
    {"KeyE", 18, XK_e},
    {"KeyR", 19, XK_r},
    {"KeyT", 20, XK_t},
    {"KeyY", 21, XK_y},
    {"KeyU", 22, XK_u},
    {"KeyI", 23, XK_i},
    {"KeyO", 24, XK_o},
    {"KeyP", 25, XK_p},
    {"BracketLeft", 26, XK_bracketleft},
    {"BracketRight", 27, XK_bracketright},
    {"Enter", 28, XK_Return, "Return", {}, {}, true},
    {"KeyA", 30, XK_a},
    {"KeyS", 31, XK_s},
    {"KeyD", 32, XK_d},
    {"KeyF", 33, XK_f},
    {"KeyG", 34, XK_g},
    {"KeyH", 35, XK_h},
    {"KeyJ", 36, XK_j},
    {"KeyK", 37, XK_k},
    {"KeyL", 38, XK_l},
    {"Semicolon", 39, XK_semicolon},
    {"Quote", 40, XK_apostrophe},
    {"Backquote", 41, XK_grave},
    {"Backslash", 43, XK_backslash},
    {"KeyZ", 44, XK_z},
    {"KeyX", 45, XK_x},
    {"KeyC", 46, XK_c},
    {"KeyV", 47, XK_v},
    {"KeyB", 48, XK_b},
    {"KeyN", 49, XK_n},
    {"KeyM", 50, XK_m},
    {"Comma", 51, XK_comma},
    {"Period", 52, XK_period},
    {"Slash", 53, XK_slash},
    {"NumpadMultiply", 55, XK_KP_Multiply},
    // Space alone is every typed space: as the recording key it is registered with Super.
    {"Space", 57, XK_space, {}, {}, "Super+Space"},
    {"CapsLock", 58, XK_Caps_Lock, {}, "⇪"},
    {"F1", 59, XK_F1},
    {"F2", 60, XK_F2},
    {"F3", 61, XK_F3},
    {"F4", 62, XK_F4},
    {"F5", 63, XK_F5},
    {"F6", 64, XK_F6},
    {"F7", 65, XK_F7},
    {"F8", 66, XK_F8},
    {"F9", 67, XK_F9},
    {"F10", 68, XK_F10},
    {"NumLock", 69, XK_Num_Lock},
    {"ScrollLock", 70, XK_Scroll_Lock},
    // Numpad digits are grabbed by their NumLock-off keysyms: the keycode is the same.
    {"Numpad7", 71, XK_KP_Home},
    {"Numpad8", 72, XK_KP_Up},
    {"Numpad9", 73, XK_KP_Prior},
    {"NumpadSubtract", 74, XK_KP_Subtract},
    {"Numpad4", 75, XK_KP_Left},
    {"Numpad5", 76, XK_KP_Begin},
    {"Numpad6", 77, XK_KP_Right},
    {"NumpadAdd", 78, XK_KP_Add},
    {"Numpad1", 79, XK_KP_End},
    {"Numpad2", 80, XK_KP_Down},
    {"Numpad3", 81, XK_KP_Next},
    {"Numpad0", 82, XK_KP_Insert},
    {"NumpadDecimal", 83, XK_KP_Decimal},
    {"IntlBackslash", 86, XK_less},
    {"F11", 87, XK_F11},
    {"F12", 88, XK_F12},
    {"IntlRo", 89, 0},
    {"NumpadEnter", 96, XK_KP_Enter},
    {"NumpadDivide", 98, XK_KP_Divide},
    {"PrintScreen", 99, XK_Print},
    {"Home", 102, XK_Home},
    {"ArrowUp", 103, XK_Up, "Up"},
    {"PageUp", 104, XK_Page_Up},
    {"ArrowLeft", 105, XK_Left, "Left"},
    {"ArrowRight", 106, XK_Right, "Right"},
    {"End", 107, XK_End},
    {"ArrowDown", 108, XK_Down, "Down"},
    {"PageDown", 109, XK_Page_Down},
    {"Insert", 110, XK_Insert},
    {"Delete", 111, XK_Delete, {}, {}, {}, true},
    {"AudioVolumeMute", 113, XF86XK_AudioMute},
    {"AudioVolumeDown", 114, XF86XK_AudioLowerVolume},
    {"AudioVolumeUp", 115, XF86XK_AudioRaiseVolume},
    {"NumpadEqual", 117, XK_KP_Equal},
    {"Pause", 119, XK_Pause},
    {"NumpadComma", 121, 0},
    {"IntlYen", 124, 0},
    {"ContextMenu", 127, XK_Menu},
    {"F13", 183, XK_F13},
    {"F14", 184, XK_F14},
    {"F15", 185, XK_F15},
    {"F16", 186, XK_F16},
    {"F17", 187, XK_F17},
    {"F18", 188, XK_F18},
    {"F19", 189, XK_F19},
    {"F20", 190, XK_F20},
    {"F21", 191, XK_F21},
    {"F22", 192, XK_F22},
    {"F23", 193, XK_F23},
    {"F24", 194, XK_F24},
    {"MediaPlayPause", 0, XF86XK_AudioPlay},
    {"MediaStop", 0, XF86XK_AudioStop},
    {"MediaTrackNext", 0, XF86XK_AudioNext},
    {"MediaTrackPrevious", 0, XF86XK_AudioPrev},
};

char asciiLower(char c)
{
    // Folds ASCII only. Every other byte, UTF-8 bytes included, passes unchanged, so the result
    // does not depend on the locale.
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first, so std::equal never reads past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

} // namespace

std::span<const Key> allKeys()
{
    return keyRows;
}

const Modifier *modifierByHotkeyName(std::string_view name)
{
    // The match is exact and case-sensitive: "Meta" finds the row that shows Super, but "meta" and
    // "Super" find nothing.
    for (const Modifier &m : modifiers) {
        if (m.hotkeyName == name)
            return &m;
    }
    return nullptr;
}

const Modifier *modifierByAcceleratorName(std::string_view name)
{
    for (const Modifier &m : modifiers) {
        // "ctrl", "CONTROL" and "CmdOrCtrl" all find the Control row, and "cmd" finds Meta.
        if (equalsIgnoringCase(name, m.acceleratorName))
            return &m;
        for (std::string_view spelling : m.otherSpellings) {
            // The spellings arrays are padded with empty strings, which an empty name would
            // otherwise match.
            if (!spelling.empty() && equalsIgnoringCase(name, spelling))
                return &m;
        }
    }
    return nullptr;
}

const Key *keyByCode(std::string_view code)
{
    for (const Key &key : keyRows) {
        // Aliases are not consulted here, so "Esc" gives null while "Escape" finds its row.
        if (key.code == code)
            return &key;
    }
    return nullptr;
}

std::uint32_t x11KeysymByCode(std::string_view code)
{
    const Key *key = keyByCode(code);
    // A code without a row and a row whose keysym is 0 both yield 0.
    return key ? key->x11Keysym : 0;
}

std::string codeByEvdev(std::uint16_t evdev)
{
    // Without this return, 0 would match the first media row, MediaPlayPause, since media keys
    // hold evdev 0.
    if (evdev == 0)
        return {};
    // Modifier keys have no key rows, so they are searched here first. Evdev 97 gives
    // "ControlRight" and 125 gives "MetaLeft", built from hotkeyName rather than the glyph.
    for (const Modifier &m : modifiers) {
        if (m.left.evdev == evdev)
            return std::string(m.hotkeyName) + "Left";
        if (m.right.evdev == evdev)
            return std::string(m.hotkeyName) + "Right";
    }
    for (const Key &key : keyRows) {
        if (key.evdev == evdev)
            return std::string(key.code);
    }
    // A number that no row holds, such as 84, gives an empty string.
    return {};
}

} // namespace keys
