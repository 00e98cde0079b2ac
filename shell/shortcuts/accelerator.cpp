#include "accelerator.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Key names accepted besides single letters, single digits and F1…F24: the UI Events code
// values (with "Key"/"Digit" dropped for letters and digits), and a few common spellings.
struct Alias
{
    std::string_view name;
    std::string_view code;
};

constexpr std::array kNamedKeys = {
    Alias{"Backquote", "Backquote"},
    Alias{"Backslash", "Backslash"},
    Alias{"BracketLeft", "BracketLeft"},
    Alias{"BracketRight", "BracketRight"},
    Alias{"Comma", "Comma"},
    Alias{"Equal", "Equal"},
    Alias{"Minus", "Minus"},
    Alias{"Period", "Period"},
    Alias{"Quote", "Quote"},
    Alias{"Semicolon", "Semicolon"},
    Alias{"Slash", "Slash"},
    Alias{"IntlBackslash", "IntlBackslash"},
    Alias{"Backspace", "Backspace"},
    Alias{"CapsLock", "CapsLock"},
    Alias{"Enter", "Enter"},
    Alias{"Return", "Enter"},
    Alias{"Space", "Space"},
    Alias{"Tab", "Tab"},
    Alias{"Delete", "Delete"},
    Alias{"End", "End"},
    Alias{"Home", "Home"},
    Alias{"Insert", "Insert"},
    Alias{"PageDown", "PageDown"},
    Alias{"PageUp", "PageUp"},
    Alias{"ArrowDown", "ArrowDown"},
    Alias{"ArrowLeft", "ArrowLeft"},
    Alias{"ArrowRight", "ArrowRight"},
    Alias{"ArrowUp", "ArrowUp"},
    Alias{"Down", "ArrowDown"},
    Alias{"Left", "ArrowLeft"},
    Alias{"Right", "ArrowRight"},
    Alias{"Up", "ArrowUp"},
    Alias{"NumLock", "NumLock"},
    Alias{"NumpadAdd", "NumpadAdd"},
    Alias{"NumpadDecimal", "NumpadDecimal"},
    Alias{"NumpadDivide", "NumpadDivide"},
    Alias{"NumpadEnter", "NumpadEnter"},
    Alias{"NumpadEqual", "NumpadEqual"},
    Alias{"NumpadMultiply", "NumpadMultiply"},
    Alias{"NumpadSubtract", "NumpadSubtract"},
    Alias{"Escape", "Escape"},
    Alias{"Esc", "Escape"},
    Alias{"PrintScreen", "PrintScreen"},
    Alias{"ScrollLock", "ScrollLock"},
    Alias{"Pause", "Pause"},
    Alias{"ContextMenu", "ContextMenu"},
    Alias{"AudioVolumeDown", "AudioVolumeDown"},
    Alias{"AudioVolumeUp", "AudioVolumeUp"},
    Alias{"AudioVolumeMute", "AudioVolumeMute"},
    Alias{"MediaPlayPause", "MediaPlayPause"},
    Alias{"MediaStop", "MediaStop"},
    Alias{"MediaTrackNext", "MediaTrackNext"},
    Alias{"MediaTrackPrevious", "MediaTrackPrevious"},
};

struct ModifierName
{
    std::string_view name;
    std::uint8_t modifier;
};

constexpr std::array kModifiers = {
    ModifierName{"Super", Accelerator::Super},
    ModifierName{"Meta", Accelerator::Super},
    ModifierName{"Cmd", Accelerator::Super},
    ModifierName{"Command", Accelerator::Super},
    ModifierName{"Ctrl", Accelerator::Ctrl},
    ModifierName{"Control", Accelerator::Ctrl},
    // Where there is no Command key, "Command or Control" means Control.
    ModifierName{"CmdOrCtrl", Accelerator::Ctrl},
    ModifierName{"CommandOrControl", Accelerator::Ctrl},
    ModifierName{"Alt", Accelerator::Alt},
    ModifierName{"Option", Accelerator::Alt},
    ModifierName{"Shift", Accelerator::Shift},
};

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return asciiLower(x) == asciiLower(y);
           });
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::optional<std::uint8_t> modifierNamed(std::string_view name)
{
    for (const ModifierName &m : kModifiers) {
        if (equalsIgnoringCase(name, m.name))
            return m.modifier;
    }
    return std::nullopt;
}

std::optional<std::string> keyCodeNamed(std::string_view name)
{
    if (name.size() == 1) {
        const char c = name.front();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return std::string("Key") + char(c >= 'a' ? c - 'a' + 'A' : c);
        if (c >= '0' && c <= '9')
            return std::string("Digit") + c;
        return std::nullopt;
    }
    // The full code values of letters and digits ("KeyQ", "Digit1") as well.
    if (name.size() == 4 && equalsIgnoringCase(name.substr(0, 3), "Key")) {
        std::optional<std::string> code = keyCodeNamed(name.substr(3));
        return code && code->starts_with("Key") ? code : std::nullopt;
    }
    if (name.size() == 6 && equalsIgnoringCase(name.substr(0, 5), "Digit")) {
        std::optional<std::string> code = keyCodeNamed(name.substr(5));
        return code && code->starts_with("Digit") ? code : std::nullopt;
    }
    if ((name.size() == 2 || name.size() == 3) && asciiLower(name.front()) == 'f') {
        const std::string_view digits = name.substr(1);
        if (std::all_of(digits.begin(), digits.end(),
                        [](char c) {
                            return c >= '0' && c <= '9';
                        })
            && digits.front() != '0') {
            const int n = digits.size() == 1 ? digits[0] - '0' : (digits[0] - '0') * 10 + (digits[1] - '0');
            if (n >= 1 && n <= 24)
                return "F" + std::to_string(n);
        }
        return std::nullopt;
    }
    if (name.size() == 7 && equalsIgnoringCase(name.substr(0, 6), "Numpad") && name[6] >= '0' && name[6] <= '9')
        return std::string("Numpad") + name[6];
    for (const Alias &alias : kNamedKeys) {
        if (equalsIgnoringCase(name, alias.name))
            return std::string(alias.code);
    }
    return std::nullopt;
}

std::string quoted(std::string_view s)
{
    return "\"" + std::string(s) + "\"";
}

} // namespace

std::string Accelerator::text() const
{
    std::string out;
    if (modifiers & Ctrl)
        out += "Ctrl+";
    if (modifiers & Alt)
        out += "Alt+";
    if (modifiers & Shift)
        out += "Shift+";
    if (modifiers & Super)
        out += "Super+";
    if (code.starts_with("Key") && code.size() == 4)
        out += code.substr(3);
    else if (code.starts_with("Digit") && code.size() == 6)
        out += code.substr(5);
    else
        out += code;
    return out;
}

AcceleratorParse parseAccelerator(std::string_view text)
{
    if (trimmed(text).empty())
        return AcceleratorError{"empty accelerator"};

    Accelerator result;
    bool haveKey = false;
    std::string_view rest = text;
    for (;;) {
        const std::size_t plus = rest.find('+');
        const std::string_view part = trimmed(rest.substr(0, plus));
        if (part.empty())
            return AcceleratorError{"empty part in accelerator " + quoted(text)};

        if (const std::optional<std::uint8_t> modifier = modifierNamed(part)) {
            if (haveKey)
                return AcceleratorError{"modifier " + quoted(part) + " comes after the main key in accelerator "
                                        + quoted(text)};
            result.modifiers |= *modifier;
        } else if (std::optional<std::string> code = keyCodeNamed(part)) {
            if (haveKey)
                return AcceleratorError{"more than one main key in accelerator " + quoted(text)};
            result.code = std::move(*code);
            haveKey = true;
        } else {
            return AcceleratorError{"unrecognised key name " + quoted(part) + " in accelerator " + quoted(text)};
        }

        if (plus == std::string_view::npos)
            break;
        rest.remove_prefix(plus + 1);
    }
    if (!haveKey)
        return AcceleratorError{"no main key in accelerator " + quoted(text)};
    return result;
}
