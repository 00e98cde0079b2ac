/*
 * Exposes zub's GNOME custom shortcut to QML: the binding and command GNOME holds, the binding the
 * current hotkey would get, and the last error. setEnvironment decides whether GNOME is in use and
 * refreshes; add and remove change GNOME's settings and then refresh, which emits only when the
 * shown binding or command changed. Off GNOME, add and remove do nothing and refresh clears both
 * values.
 */
#include "ui/gnome/gnomeshortcutcontroller.h"

#include "ui/gnome/gnomeaccelerator.h"
#include "ui/gnome/gnomekeybindings.h"

#include <QCoreApplication>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

GnomeShortcutController::GnomeShortcutController(QObject *parent)
    : QObject(parent)
{ }

void GnomeShortcutController::setEnvironment(const QString &currentDesktop, const QString &executable)
{
    m_environmentSet = true;
    m_executable = executable;
    m_onGnome = namesGnome(currentDesktop) && GnomeCustomKeybindings::available();
    refresh();
}

void GnomeShortcutController::componentComplete()
{
    // An environment set before completion is kept; otherwise the process's desktop variable and
    // its own executable path are used.
    if (!m_environmentSet)
        setEnvironment(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), QCoreApplication::applicationFilePath());
}

bool GnomeShortcutController::namesGnome(const QString &currentDesktop)
{
    // The variable is a colon-separated list, so e.g. "ubuntu:GNOME" counts as GNOME.
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    return std::any_of(names.cbegin(), names.cend(), [](const QString &name) {
        return name.compare(u"GNOME"_s, Qt::CaseInsensitive) == 0;
    });
}

QString GnomeShortcutController::toggleCommand(const QString &executable)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9/._+-]+$"_s);
    QString program = executable;
    // A path outside the plain character set is wrapped in single quotes, each inner quote written
    // as '\''; e.g. /opt/my app/zub becomes '/opt/my app/zub'.
    if (!plain.match(program).hasMatch())
        program = u'\'' + program.replace(u'\'', u"'\\''"_s) + u'\'';
    return program + u" --toggle-recording"_s;
}

void GnomeShortcutController::setHotkey(const QString &hotkey)
{
    if (hotkey == m_hotkey)
        return;
    m_hotkey = hotkey;
    emit hotkeyChanged();
}

QString GnomeShortcutController::offeredBinding() const
{
    const std::optional<QString> accelerator = gnomeAcceleratorForHotkey(m_hotkey);
    // Empty when GNOME cannot bind the hotkey.
    return accelerator ? readableGnomeAccelerator(*accelerator) : QString();
}

void GnomeShortcutController::refresh()
{
    const std::optional<GnomeKeybinding> own = m_onGnome ? GnomeCustomKeybindings::own() : std::nullopt;
    const QString binding = own ? readableGnomeAccelerator(own->binding) : QString();
    const QString command = own ? own->command : QString();
    if (binding == m_binding && command == m_command)
        return;
    m_binding = binding;
    m_command = command;
    emit keybindingChanged();
}

void GnomeShortcutController::add()
{
    if (!m_onGnome)
        return;
    const std::optional<QString> accelerator = gnomeAcceleratorForHotkey(m_hotkey);
    if (!accelerator) {
        // Checked before any write, so an unbindable hotkey leaves GNOME's settings untouched.
        setError(u"GNOME cannot use this recording key as a shortcut: choose another key first"_s);
        return;
    }
    const auto added = GnomeCustomKeybindings::add(
        {u"zub — start or stop a recording"_s, toggleCommand(m_executable), *accelerator});
    if (const auto *failure = std::get_if<GnomeKeybindingError>(&added))
        setError(failure->message);
    else
        setError({});
    refresh();
}

void GnomeShortcutController::remove()
{
    if (!m_onGnome)
        return;
    const std::optional<GnomeKeybindingError> failure = GnomeCustomKeybindings::remove();
    setError(failure ? failure->message : QString());
    refresh();
}

void GnomeShortcutController::setError(const QString &error)
{
    if (error == m_error)
        return;
    m_error = error;
    emit errorChanged();
}
