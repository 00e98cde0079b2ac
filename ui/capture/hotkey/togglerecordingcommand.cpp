/*
 * Subscribes to the shell's toggle-recording event for the object's lifetime and toggles a
 * hands-free recording on each event. Callbacks reach the object through shared State held weakly,
 * so a late event or subscription answer after destruction does nothing beyond cleaning up.
 */
#include "ui/capture/hotkey/togglerecordingcommand.h"

#include "ui/capture/hotkey/shellshortcuts.h"

// Shared so that the shell's callbacks can hold it weakly and find out whether the command still
// exists.
struct ToggleRecordingCommand::State
{
    RecordingGestures *gestures = nullptr;
    bool alive = true;
    std::optional<int> subscription;
};

ToggleRecordingCommand::ToggleRecordingCommand(ShellBridge &shell, RecordingGestures &gestures)
    : m_shell(shell)
    , m_state(std::make_shared<State>())
{
    m_state->gestures = &gestures;
    std::weak_ptr<State> weak = m_state;
    const ShellShortcuts shortcuts(shell);
    shortcuts.listen(
        ShellShortcuts::Event::ToggleRecording,
        [weak] {
            const auto state = weak.lock();
            // `alive` covers the moment after destruction has started while a shared owner may
            // still hold the state.
            if (!state || !state->alive)
                return;
            RecordingGestures &g = *state->gestures;
            if (g.isRecording())
                g.onToggleStop();
            else
                g.onToggleStart();
        },
        [weak, shortcuts](std::optional<int> id) {
            // A refused subscription leaves nothing to undo.
            if (!id)
                return;
            const auto state = weak.lock();
            if (!state) {
                // Gone before the shell answered: nothing may stay subscribed.
                shortcuts.unlisten(ShellShortcuts::Event::ToggleRecording, *id);
                return;
            }
            state->subscription = id;
        });
}

ToggleRecordingCommand::~ToggleRecordingCommand()
{
    // If the id has not arrived yet, the subscription callback unlistens it once the state is
    // gone.
    m_state->alive = false;
    if (m_state->subscription)
        ShellShortcuts(m_shell).unlisten(ShellShortcuts::Event::ToggleRecording, *m_state->subscription);
}
