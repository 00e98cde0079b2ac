#include "togglerecordingcommand.h"

#include "shellbridge.h"

struct ToggleRecordingCommand::State
{
    GestureCallbacks callbacks;
    bool alive = true;
    std::optional<int> subscription;
};

ToggleRecordingCommand::ToggleRecordingCommand(ShellBridge &shell, GestureCallbacks callbacks)
    : m_shell(shell)
    , m_state(std::make_shared<State>())
{
    m_state->callbacks = std::move(callbacks);
    std::weak_ptr<State> weak = m_state;
    const QString event = QString::fromLatin1(Event);
    shell.listen(
        event,
        [weak](const QJsonValue &) {
            const auto state = weak.lock();
            if (!state || !state->alive)
                return;
            const GestureCallbacks &c = state->callbacks;
            if (c.isRecording())
                c.onToggleStop();
            else
                c.onToggleStart();
        },
        [weak, &shell, event](const ShellResult &result) {
            const auto *id = std::get_if<QJsonValue>(&result);
            if (!id || !id->isDouble())
                return;
            const auto state = weak.lock();
            if (!state) {
                // Gone before the shell answered: nothing may stay subscribed.
                shell.unlisten(event, id->toInt());
                return;
            }
            state->subscription = id->toInt();
        });
}

ToggleRecordingCommand::~ToggleRecordingCommand()
{
    m_state->alive = false;
    if (m_state->subscription)
        m_shell.unlisten(QString::fromLatin1(Event), *m_state->subscription);
}
