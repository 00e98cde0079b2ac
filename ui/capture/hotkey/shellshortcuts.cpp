/*
 * Turns typed shortcut calls into the shell bridge's named commands and events, and turns listen
 * answers into an optional subscription id.
 */
#include "ui/capture/hotkey/shellshortcuts.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

QString eventName(ShellShortcuts::Event event)
{
    switch (event) {
    case ShellShortcuts::Event::HotkeyDown:
        return QString::fromLatin1(ShellEvent::HotkeyDown);
    case ShellShortcuts::Event::HotkeyUp:
        return QString::fromLatin1(ShellEvent::HotkeyUp);
    case ShellShortcuts::Event::ToggleRecording:
        return QString::fromLatin1(ShellEvent::ToggleRecording);
    }
    // Reached only for a value outside the enum, and then gives an empty event name.
    return {};
}

} // namespace

void ShellShortcuts::registerShortcut(const QString &accelerator, Done done) const
{
    // Sends the payload {"shortcuts": [accelerator]}: a one-element array.
    const QJsonObject args{{u"shortcuts"_s, QJsonArray{accelerator}}};
    m_shell->invoke(QString::fromLatin1(ShellCommand::ShortcutRegister), args, std::move(done));
}

void ShellShortcuts::unregisterAll(Done done) const
{
    m_shell->invoke(QString::fromLatin1(ShellCommand::ShortcutUnregisterAll), QJsonValue(), std::move(done));
}

void ShellShortcuts::listen(Event event, std::function<void()> handler, Subscribed subscribed) const
{
    m_shell->listen(
        eventName(event),
        [handler = std::move(handler)](const QJsonValue &) {
            handler();
        },
        [subscribed = std::move(subscribed)](const ShellResult &result) {
            const auto *value = std::get_if<QJsonValue>(&result);
            // Only a JSON number counts as an id; an error or any other value means the
            // subscription was refused. toInt() truncates a fractional number.
            subscribed(value && value->isDouble() ? std::optional<int>(value->toInt()) : std::nullopt);
        });
}

void ShellShortcuts::unlisten(Event event, int subscriptionId) const
{
    m_shell->unlisten(eventName(event), subscriptionId);
}
