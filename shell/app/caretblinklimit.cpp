#include "shell/app/caretblinklimit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStyleHints>

CaretBlinkLimit::CaretBlinkLimit(QStyleHints &hints, TimerFactory &timers, QObject *parent)
    : QObject(parent)
    , m_hints(hints)
    , m_desktopFlashTime(hints.cursorFlashTime())
    , m_timer(timers.createTimer())
{
    if (m_desktopFlashTime <= 0)
        return;
    if (auto *app = QCoreApplication::instance())
        app->installEventFilter(this);
    wake();
}

CaretBlinkLimit::~CaretBlinkLimit()
{
    // The hints outlive this object; whoever reads them next gets the desktop's choice.
    if (m_resting)
        m_hints.setCursorFlashTime(m_desktopFlashTime);
}

bool CaretBlinkLimit::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::FocusIn:
        wake();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CaretBlinkLimit::wake()
{
    if (m_resting) {
        m_resting = false;
        m_hints.setCursorFlashTime(m_desktopFlashTime);
    }
    m_timer->start(BlinkForMs, false, [this] {
        rest();
    });
}

void CaretBlinkLimit::rest()
{
    m_resting = true;
    m_hints.setCursorFlashTime(0);
}
