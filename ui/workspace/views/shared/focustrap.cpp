/*
 * Keeps the keyboard inside a popup item while its active flag is set. Turning active records
 * where focus returns, filters the popup's window and focuses the first Tab control. Turning
 * inactive removes the filter and gives focus back. The filter takes Escape, Tab and Backtab and
 * passes every other key, and also any key held with Ctrl, Alt or Meta.
 */
#include "ui/workspace/views/shared/focustrap.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
// More controls than any popup has; a chain that has not come back by then never will.
constexpr int MostChainSteps = 2000;
} // namespace

// As a child of the popup, the attached object is destroyed along with it.
FocusTrapAttached::FocusTrapAttached(QQuickItem *popup)
    : QObject(popup)
    , m_popup(popup)
{ }

FocusTrapAttached::~FocusTrapAttached()
{
    // The popup can be destroyed while still active, with the filter still installed.
    if (m_window)
        m_window->removeEventFilter(this);
}

void FocusTrapAttached::setOpener(QQuickItem *opener)
{
    if (m_opener == opener)
        return;
    m_opener = opener;
    emit openerChanged();
}

void FocusTrapAttached::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // open and close run before activeChanged, so handlers see focus already moved.
    if (m_active)
        open();
    else
        close();
    emit activeChanged();
}

bool FocusTrapAttached::holds(const QQuickItem *item) const
{
    return item && m_popup && (item == m_popup || m_popup->isAncestorOf(item));
}

QQuickItem *FocusTrapAttached::cycle(QQuickItem *from, bool forward) const
{
    // From outside the popup, the walk starts at the popup itself, so the first hit is its first
    // Tab control. Meeting the start again ends a full loop, and the popup item never counts.
    QQuickItem *const start = holds(from) ? from : m_popup.data();
    QQuickItem *at = start;
    for (int step = 0; at && step < MostChainSteps; ++step) {
        at = at->nextItemInFocusChain(forward);
        if (at == start)
            break;
        if (holds(at) && at != m_popup && at->activeFocusOnTab())
            return at;
    }
    return nullptr;
}

void FocusTrapAttached::open()
{
    m_window = m_popup ? m_popup->window() : nullptr;
    if (!m_window)
        return;
    QQuickItem *focused = m_window->activeFocusItem();
    // A set opener wins; otherwise the focused item is used, unless it lies inside the popup.
    m_returnTo = m_opener ? m_opener.data() : (holds(focused) ? nullptr : focused);
    // Installed last, so the popup sees its keys before the window's other filters.
    m_window->installEventFilter(this);
    if (QQuickItem *first = cycle(nullptr, true))
        first->forceActiveFocus(Qt::TabFocusReason);
}

void FocusTrapAttached::close()
{
    if (m_window)
        m_window->removeEventFilter(this);
    // Focus is read before m_window, the only handle to the window, is cleared.
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    m_window = nullptr;
    // The keyboard stays where the user put it: on a showing control outside the popup.
    const bool elsewhere = focused && !holds(focused) && focused->activeFocusOnTab() && focused->isVisible();
    if (!elsewhere && m_returnTo && m_returnTo->isVisible())
        m_returnTo->forceActiveFocus(Qt::TabFocusReason);
    m_returnTo = nullptr;
}

bool FocusTrapAttached::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window || event->type() != QEvent::KeyPress || !m_active)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key->key()) {
    case Qt::Key_Escape:
        emit escaped();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Shift+Tab arrives either as Backtab or as Tab with Shift, and both go backward.
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        if (QQuickItem *next = cycle(m_window->activeFocusItem(), forward))
            next->forceActiveFocus(Qt::TabFocusReason);
        // Tab is consumed even when no control is found, so it never moves focus out of the popup.
        return true;
    }
    default:
        return false;
    }
}

FocusTrapAttached *FocusTrap::qmlAttachedProperties(QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qWarning("FocusTrap: attached to %s, which is not an item", object->metaObject()->className());
        return nullptr;
    }
    return new FocusTrapAttached(item);
}
