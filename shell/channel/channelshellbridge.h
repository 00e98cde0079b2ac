#pragma once

#include "shell/config/grantedcommands.h"
#include "ui/common/shellbridge.h"

#include <QList>
#include <QPair>
#include <memory>

class ShellChannel;

// How the interface inside the main window reaches the shell: every call goes through the
// channel as a packaged screen of the window labelled "main".
//
// Like a page that is navigated away from, a screen that is destroyed loses everything it
// left with the shell: discardScreenState() drops its subscriptions and the completions
// still on their way to it, so no callback reaches a screen that no longer exists.
class ChannelShellBridge final : public ShellBridge
{
public:
    ChannelShellBridge(ShellChannel &channel, CallerContext caller);
    ~ChannelShellBridge() override;

    void invoke(const QString &command, const QJsonValue &args, std::function<void(const ShellResult &)> done) override;
    void listen(const QString &event, std::function<void(const QJsonValue &payload)> handler,
                std::function<void(const ShellResult &)> done) override;
    void unlisten(const QString &event, int subscriptionId) override;

    // Called around a full navigation (before and after the old screen is destroyed).
    void discardScreenState();

private:
    ShellChannel &m_channel;
    CallerContext m_caller;
    // Shared with callbacks in flight, which may outlive the bridge.
    struct State
    {
        quint64 generation = 0;
        bool alive = true;
        QList<QPair<QString, int>> subscriptions;
    };
    std::shared_ptr<State> m_state;
};
