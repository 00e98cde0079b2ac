/*
 * Holds the window's shortcut rows and checks a recording-key name against them. Each row's
 * sequence text is parsed into a chord, which is its modifier bits plus the code value of its last
 * key, by lookups in the key table, and the chord is then compared with the name. A plain key
 * collides when it ends any sequence, whatever modifiers that sequence holds. A modifier collides
 * only when it alone plus Space is a sequence.
 */
#include "ui/common/keys/appshortcuts.h"

#include "ui/common/keys/keytable.h"

#include <cstdint>
#include <optional>
#include <string>

namespace keys {

namespace {

// A row written with one sequence leaves the second one empty, and appShortcutTakenBy skips that
// empty entry.
constexpr AppShortcut rows[] = {
    {"closeWindow", "Close Window", {"Ctrl+W"}, false},
    {"quit", "Quit", {"Ctrl+Q"}, false},
    {"undo", "Undo", {"Ctrl+Z"}, false},
    {"redo", "Redo", {"Ctrl+Shift+Z"}, false},
    {"cut", "Cut", {"Ctrl+X"}, false},
    {"copy", "Copy", {"Ctrl+C"}, false},
    {"paste", "Paste", {"Ctrl+V"}, false},
    {"selectAll", "Select All", {"Ctrl+A"}, false},
    {"fullScreen", "Toggle Full Screen", {"F11"}, false},
    {"home", "Home", {"Ctrl+1"}, true},
    {"ask", "Ask", {"Ctrl+2"}, true},
    {"todos", "Todos", {"Ctrl+3"}, true},
    {"search", "Search", {"Ctrl+F", "Ctrl+4"}, true},
    {"sessions", "Sessions", {"Ctrl+5"}, true},
    {"settings", "Settings", {"Ctrl+,", "Ctrl+6"}, true},
};

// A sequence as its modifiers' bits and its last key's code value.
struct Chord
{
    // The OR of modifierBit values, one bit per modifier row in row order.
    std::uint8_t modifiers = 0;
    std::string code;
};

// The code value of a sequence's last key: a key's code or alias ("F11", "Esc"), or one
// printable character, found by its keysym (Latin-1 keysyms are the characters themselves).
std::string codeOfKeyText(std::string_view text)
{
    // Code values are tried first ("F11"), then aliases ("Esc" finds Escape, "Return" finds
    // Enter), then single characters.
    if (const Key *key = keyByCode(text))
        return std::string(key->code);
    for (const Key &key : allKeys()) {
        // Without the empty check, an empty text would match the first row that has no alias.
        if (!key.alias.empty() && key.alias == text)
            return std::string(key.code);
    }
    if (text.size() == 1) {
        char c = text.front();
        // Letter keys carry lower-case keysyms, so "W" becomes "w" and finds KeyW. "," finds Comma
        // through XK_comma.
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        for (const Key &key : allKeys()) {
            // The cast through unsigned char keeps a byte above 127 at its Latin-1 value rather
            // than sign-extending it.
            if (key.x11Keysym == std::uint32_t(static_cast<unsigned char>(c)))
                return std::string(key.code);
        }
    }
    // An empty code tells chordOf that the text names no key.
    return {};
}

std::optional<Chord> chordOf(std::string_view sequence)
{
    Chord chord;
    // The last key may itself be "+" only in a sequence none of the rows uses.
    while (true) {
        const std::size_t plus = sequence.find('+');
        if (plus == std::string_view::npos)
            break;
        const Modifier *modifier = modifierByAcceleratorName(sequence.substr(0, plus));
        // An unknown modifier name makes the whole sequence unparsable.
        if (!modifier)
            return std::nullopt;
        chord.modifiers |= modifierBit(*modifier);
        sequence.remove_prefix(plus + 1);
    }
    chord.code = codeOfKeyText(sequence);
    if (chord.code.empty())
        return std::nullopt;
    return chord;
}

} // namespace

std::span<const AppShortcut> appShortcuts()
{
    return rows;
}

const AppShortcut *appShortcut(std::string_view action)
{
    for (const AppShortcut &row : rows) {
        if (row.action == action)
            return &row;
    }
    return nullptr;
}

ShortcutTaken appShortcutTakenBy(std::string_view hotkeyName)
{
    const Modifier *modifier = modifierByHotkeyName(hotkeyName);
    // A name that is neither a modifier's hotkey name such as "Control" nor a key's code value
    // collides with nothing.
    if (!modifier && !keyByCode(hotkeyName))
        return {nullptr, {}};
    for (const AppShortcut &row : rows) {
        for (std::string_view sequence : row.sequences) {
            if (sequence.empty())
                continue;
            const std::optional<Chord> chord = chordOf(sequence);
            if (!chord)
                continue;
            // "Meta" matches only a sequence of exactly Super (bit 8) plus Space. "KeyW" matches
            // "Ctrl+W" because a plain key compares only the code.
            const bool taken = modifier ? (chord->modifiers == modifierBit(*modifier) && chord->code == "Space")
                                        : chord->code == hotkeyName;
            // The first match in row order wins, so "KeyZ" reports undo's "Ctrl+Z", not redo's
            // "Ctrl+Shift+Z".
            if (taken)
                return {&row, sequence};
        }
    }
    return {nullptr, {}};
}

} // namespace keys
