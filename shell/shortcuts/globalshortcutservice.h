#pragma once

#include "shell/shortcuts/shortcutbackend.h"
#include "ui/common/shellbridge.h"

#include <QJsonValue>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class ShellChannel;

// Holds the system-wide shortcuts the interface registered and answers the
// global-shortcut commands. Every press and release of one of them goes to `relay`.
class GlobalShortcutService final : public QObject
{
    Q_OBJECT

public:
    using Relay = std::function<void(ShortcutBackend::State)>;
    using Completion = std::function<void(const ShellResult &)>;

    GlobalShortcutService(std::unique_ptr<ShortcutBackend> backend, Relay relay, QObject *parent = nullptr);

    // Adds is-registered, register, unregister, unregister-all (and the withheld
    // register-all) to the channel.
    void addCommandsTo(ShellChannel &channel);

    // `args`: one accelerator string, or an array of them.
    void isRegistered(const QJsonValue &args, Completion done) const;
    void registerShortcuts(const QJsonValue &args, Completion done);
    void unregisterShortcuts(const QJsonValue &args, Completion done);
    void unregisterAll(Completion done);

    [[nodiscard]] const std::vector<Accelerator> &registered() const { return m_registered; }

private:
    void apply(std::vector<Accelerator> next, Completion done);

    std::unique_ptr<ShortcutBackend> m_backend;
    Relay m_relay;
    std::vector<Accelerator> m_registered;
};
