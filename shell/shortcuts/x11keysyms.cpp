/*
 * Maps UI Events key code names to X keysyms for a US layout. Letters, digits and F1 to F24 are
 * computed from their names, and every other supported key is looked up in a fixed table. A name
 * matched by neither returns 0, which means no key.
 */
#include "x11keysyms.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <utility>

namespace {

// Searched linearly, and only after the computed cases have not matched.
constexpr std::pair<std::string_view, std::uint32_t> kNamed[] = {
    {"Backquote", XK_grave},
    {"Backslash", XK_backslash},
    {"BracketLeft", XK_bracketleft},
    {"BracketRight", XK_bracketright},
    {"Comma", XK_comma},
    {"Equal", XK_equal},
    {"Minus", XK_minus},
    {"Period", XK_period},
    {"Quote", XK_apostrophe},
    {"Semicolon", XK_semicolon},
    {"Slash", XK_slash},
    {"IntlBackslash", XK_less},
    {"Backspace", XK_BackSpace},
    {"CapsLock", XK_Caps_Lock},
    {"Enter", XK_Return},
    {"Space", XK_space},
    {"Tab", XK_Tab},
    {"Delete", XK_Delete},
    {"End", XK_End},
    {"Home", XK_Home},
    {"Insert", XK_Insert},
    {"PageDown", XK_Page_Down},
    {"PageUp", XK_Page_Up},
    {"ArrowDown", XK_Down},
    {"ArrowLeft", XK_Left},
    {"ArrowRight", XK_Right},
    {"ArrowUp", XK_Up},
    {"NumLock", XK_Num_Lock},
    {"NumpadAdd", XK_KP_Add},
    {"NumpadDecimal", XK_KP_Decimal},
    {"NumpadDivide", XK_KP_Divide},
    {"NumpadEnter", XK_KP_Enter},
    {"NumpadEqual", XK_KP_Equal},
    {"NumpadMultiply", XK_KP_Multiply},
    {"NumpadSubtract", XK_KP_Subtract},
    {"Escape", XK_Escape},
    {"PrintScreen", XK_Print},
    {"ScrollLock", XK_Scroll_Lock},
    {"Pause", XK_Pause},
    {"ContextMenu", XK_Menu},
    {"AudioVolumeDown", XF86XK_AudioLowerVolume},
    {"AudioVolumeUp", XF86XK_AudioRaiseVolume},
    {"AudioVolumeMute", XF86XK_AudioMute},
    {"MediaPlayPause", XF86XK_AudioPlay},
    {"MediaStop", XF86XK_AudioStop},
    {"MediaTrackNext", XF86XK_AudioNext},
    {"MediaTrackPrevious", XF86XK_AudioPrev},
    // Numpad digits are grabbed by their NumLock-off keysyms: the keycode is the same.
    {"Numpad0", XK_KP_Insert},
    {"Numpad1", XK_KP_End},
    {"Numpad2", XK_KP_Down},
    {"Numpad3", XK_KP_Next},
    {"Numpad4", XK_KP_Left},
    {"Numpad5", XK_KP_Begin},
    {"Numpad6", XK_KP_Right},
    {"Numpad7", XK_KP_Home},
    {"Numpad8", XK_KP_Up},
    {"Numpad9", XK_KP_Prior},
};

} // namespace

std::uint32_t keysymForCode(std::string_view code)
{
    // "KeyA" to "KeyZ" map onto the contiguous lowercase letter keysyms. For example, "KeyC" gives
    // XK_a + 2, which is XK_c.
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return XK_a + std::uint32_t(code[3] - 'A');
    // "Digit0" to "Digit9" map onto the contiguous digit keysyms. For example, "Digit5" gives XK_0
    // + 5.
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return XK_0 + std::uint32_t(code[5] - '0');
    // The characters after "F" are read as a decimal number. For example, "F12" gives n = 12 and
    // XK_F1 + 11. Numbers outside 1 to 24, such as "F0" or "F25", fall through to the table.
    if ((code.size() == 2 || code.size() == 3) && code[0] == 'F') {
        int n = 0;
        for (char c : code.substr(1))
            n = n * 10 + (c - '0');
        if (n >= 1 && n <= 24)
            return XK_F1 + std::uint32_t(n - 1);
    }
    for (const auto &[name, keysym] : kNamed) {
        if (name == code)
            return keysym;
    }
    return 0;
}
