/*
 * Forwards calls to the shell channel under one fixed caller identity, and wraps every completion
 * so it fires only while the bridge is alive and no discard has happened since the call. The
 * shared state holds a generation counter, which discardScreenState bumps. It also holds the
 * subscriptions confirmed for the current screen, and a discard cancels those with the channel.
 */
#include "shell/channel/channelshellbridge.h"

#include "shell/channel/shellchannel.h"

ChannelShellBridge::ChannelShellBridge(ShellChannel &channel, CallerContext caller)
    : m_channel(channel)
    , m_caller(std::move(caller))
    , m_state(std::make_shared<State>())
{ }

ChannelShellBridge::~ChannelShellBridge()
{
    discardScreenState();
    m_state->alive = false;
}

void ChannelShellBridge::invoke(const QString &command, const QJsonValue &args,
                                std::function<void(const ShellResult &)> done)
{
    m_channel.invoke(m_caller, command, args,
                     [state = m_state, generation = m_state->generation, done = std::move(done)](const ShellResult &r) {
                         if (state->alive && state->generation == generation && done)
                             done(r);
                     });
}

void ChannelShellBridge::listen(const QString &event, std::function<void(const QJsonValue &payload)> handler,
                                std::function<void(const ShellResult &)> done)
{
    const quint64 generation = m_state->generation;
    ShellChannel *channel = &m_channel;
    const CallerContext caller = m_caller;
    m_channel.listen(
        m_caller, event, std::move(handler),
        [state = m_state, generation, channel, caller, event, done = std::move(done)](const ShellResult &r) {
            const auto *id = std::get_if<QJsonValue>(&r);
            // A subscription confirmed for a discarded screen is cancelled at once, because it
            // never entered the list that a discard clears. Once the bridge is destroyed, the
            // channel pointer is not used.
            if (!state->alive || state->generation != generation) {
                // The screen that asked is gone: its subscription goes with it.
                if (id && state->alive)
                    channel->unlisten(caller, event, id->toInt());
                return;
            }
            if (id)
                state->subscriptions.append({event, id->toInt()});
            if (done)
                done(r);
        });
}

void ChannelShellBridge::unlisten(const QString &event, int subscriptionId)
{
    m_state->subscriptions.removeAll(QPair<QString, int>(event, subscriptionId));
    m_channel.unlisten(m_caller, event, subscriptionId);
}

void ChannelShellBridge::discardScreenState()
{
    ++m_state->generation;
    const QList<QPair<QString, int>> subscriptions = std::exchange(m_state->subscriptions, {});
    for (const auto &[event, id] : subscriptions)
        m_channel.unlisten(m_caller, event, id);
}
