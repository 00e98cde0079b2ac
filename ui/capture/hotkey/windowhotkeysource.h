#pragma once

#include "gesturerecognizer.h"
#include "hotkeyname.h"

#include <functional>

// The main window's own key events as a hotkey source: the capture of a new key, Escape,
// and the gestures of the current hotkey, in that order.
class WindowHotkeySource
{
public:
    struct Hooks
    {
        std::function<HotkeyName()> currentHotkey;
        std::function<bool()> isCapturing;
        std::function<void()> cancelCapture;
        std::function<void(const HotkeyName &)> adoptHotkey;
        // Escape outside capture (closes the mode picker or the note detail); true when it
        // did something, and the key is then not handed on.
        std::function<bool()> onEscape;
    };

    WindowHotkeySource(Clock &clock, TimerFactory &timers, GestureCallbacks callbacks, Hooks hooks);

    // True when the key's default action must be suppressed.
    bool keyPress(const KeyEvent &event);
    void keyRelease(const KeyEvent &event);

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
    Hooks m_hooks;
    bool m_held = false;
};
