#include "hotkeyname.h"

#include "keyvaluestore.h"

#include <QRegularExpression>
#include <array>

using namespace Qt::StringLiterals;

namespace {

constexpr std::array<QStringView, 4> modifierNames = {u"Meta", u"Control", u"Alt", u"Shift"};

QString withoutKeyOrDigitPrefix(const QString &name)
{
    if (name.startsWith(u"Key"))
        return name.mid(3);
    if (name.startsWith(u"Digit"))
        return name.mid(5);
    return name;
}

} // namespace

HotkeyName loadHotkey(const KeyValueStore &store)
{
    const auto stored = store.value(QString::fromLatin1(HotkeyStoreKey));
    if (!stored || stored->isEmpty())
        return QString::fromLatin1(DefaultHotkey);
    return *stored;
}

void saveHotkey(KeyValueStore &store, const HotkeyName &name)
{
    store.setValue(QString::fromLatin1(HotkeyStoreKey), name);
}

std::optional<HotkeyName> hotkeyFromKeyEvent(const KeyEvent &event)
{
    const QString &code = event.code;
    for (QStringView modifier : modifierNames) {
        if (code == modifier + u"Left" || code == modifier + u"Right")
            return modifier.toString();
    }
    static const std::array<QStringView, 5> rejected = {u"Escape", u"Tab", u"Enter", u"Backspace", u"Delete"};
    if (std::find(rejected.begin(), rejected.end(), code) != rejected.end())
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
    return std::find(modifierNames.begin(), modifierNames.end(), name) != modifierNames.end();
}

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
    if (name == u"Meta")
        return u"⌘"_s;
    if (name == u"Control")
        return u"⌃"_s;
    if (name == u"Alt")
        return u"⌥"_s;
    if (name == u"Shift")
        return u"⇧"_s;
    if (name == u"CapsLock")
        return u"⇪"_s;
    if (name == u"Space")
        return u"Space"_s;
    return withoutKeyOrDigitPrefix(name);
}

QString toAccelerator(const HotkeyName &name)
{
    if (name == u"Meta")
        return u"Super+Space"_s;
    if (name == u"Control")
        return u"Ctrl+Space"_s;
    if (name == u"Alt")
        return u"Alt+Space"_s;
    if (name == u"Shift")
        return u"Shift+Space"_s;
    static const QRegularExpression functionKey(u"^F[0-9]{1,2}$"_s);
    if (functionKey.match(name).hasMatch())
        return name;
    if (name == u"CapsLock")
        return name;
    if (name == u"Space")
        return u"Super+Space"_s;
    return withoutKeyOrDigitPrefix(name);
}
