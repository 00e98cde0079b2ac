/*
 * Filters every event of the application: a key press turns focus rings on, a mouse press or touch
 * start turns them off, and no event is consumed.
 */
#include "ui/common/qml/keyboardfocus.h"

#include <QCoreApplication>
#include <QEvent>

KeyboardFocus::KeyboardFocus(QObject *parent)
    : QObject(parent)
{
    if (auto *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

KeyboardFocus *KeyboardFocus::create(QQmlEngine *, QJSEngine *)
{
    return new KeyboardFocus;
}

bool KeyboardFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        setVisible(true);
        break;
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
        setVisible(false);
        break;
    default:
        break;
    }
    // Returns the base result, so the event still reaches its target.
    return QObject::eventFilter(watched, event);
}

void KeyboardFocus::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}
