/*
 * Routes the main window's key events. While capture is running, each press goes to the capture
 * rules. Otherwise Escape goes to the host, and presses and releases of the current hotkey feed
 * the window's own GestureRecognizer. `m_held` records a press seen here so that a release lost to
 * a focus change can be supplied later.
 */
#include "ui/capture/hotkey/windowhotkeysource.h"

#include "ui/capture/hotkey/keycapture.h"

using namespace Qt::StringLiterals;

WindowHotkeySource::WindowHotkeySource(Clock &clock, TimerFactory &timers, RecordingGestures &recording,
                                       WindowHotkeyHost &host)
    : m_gestures(clock, timers, recording)
    , m_host(host)
{ }

bool WindowHotkeySource::keyPress(const KeyEvent &event)
{
    // Every press during capture returns true, even an ignored one, so no key reaches its default
    // action.
    if (m_host.capturingHotkey()) {
        const KeyCaptureStep step = captureKeyPress(event);
        if (step.outcome == KeyCaptureStep::Outcome::Escaped)
            m_host.cancelHotkeyCapture();
        else if (step.outcome == KeyCaptureStep::Outcome::Picked)
            m_host.adoptCapturedHotkey(step.picked);
        else if (!step.refusal.isEmpty())
            m_host.refuseCapturedHotkey(step.refusal);
        return true;
    }
    // Escape is handled before the hotkey match, so Escape as the hotkey never starts a gesture
    // here.
    if (event.code == u"Escape"_s)
        return m_host.handleEscape();
    if (matchesHotkey(event, m_host.currentHotkey())) {
        // A repeated press must not count as a second tap.
        if (event.autoRepeat)
            return false;
        // Set before press() so that a focus loss during the gesture still finds the key held.
        m_held = true;
        m_gestures.press();
    }
    return false;
}

bool WindowHotkeySource::claimsKey(const KeyEvent &event) const
{
    return m_host.capturingHotkey() && captureClaimsKey(event);
}

void WindowHotkeySource::keyRelease(const KeyEvent &event)
{
    // Auto-repeat sends release/press pairs while the key stays down; only the real
    // release counts.
    if (event.autoRepeat)
        return;
    // A release is passed on whether or not a press was seen here.
    if (!matchesHotkey(event, m_host.currentHotkey()))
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
    // With the key really down, the held state and any push-to-talk recording carry on.
    if (!hotkeyStillDown)
        releaseHeld();
}

void WindowHotkeySource::releaseHeld()
{
    // Without this check, a focus change with no press would send an unmatched release to the
    // recognizer.
    if (!m_held)
        return;
    m_held = false;
    m_gestures.release();
}
