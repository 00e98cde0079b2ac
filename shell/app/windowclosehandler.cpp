/*
 * Cancels every close request on the watched window: with a tray it hides the window, without one
 * it minimises it and calls the notice callback once, and trayLost brings a hidden window back
 * minimised.
 */
#include "shell/app/windowclosehandler.h"

#include <QEvent>
#include <QWindow>

WindowCloseHandler::WindowCloseHandler(QWindow &window, TrayAvailable trayAvailable, Tell tellStillRunning)
    : QObject(&window)
    , m_window(window)
    , m_trayAvailable(std::move(trayAvailable))
    , m_tellStillRunning(std::move(tellStillRunning))
{
    m_window.installEventFilter(this);
}

void WindowCloseHandler::trayLost()
{
    if (!m_window.isVisible())
        m_window.showMinimized();
}

bool WindowCloseHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window || event->type() != QEvent::Close)
        return false;
    event->ignore();
    if (m_trayAvailable()) {
        m_window.hide();
        return true;
    }
    m_window.showMinimized();
    // m_told keeps the notice to one per handler.
    if (!m_told) {
        m_told = true;
        m_tellStillRunning();
    }
    return true;
}
