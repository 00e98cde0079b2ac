#pragma once

#include <array>
#include <span>
#include <string_view>

// The keys zub binds in its own window, in one place: the menu bar shows and binds them, the
// main screen binds the views' keys, and the recording key may not take any of them.
namespace keys {

struct AppShortcut
{
    // What the key does: a menu action ("quit", "undo", "fullScreen") or a view's key in the
    // view table ("home", "search").
    std::string_view action;
    // The menu entry's title.
    std::string_view title;
    // As Qt's key sequences spell them; the first is the one a menu shows.
    std::array<std::string_view, 2> sequences;
    // The main screen binds the key while its views show; the menu only shows it.
    bool interfaceBinds = false;
};

// The shell's event, to the interface, for a menu entry whose key the interface binds (the
// views' keys): its payload is the row's action. The menu shows such a key without binding
// it, since one key bound twice in a window fires neither binding.
inline constexpr auto AppShortcutEvent = "app-shortcut";

[[nodiscard]] std::span<const AppShortcut> appShortcuts();
[[nodiscard]] const AppShortcut *appShortcut(std::string_view action);

// A shortcut the recording key would take from the window.
struct ShortcutTaken
{
    const AppShortcut *shortcut;
    std::string_view sequence;
};

// The app shortcut a recording key collides with, if any: a key pressed in the window counts
// as the recording key whatever modifiers are held, so a key that ends one of these sequences
// cannot be the recording key; a modifier recording key is registered with Space system-wide,
// and collides only when that combination is one of them. Nothing for a name without a row
// in the key table.
[[nodiscard]] ShortcutTaken appShortcutTakenBy(std::string_view hotkeyName);

} // namespace keys
