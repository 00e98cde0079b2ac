#include "channelshellbridge.h"

#include "shellchannel.h"

ChannelShellBridge::ChannelShellBridge(ShellChannel &channel, CallerContext caller)
    : m_channel(channel)
    , m_caller(std::move(caller))
{
}

void ChannelShellBridge::invoke(const QString &command, const QJsonValue &args,
                                std::function<void(const ShellResult &)> done)
{
    m_channel.invoke(m_caller, command, args, std::move(done));
}

void ChannelShellBridge::listen(const QString &event, std::function<void(const QJsonValue &payload)> handler,
                                std::function<void(const ShellResult &)> done)
{
    m_channel.listen(m_caller, event, std::move(handler), std::move(done));
}

void ChannelShellBridge::unlisten(const QString &event, int subscriptionId)
{
    m_channel.unlisten(m_caller, event, subscriptionId);
}
