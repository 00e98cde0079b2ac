/*
 * Routes the key and focus events of one watched Quick window to a WindowKeyListener. Shortcut
 * offers go to claimsKey, presses to keyPressed, whose answer decides whether the press stops
 * here, and releases and focus changes go to the matching callbacks. Each key reaches the listener
 * as the value codeFromNativeScanCode gives for its native scan code, with its auto-repeat flag.
 */
#include "ui/capture/windowkeyfilter.h"

#include "ui/capture/hotkey/keycodes.h"

#include <QKeyEvent>
#include <QQuickWindow>

WindowKeyFilter::WindowKeyFilter(WindowKeyListener &listener, QObject *parent)
    : QObject(parent)
    , m_listener(listener)
{ }

WindowKeyFilter::~WindowKeyFilter()
{
    // Detaches from any window still watched. m_window is a QPointer, so a window already
    // destroyed reads as null and is skipped.
    watch(nullptr);
}

void WindowKeyFilter::watch(QQuickWindow *window)
{
    // Watching the same window again returns early, so the filter is never installed on it a
    // second time.
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool WindowKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Events of any object but the watched window pass through unfiltered.
    if (watched != m_window)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning false leaves the override unaccepted, so the window's shortcuts may still take
        // the key.
        if (!m_listener.claimsKey({codeFromNativeScanCode(key->nativeScanCode()), key->isAutoRepeat()}))
            return false;
        // Accepted, the key skips the shortcuts and comes to the window as a press.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // True stops the press here; false lets it go on to the control with the focus.
        return m_listener.keyPressed({codeFromNativeScanCode(key->nativeScanCode()), key->isAutoRepeat()});
    }
    if (event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Releases and focus changes are reported but never swallowed; they all fall through to
        // the final false.
        m_listener.keyReleased({codeFromNativeScanCode(key->nativeScanCode()), key->isAutoRepeat()});
    }
    if (event->type() == QEvent::FocusOut)
        m_listener.windowFocusLost();
    if (event->type() == QEvent::FocusIn)
        m_listener.windowFocusRegained();
    return false;
}
