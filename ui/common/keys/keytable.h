#pragma once

#include <QtCore/qnamespace.h>
#include <X11/keysym.h>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// Every key the program names, in one place: what the recording key is called and shows,
// how a shortcut text spells it, and how Linux, X and the desktop portal know it. A key or
// modifier the program learns is one row here; nothing else lists keys.
namespace keys {

// One physical key of a modifier: its Linux evdev number and X keysym.
struct ModifierSide
{
    std::uint16_t evdev;
    std::uint32_t x11Keysym;
};

// A modifier. As the recording key it is held alone, by its left or right key (the UI
// Events codes hotkeyName + "Left" / "Right"), and registered system-wide as itself + Space.
struct Modifier
{
    // The recording key's name for it.
    std::string_view hotkeyName;
    // What the interface shows for it (UTF-8): the name printed on PC keyboards and used by
    // Linux desktops.
    std::string_view glyph;
    // How a shortcut text spells it; the rows' order is the order of a canonical text.
    std::string_view acceleratorName;
    // Other spellings a shortcut text may use.
    std::array<std::string_view, 4> otherSpellings;
    // How Qt reports it held.
    Qt::KeyboardModifier qt;
    // Its name in the desktop portal's preferred trigger.
    std::string_view portalName;
    // Its bit in X's core state: fixed by the protocol, or (x11MaskFromKeymap) the usual one
    // of Mod1…Mod5 until the keymap, searched for its keys' keysyms, says which.
    std::uint16_t x11Mask;
    bool x11MaskFromKeymap;
    ModifierSide left;
    ModifierSide right;
};

inline constexpr std::array modifiers = {
    Modifier{"Control",
             "Ctrl",
             "Ctrl",
             // Where there is no Command key, "Command or Control" means Control.
             {"Control", "CmdOrCtrl", "CommandOrControl"},
             Qt::ControlModifier,
             "CTRL",
             1u << 2,
             false,
             {29, XK_Control_L},
             {97, XK_Control_R}},
    Modifier{"Alt", "Alt", "Alt", {"Option"}, Qt::AltModifier, "ALT", 1u << 3, true, {56, XK_Alt_L}, {100, XK_Alt_R}},
    Modifier{
        "Shift", "Shift", "Shift", {}, Qt::ShiftModifier, "SHIFT", 1u << 0, false, {42, XK_Shift_L}, {54, XK_Shift_R}},
    Modifier{"Meta",
             // The key Linux desktops call Super (the one with the maker's logo).
             "Super",
             "Super",
             {"Meta", "Cmd", "Command"},
             Qt::MetaModifier,
             "LOGO",
             1u << 6,
             true,
             {125, XK_Super_L},
             {126, XK_Super_R}},
};

// A modifier's bit in a shortcut's set of modifiers: one bit per row, in the rows' order.
[[nodiscard]] constexpr std::uint8_t modifierBit(std::string_view acceleratorName)
{
    for (std::size_t i = 0; i < modifiers.size(); ++i) {
        if (modifiers[i].acceleratorName == acceleratorName)
            return std::uint8_t(1u << i);
    }
    return 0;
}
[[nodiscard]] constexpr std::uint8_t modifierBit(const Modifier &modifier)
{
    return modifierBit(modifier.acceleratorName);
}
static_assert(modifiers.size() <= 8, "a shortcut keeps its modifiers in eight bits");

// Any other key, named by its W3C UI Events code value ("KeyQ", "F5", "Space"...).
struct Key
{
    std::string_view code;
    // Linux evdev number; 0 for a key that cannot be the recording key (its press is not
    // told apart in the window).
    std::uint16_t evdev;
    // X keysym on a US layout; 0 for a key that cannot be a system-wide shortcut.
    std::uint32_t x11Keysym;
    // Another name a shortcut text may use for it.
    std::string_view alias = {};
    // What the interface shows for it as the recording key, when not its code value without
    // a "Key" or "Digit" prefix.
    std::string_view glyph = {};
    // The system-wide shortcut registered for it as the recording key, when not the key alone.
    std::string_view shortcut = {};
    // A key that edits text or moves between controls: held for recording, it would be lost to
    // every field and list, so it cannot be the recording key.
    bool keptForEditing = false;
};

[[nodiscard]] std::span<const Key> allKeys();

// The row of a modifier or key; nothing for a name without one.
[[nodiscard]] const Modifier *modifierByHotkeyName(std::string_view name);
// Case-insensitive, any spelling.
[[nodiscard]] const Modifier *modifierByAcceleratorName(std::string_view name);
// Exact code value.
[[nodiscard]] const Key *keyByCode(std::string_view code);

// The X keysym of the key with this code value; 0 when it cannot be a system-wide shortcut.
[[nodiscard]] std::uint32_t x11KeysymByCode(std::string_view code);

// The UI Events code value of the key with this evdev number, modifiers' sides included;
// empty for a number without one.
[[nodiscard]] std::string codeByEvdev(std::uint16_t evdev);

} // namespace keys
