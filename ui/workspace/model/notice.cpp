/*
 * Keeps one transient message, its visibility and an optional action, each reported to QML by its
 * own change signal. Showing sets the text and the action, then showFor5s makes the notice visible
 * and arms the timer, whose expiry calls dismiss.
 */
#include "ui/workspace/model/notice.h"

#include "ui/common/timer.h"

Notice::Notice(TimerFactory &timers, QObject *parent)
    : QObject(parent)
    , m_timer(timers.createTimer())
{ }

Notice::~Notice() = default;

void Notice::show(const QString &text)
{
    // When the same text is already up with no action, this returns before the timer is armed
    // again, so the display time is not extended.
    if (m_visible && text == m_text && !m_action)
        return;
    setText(text);
    setAction(QString(), nullptr);
    showFor5s();
}

void Notice::showWithAction(const QString &text, const QString &actionLabel, std::function<void()> action)
{
    setText(text);
    setAction(actionLabel, std::move(action));
    showFor5s();
}

void Notice::dismiss()
{
    m_timer->stop();
    setAction(QString(), nullptr);
    if (!m_visible)
        return;
    m_visible = false;
    emit visibleChanged();
}

void Notice::triggerAction()
{
    // Taken first: the action may show a notice of its own.
    std::function<void()> action = std::exchange(m_action, nullptr);
    // Dismissing before the call means a notice that the action shows itself stays up.
    dismiss();
    if (action)
        action();
}

void Notice::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void Notice::setAction(const QString &label, std::function<void()> action)
{
    const bool had = bool(m_action);
    m_action = std::move(action);
    // The new action is stored even when nothing visible changes, such as one action swapped for
    // another under the same label.
    if (m_actionLabel == label && had == bool(m_action))
        return;
    m_actionLabel = label;
    emit actionChanged();
}

void Notice::showFor5s()
{
    if (!m_visible) {
        m_visible = true;
        emit visibleChanged();
    }
    m_timer->start(DisplayMs, false, [this] {
        dismiss();
    });
}
