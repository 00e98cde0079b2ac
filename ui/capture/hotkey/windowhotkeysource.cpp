#include "windowhotkeysource.h"

using namespace Qt::StringLiterals;

WindowHotkeySource::WindowHotkeySource(Clock &clock, TimerFactory &timers, GestureCallbacks callbacks, Hooks hooks)
    : m_gestures(clock, timers, std::move(callbacks))
    , m_hooks(std::move(hooks))
{ }

bool WindowHotkeySource::keyPress(const KeyEvent &event)
{
    if (m_hooks.isCapturing()) {
        if (event.code == u"Escape"_s) {
            m_hooks.cancelCapture();
        } else if (auto name = hotkeyFromKeyEvent(event)) {
            m_hooks.adoptHotkey(*name);
        }
        return true;
    }
    if (event.code == u"Escape"_s)
        return m_hooks.onEscape();
    if (matchesHotkey(event, m_hooks.currentHotkey())) {
        if (event.autoRepeat)
            return false;
        m_held = true;
        m_gestures.press();
    }
    return false;
}

void WindowHotkeySource::keyRelease(const KeyEvent &event)
{
    // Auto-repeat sends release/press pairs while the key stays down; only the real
    // release counts.
    if (event.autoRepeat)
        return;
    if (!matchesHotkey(event, m_hooks.currentHotkey()))
        return;
    m_held = false;
    m_gestures.release();
}

void WindowHotkeySource::focusLost()
{
    releaseHeld();
}

void WindowHotkeySource::focusRegained(bool hotkeyStillDown)
{
    if (!hotkeyStillDown)
        releaseHeld();
}

void WindowHotkeySource::releaseHeld()
{
    if (!m_held)
        return;
    m_held = false;
    m_gestures.release();
}
