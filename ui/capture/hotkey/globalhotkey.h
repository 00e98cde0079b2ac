#pragma once

#include "ui/capture/hotkey/recordinggestures.h"
#include "ui/capture/hotkey/hotkeyname.h"

#include <functional>
#include <memory>
#include <optional>

class ShellBridge;
class Clock;
class TimerFactory;

// Undoes a registration: both subscriptions cancelled, then every global shortcut
// unregistered; `done` (may be empty) runs once the shell has answered.
using GlobalHotkeyCleanup = std::function<void(std::function<void()> done)>;

struct GlobalHotkeyEnvironment
{
    ShellBridge &shell;
    Clock &clock;
    TimerFactory &timers;
};

// Registers the hotkey as the program's one system-wide shortcut and runs the gesture
// rules on the shell's "hotkey-down" / "hotkey-up" events. Yields the clean-up, or
// nothing when the shell refused the shortcut or a subscription. `abandoned` is asked
// between the steps: once it says yes, the attempt stops, undoes what it made and yields
// nothing. `refused` (may be empty) hears the shell's reason when it refused the shortcut,
// just before `done` yields nothing.
void registerGlobalHotkey(const GlobalHotkeyEnvironment &env, const HotkeyName &name, RecordingGestures &gestures,
                          std::function<bool()> abandoned, std::function<void(std::optional<GlobalHotkeyCleanup>)> done,
                          std::function<void(const QString &reason)> refused = {});

// Keeps the system-wide shortcut in step with the current hotkey for one main screen:
// a new registration for every change, the previous one undone first. Attempts run one
// after another so that a late clean-up can never remove a newer shortcut.
class GlobalHotkeyKeeper
{
public:
    // `gestures` must outlive the keeper.
    GlobalHotkeyKeeper(GlobalHotkeyEnvironment env, RecordingGestures &gestures);
    ~GlobalHotkeyKeeper();

    void setHotkey(const HotkeyName &name);

    [[nodiscard]] bool registered() const { return m_active.has_value(); }
    // Why the shell refused the current hotkey system-wide; empty while it is registered,
    // while an attempt is still running, or when no reason was given.
    [[nodiscard]] QString refusal() const { return m_refusal; }
    // Runs whenever refusal() changes.
    void onRefusalChanged(std::function<void()> handler) { m_refusalChanged = std::move(handler); }

private:
    void setRefusal(const QString &reason);

    void pump();
    void cleanUp(const GlobalHotkeyCleanup &cleanup);

    GlobalHotkeyEnvironment m_env;
    RecordingGestures &m_gestures;
    std::optional<GlobalHotkeyCleanup> m_active;
    std::shared_ptr<bool> m_pendingCancelled; // set while an attempt is in flight
    bool m_cleaning = false;
    std::optional<HotkeyName> m_next;
    std::shared_ptr<bool> m_alive;
    QString m_refusal;
    std::function<void()> m_refusalChanged;
};
