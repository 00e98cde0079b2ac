/*
 * Converts between accelerator text such as "Ctrl+Shift+K" and Accelerator values.
 * parseAccelerator splits the text on "+" and tries each trimmed part first as a modifier name
 * from the key table, then through keyCodeNamed as a key. keyCodeNamed maps a key name to a UI
 * Events code value. text() rebuilds canonical text from the modifier bits and the code, printing
 * letter and digit codes as their bare character.
 */
#include "shell/shortcuts/accelerator.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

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
    if (const keys::Modifier *modifier = keys::modifierByAcceleratorName(name))
        return keys::modifierBit(*modifier);
    return std::nullopt;
}

std::optional<std::string> keyCodeNamed(std::string_view name)
{
    if (name.size() == 1) {
        const char c = name.front();
        // A single letter maps to its uppercase Key code ("q" gives "KeyQ"), a digit "1" gives
        // "Digit1", and any other single character is rejected.
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return std::string("Key") + char(c >= 'a' ? c - 'a' + 'A' : c);
        if (c >= '0' && c <= '9')
            return std::string("Digit") + c;
        return std::nullopt;
    }
    // The full code values of letters and digits ("KeyQ", "Digit1") as well.
    if (name.size() == 4 && equalsIgnoringCase(name.substr(0, 3), "Key")) {
        // The suffix goes through the single-character rule and must be of the prefix's kind:
        // "keyq" gives "KeyQ", while "Key1" fails because "1" gives "Digit1".
        std::optional<std::string> code = keyCodeNamed(name.substr(3));
        return code && code->starts_with("Key") ? code : std::nullopt;
    }
    if (name.size() == 6 && equalsIgnoringCase(name.substr(0, 5), "Digit")) {
        std::optional<std::string> code = keyCodeNamed(name.substr(5));
        return code && code->starts_with("Digit") ? code : std::nullopt;
    }
    // F1 to F24 in either case; a leading zero is refused, so "F05" fails, while "f12" gives n =
    // 1*10+2 = 12, "F12", and "F25" fails the range check.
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
        // Any two- or three-character name starting with f that is not a function key stops here
        // and never reaches the table.
        return std::nullopt;
    }
    if (name.size() == 7 && equalsIgnoringCase(name.substr(0, 6), "Numpad") && name[6] >= '0' && name[6] <= '9')
        return std::string("Numpad") + name[6];
    // Any other key of the table that a shortcut can hold, by its code value or its alias.
    for (const keys::Key &key : keys::allKeys()) {
        // Keys whose x11Keysym is 0 are skipped, so they cannot be named in a shortcut even by
        // their exact code.
        if (key.x11Keysym != 0 && (equalsIgnoringCase(name, key.code) || equalsIgnoringCase(name, key.alias)))
            return std::string(key.code);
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
    for (const keys::Modifier &modifier : keys::modifiers) {
        if (modifiers & keys::modifierBit(modifier))
            out += std::string(modifier.acceleratorName) + "+";
    }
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
        // A trailing "Ctrl+" or a doubled "++" yields an empty part, so '+' itself can never be a
        // key name.
        const std::string_view part = trimmed(rest.substr(0, plus));
        if (part.empty())
            return AcceleratorError{"empty part in accelerator " + quoted(text)};

        // Modifier names are tried first, so a name that is both a modifier and a key is read as
        // the modifier.
        if (const std::optional<std::uint8_t> modifier = modifierNamed(part)) {
            if (haveKey)
                return AcceleratorError{"modifier " + quoted(part) + " comes after the main key in accelerator "
                                        + quoted(text)};
            // Repeating a modifier is accepted, since setting the same bit again changes nothing.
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
