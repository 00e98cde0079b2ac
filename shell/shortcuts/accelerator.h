#pragma once

#include "ui/common/keys/keytable.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// A system-wide shortcut: modifiers plus one main key, the key named by its W3C UI Events
// code value ("KeyQ", "Digit1", "Space", "F5", "ArrowUp", "Numpad0"...).
struct Accelerator
{
    // Bits of `modifiers`, one per row of the key table; these names are for the code that
    // means one modifier in particular.
    enum Modifier : std::uint8_t {
        Shift = keys::modifierBit("Shift"),
        Ctrl = keys::modifierBit("Ctrl"),
        Alt = keys::modifierBit("Alt"),
        Super = keys::modifierBit("Super"),
    };

    std::uint8_t modifiers = 0;
    std::string code;

    // Canonical text, modifiers in the key table's order: "Ctrl+Alt+Shift+Super+Space".
    [[nodiscard]] std::string text() const;
    friend bool operator==(const Accelerator &, const Accelerator &) = default;
};

struct AcceleratorError
{
    std::string message;
};

using AcceleratorParse = std::variant<Accelerator, AcceleratorError>;

// Parses "Super+Space", "Ctrl+Shift+K", "F5", "CapsLock", "Q", "1", "Backquote"...: modifier
// names and one key name joined by "+", modifiers first, names case-insensitive. Fails with
// a message for an unrecognised name, an empty part, several main keys, a modifier after the
// key, or no main key at all.
[[nodiscard]] AcceleratorParse parseAccelerator(std::string_view text);
