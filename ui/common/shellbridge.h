#pragma once

#include <QJsonValue>
#include <QString>
#include <functional>
#include <variant>

// Command names of the shell channel that the interface uses.
namespace ShellCommand {
inline constexpr auto EventListen = "event.listen";
inline constexpr auto EventUnlisten = "event.unlisten";
inline constexpr auto EventEmit = "event.emit";
inline constexpr auto ShortcutIsRegistered = "global-shortcut.is-registered";
inline constexpr auto ShortcutRegister = "global-shortcut.register";
inline constexpr auto ShortcutRegisterAll = "global-shortcut.register-all";
inline constexpr auto ShortcutUnregister = "global-shortcut.unregister";
inline constexpr auto ShortcutUnregisterAll = "global-shortcut.unregister-all";
} // namespace ShellCommand

// Events the shell broadcasts to the interface.
namespace ShellEvent {
// The one registered shortcut went down / up.
inline constexpr auto HotkeyDown = "hotkey-down";
inline constexpr auto HotkeyUp = "hotkey-up";
// A later launch asked to start or stop a recording (`zub --toggle-recording`).
inline constexpr auto ToggleRecording = "toggle-recording";
} // namespace ShellEvent

// Outcome of a shell command: its JSON result, or an error message.
struct ShellError
{
    QString message;
};
using ShellResult = std::variant<QJsonValue, ShellError>;

// The interface's only way to reach the shell: commands checked against the permission
// list, and subscriptions to the events the shell broadcasts ("hotkey-down", "hotkey-up").
// Completions and event handlers always run later, on the interface's thread.
class ShellBridge
{
public:
    virtual ~ShellBridge() = default;
    virtual void invoke(const QString &command, const QJsonValue &args, std::function<void(const ShellResult &)> done)
        = 0;
    // Subscribes to an event; `done` receives the subscription id (a number) or an error.
    virtual void listen(const QString &event, std::function<void(const QJsonValue &payload)> handler,
                        std::function<void(const ShellResult &)> done)
        = 0;
    virtual void unlisten(const QString &event, int subscriptionId) = 0;
};
