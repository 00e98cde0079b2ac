/*
 * Maps between physical key codes, stored hotkey names, display glyphs and shell accelerator
 * strings through the shared key table. Modifiers are stored without a side and match either
 * side's code.
 */
#include "ui/capture/hotkey/hotkeyname.h"

#include "ui/common/keys/keytable.h"
#include "ui/common/keyvaluestore.h"
#include "ui/common/storedkeys.h"

#include <string>

using namespace Qt::StringLiterals;

namespace {

// Example: "KeyQ" becomes "Q" and "Digit5" becomes "5"; any other name is returned unchanged.
QString withoutKeyOrDigitPrefix(const QString &name)
{
    if (name.startsWith(u"Key"))
        return name.mid(3);
    if (name.startsWith(u"Digit"))
        return name.mid(5);
    return name;
}

const keys::Modifier *modifierNamed(const HotkeyName &name)
{
    return keys::modifierByHotkeyName(name.toStdString());
}

QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

} // namespace

// A missing or empty stored value falls back to the default modifier.
HotkeyName loadHotkey(const KeyValueStore &store)
{
    const auto stored = store.value(StoredKey::Hotkey);
    if (!stored || stored->isEmpty())
        return QString::fromLatin1(DefaultHotkey);
    return *stored;
}

void saveHotkey(KeyValueStore &store, const HotkeyName &name)
{
    store.setValue(StoredKey::Hotkey, name);
}

// Example: "ControlLeft" and "ControlRight" both become "Control". Modifiers are checked first, so
// a side code never reaches the rules below.
std::optional<HotkeyName> hotkeyFromKeyEvent(const KeyEvent &event)
{
    const QString &code = event.code;
    for (const keys::Modifier &modifier : keys::modifiers) {
        const QString name = text(modifier.hotkeyName);
        if (code == name + u"Left"_s || code == name + u"Right"_s)
            return name;
    }
    // Keys the table keeps for editing cannot be picked.
    if (const keys::Key *key = keys::keyByCode(code.toStdString()); key && key->keptForEditing)
        return std::nullopt;
    if (code.startsWith(u"Key") || code.startsWith(u"Digit"))
        return std::nullopt;
    // Keys without a known code (an unmapped scan code) cannot be told apart later.
    if (code.isEmpty())
        return std::nullopt;
    return code;
}

bool isModifierHotkey(const HotkeyName &name)
{
    return modifierNamed(name) != nullptr;
}

// An empty code never matches, even against an empty name.
bool matchesHotkey(const KeyEvent &event, const HotkeyName &name)
{
    if (event.code.isEmpty())
        return false;
    if (isModifierHotkey(name))
        return event.code == name + u"Left"_s || event.code == name + u"Right"_s;
    return event.code == name;
}

QString hotkeyGlyph(const HotkeyName &name)
{
    if (const keys::Modifier *modifier = modifierNamed(name))
        return text(modifier->glyph);
    if (const keys::Key *key = keys::keyByCode(name.toStdString()); key && !key->glyph.empty())
        return text(key->glyph);
    // With no table glyph, the bare code is shown, for example "F5".
    return withoutKeyOrDigitPrefix(name);
}

QString toAccelerator(const HotkeyName &name)
{
    // A modifier alone cannot be grabbed system-wide: it goes with Space.
    if (const keys::Modifier *modifier = modifierNamed(name))
        return text(modifier->acceleratorName) + u"+Space"_s;
    // A table entry with a shortcut spelling wins; otherwise the code is used without its "Key" or
    // "Digit" prefix.
    if (const keys::Key *key = keys::keyByCode(name.toStdString()); key && !key->shortcut.empty())
        return text(key->shortcut);
    return withoutKeyOrDigitPrefix(name);
}

std::optional<Qt::KeyboardModifier> hotkeyQtModifier(const HotkeyName &name)
{
    if (const keys::Modifier *modifier = modifierNamed(name))
        return modifier->qt;
    return std::nullopt;
}
