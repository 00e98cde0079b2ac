#include "shell/app/windowclosehandler.h"

#include <QEvent>
#include <QWindow>

WindowCloseHandler::WindowCloseHandler(QWindow &window)
    : QObject(&window)
    , m_window(window)
{
    m_window.installEventFilter(this);
}

bool WindowCloseHandler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window || event->type() != QEvent::Close)
        return false;
    m_window.hide();
    event->ignore();
    return true;
}
