#pragma once

#include "grantedcommands.h"
#include "shellbridge.h"

class ShellChannel;

// How the interface inside the main window reaches the shell: every call goes through the
// channel as a packaged screen of the window labelled "main".
class ChannelShellBridge final : public ShellBridge
{
public:
    ChannelShellBridge(ShellChannel &channel, CallerContext caller);

    void invoke(const QString &command, const QJsonValue &args,
                std::function<void(const ShellResult &)> done) override;
    void listen(const QString &event, std::function<void(const QJsonValue &payload)> handler,
                std::function<void(const ShellResult &)> done) override;
    void unlisten(const QString &event, int subscriptionId) override;

private:
    ShellChannel &m_channel;
    CallerContext m_caller;
};
