#pragma once

#include "ui/capture/hotkey/gesturerecognizer.h"
#include "ui/capture/hotkey/hotkeyname.h"

// What the window's hotkey source asks of the screen it serves: the current key, the capture
// of a new one, and Escape.
class WindowHotkeyHost
{
public:
    virtual ~WindowHotkeyHost() = default;

    [[nodiscard]] virtual HotkeyName currentHotkey() const = 0;
    // A new recording key is awaited.
    [[nodiscard]] virtual bool capturingHotkey() const = 0;
    virtual void cancelHotkeyCapture() = 0;
    virtual void adoptCapturedHotkey(const HotkeyName &name) = 0;
    // A key pressed during capture that cannot be the recording key, with the reason for the
    // user; the capture goes on.
    virtual void refuseCapturedHotkey(const QString &reason) = 0;
    // Escape outside capture (closes the mode picker or the note detail); true when it did
    // something, and the key is then not handed on.
    virtual bool handleEscape() = 0;
};

// The main window's own key events as a hotkey source: the capture of a new key, Escape,
// and the gestures of the current hotkey, in that order.
class WindowHotkeySource
{
public:
    // `recording` and `host` must outlive the source.
    WindowHotkeySource(Clock &clock, TimerFactory &timers, RecordingGestures &recording, WindowHotkeyHost &host);

    // True when the key's default action must be suppressed.
    bool keyPress(const KeyEvent &event);
    void keyRelease(const KeyEvent &event);
    // True when the key must be kept from the window's shortcuts: while a new key is awaited,
    // one the capture picks, refuses with a reason or ends on.
    [[nodiscard]] bool claimsKey(const KeyEvent &event) const;

    // The window lost the keyboard: a release that happens elsewhere never reaches us, so
    // a hotkey still held from here counts as released now. Without this a push-to-talk
    // recording started in the window would run until the next press.
    void focusLost();
    // The window got the keyboard back. `hotkeyStillDown` is the real state of the key
    // where the platform can tell (modifier keys); a key we believe held but that is up
    // is released.
    void focusRegained(bool hotkeyStillDown);

    [[nodiscard]] bool hotkeyHeld() const { return m_held; }
    [[nodiscard]] const GestureRecognizer &gestures() const { return m_gestures; }

private:
    void releaseHeld();

    GestureRecognizer m_gestures;
    WindowHotkeyHost &m_host;
    bool m_held = false;
};
