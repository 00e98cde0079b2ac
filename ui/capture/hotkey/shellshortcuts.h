#pragma once

#include "ui/common/shellbridge.h"

#include <QString>
#include <functional>
#include <optional>

// The shell's system-wide shortcut, typed: the interface's one file that spells the
// shortcut commands and the events they raise.
class ShellShortcuts
{
public:
    enum class Event {
        HotkeyDown,
        HotkeyUp,
        ToggleRecording,
    };
    using Done = std::function<void(const ShellResult &)>;
    // The subscription's id, or nothing when the shell refused it.
    using Subscribed = std::function<void(std::optional<int> subscriptionId)>;

    explicit ShellShortcuts(ShellBridge &shell)
        : m_shell(&shell)
    { }

    // Registers one accelerator text ("Super+Space") as a system-wide shortcut.
    void registerShortcut(const QString &accelerator, Done done) const;
    // Undoes every system-wide shortcut this program registered.
    void unregisterAll(Done done) const;

    void listen(Event event, std::function<void()> handler, Subscribed subscribed) const;
    void unlisten(Event event, int subscriptionId) const;

private:
    ShellBridge *m_shell;
};
