/*
 * Keeps the desktop's caret blink time while input arrives, and sets it to 0 once BlinkForMs pass
 * after the last input while the focus takes text. The constructor records the desktop's time,
 * installs an application-wide event filter and follows focus changes. Both paths end in wake,
 * which puts the time back if resting and restarts the timer whose expiry calls rest. The
 * destructor restores the desktop's time if the caret is resting.
 */
#include "shell/app/caretblinklimit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QStyleHints>

namespace {

bool focusObjectTakesText()
{
    QObject *focus = QGuiApplication::focusObject();
    if (!focus)
        return false;
    // An object that does not answer the query leaves the value invalid, and toBool reads that as
    // false.
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QCoreApplication::sendEvent(focus, &query);
    return query.value(Qt::ImEnabled).toBool();
}

} // namespace

CaretBlinkLimit::CaretBlinkLimit(QStyleHints &hints, TimerFactory &timers, FocusTakesText focusTakesText,
                                 QObject *parent)
    : QObject(parent)
    , m_hints(hints)
    , m_focusTakesText(focusTakesText ? std::move(focusTakesText) : FocusTakesText(focusObjectTakesText))
    , m_desktopFlashTime(hints.cursorFlashTime())
    , m_timer(timers.createTimer())
{
    // A time of 0 or less means blinking is already off: no filter, no timer, so rest never runs
    // and the hints are never written.
    if (m_desktopFlashTime <= 0)
        return;
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        app->installEventFilter(this);
        // The focus moves without an event reaching the application's filter too (a view that
        // focuses its field as it opens).
        connect(app, &QGuiApplication::focusObjectChanged, this, [this] {
            wake();
        });
    }
    // Starts the countdown for whatever holds the focus at construction.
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
    // The filter only watches; the base class's answer lets every event go on to its target.
    return QObject::eventFilter(watched, event);
}

void CaretBlinkLimit::wake()
{
    if (m_resting) {
        m_resting = false;
        m_hints.setCursorFlashTime(m_desktopFlashTime);
    }
    // With no text focus there is no caret to stop, so a running countdown is dropped rather than
    // left to fire.
    if (!m_focusTakesText()) {
        m_timer->stop();
        return;
    }
    // Each call restarts the countdown, so after a run of keys the caret rests 10 000 ms after the
    // last one.
    m_timer->start(BlinkForMs, false, [this] {
        rest();
    });
}

void CaretBlinkLimit::rest()
{
    m_resting = true;
    m_hints.setCursorFlashTime(0);
}
