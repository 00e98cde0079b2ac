#include "notice.h"

#include "timer.h"

Notice::Notice(TimerFactory &timers, QObject *parent)
    : QObject(parent)
    , m_timer(timers.createTimer())
{
}

Notice::~Notice() = default;

void Notice::show(const QString &text)
{
    if (m_visible && text == m_text)
        return;
    if (m_text != text) {
        m_text = text;
        emit textChanged();
    }
    if (!m_visible) {
        m_visible = true;
        emit visibleChanged();
    }
    m_timer->start(DisplayMs, false, [this] { dismiss(); });
}

void Notice::dismiss()
{
    m_timer->stop();
    if (!m_visible)
        return;
    m_visible = false;
    emit visibleChanged();
}
