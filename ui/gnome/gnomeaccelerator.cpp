/*
 * Converts hotkey names from the key table into GNOME accelerator strings, and accelerators back
 * into shown text. A modifier hotkey becomes that modifier plus the space keysym; a key with a
 * shortcut text is converted part by part; any other key becomes its X11 keysym name. A name the
 * table or xkbcommon does not know yields nothing.
 */
#include "ui/gnome/gnomeaccelerator.h"

#include "ui/common/keys/keytable.h"

#include <QStringList>
#include <xkbcommon/xkbcommon.h>

using namespace Qt::StringLiterals;

namespace {

// GNOME's names for the modifiers, by the shortcut spelling of the key table.
QString gnomeModifier(const keys::Modifier &modifier)
{
    if (modifier.acceleratorName == "Ctrl")
        return u"<Control>"_s;
    // Other modifiers keep their table spelling inside angle brackets, e.g. "Super" gives
    // "<Super>".
    return u'<' + QString::fromLatin1(modifier.acceleratorName) + u'>';
}

std::optional<QString> keysymName(std::uint32_t keysym)
{
    char name[64] = {};
    // Keysym 0 is rejected before the lookup, and a non-positive result from xkbcommon counts as
    // no name.
    if (keysym == 0 || xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return std::nullopt;
    return QString::fromLatin1(name);
}

// A key by its code value or by the other name a shortcut text may give it.
const keys::Key *keyNamed(std::string_view name)
{
    if (const keys::Key *key = keys::keyByCode(name))
        return key;
    for (const keys::Key &key : keys::allKeys()) {
        if (!key.alias.empty() && key.alias == name)
            return &key;
    }
    return nullptr;
}

// A shortcut text of the key table ("Super+Space") in GNOME's syntax.
std::optional<QString> fromShortcutText(std::string_view text)
{
    const QStringList parts = QString::fromLatin1(text).split(u'+');
    QString out;
    // Every part but the last must be a modifier; e.g. "Super+Space" gives "<Super>" here, and the
    // last part then supplies the key's keysym name.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const keys::Modifier *modifier = keys::modifierByAcceleratorName(parts[i].toStdString());
        if (!modifier)
            return std::nullopt;
        out += gnomeModifier(*modifier);
    }
    const keys::Key *key = keyNamed(parts.last().toStdString());
    const std::optional<QString> name = key ? keysymName(key->x11Keysym) : std::nullopt;
    if (!name)
        return std::nullopt;
    return out + *name;
}

} // namespace

std::optional<QString> gnomeAcceleratorForHotkey(const QString &hotkey)
{
    const std::string name = hotkey.toStdString();
    if (const keys::Modifier *modifier = keys::modifierByHotkeyName(name))
        return gnomeModifier(*modifier) + keysymName(XK_space).value_or(u"space"_s);
    const keys::Key *key = keys::keyByCode(name);
    if (!key)
        return std::nullopt;
    if (!key->shortcut.empty())
        return fromShortcutText(key->shortcut);
    return keysymName(key->x11Keysym);
}

QString readableGnomeAccelerator(const QString &accelerator)
{
    QStringList parts;
    QString rest = accelerator;
    // Peels off leading <...> groups; an unclosed one ends the loop and stays in the rest.
    while (rest.startsWith(u'<')) {
        const qsizetype end = rest.indexOf(u'>');
        if (end < 0)
            break;
        QString modifier = rest.mid(1, end - 1);
        if (modifier.compare(u"Control"_s, Qt::CaseInsensitive) == 0
            || modifier.compare(u"Primary"_s, Qt::CaseInsensitive) == 0)
            modifier = u"Ctrl"_s;
        parts << modifier;
        rest = rest.mid(end + 1);
    }
    if (!rest.isEmpty())
        parts << rest.left(1).toUpper() + rest.mid(1);
    return parts.join(u'+');
}
