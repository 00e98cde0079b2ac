#pragma once

#include "ui/capture/hotkey/recordinggestures.h"

#include <memory>
#include <optional>

class ShellBridge;

// The shell's "toggle-recording" event (a later `zub --toggle-recording` launch, bound by
// the user to a key of the desktop's own): starts a hands-free recording, or stops the
// running one. The way in where no system-wide shortcut can be registered.
class ToggleRecordingCommand
{
public:
    // `gestures` must outlive the command.
    ToggleRecordingCommand(ShellBridge &shell, RecordingGestures &gestures);
    ~ToggleRecordingCommand();

    ToggleRecordingCommand(const ToggleRecordingCommand &) = delete;
    ToggleRecordingCommand &operator=(const ToggleRecordingCommand &) = delete;

private:
    struct State;
    ShellBridge &m_shell;
    std::shared_ptr<State> m_state;
};
