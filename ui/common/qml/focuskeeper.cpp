/*
 * Tracks the window this item sits in, then that window's active focus item, and moves focus to
 * the fallback once that item turns invisible. A scene change rewires the window connection, each
 * focus change rewires the visibility connection, and both paths end in the same visibility check.
 */
#include "ui/common/qml/focuskeeper.h"

#include <QQuickWindow>

FocusKeeper::FocusKeeper(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
}

void FocusKeeper::setFallback(QQuickItem *item)
{
    if (m_fallback == item)
        return;
    m_fallback = item;
    emit fallbackChanged();
}

void FocusKeeper::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange)
        watchWindow(value.window);
}

void FocusKeeper::watchWindow(QQuickWindow *window)
{
    // The old window's connection goes first, so moving between windows never leaves two
    // followers.
    disconnect(m_windowConnection);
    m_window = window;
    if (window)
        m_windowConnection = connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::followFocus);
    followFocus();
}

void FocusKeeper::followFocus()
{
    disconnect(m_focusedConnection);
    m_focused = m_window ? m_window->activeFocusItem() : nullptr;
    if (!m_focused)
        return;
    // Emitted for every item under one whose visibility changes, not only for the item itself.
    m_focusedConnection = connect(m_focused, &QQuickItem::visibleChanged, this, &FocusKeeper::keepVisible);
    keepVisible();
}

void FocusKeeper::keepVisible()
{
    // Skips when the fallback is itself the hidden focused item, which would only hand focus back
    // to itself.
    if (m_focused && !m_focused->isVisible() && m_fallback && m_fallback != m_focused)
        m_fallback->forceActiveFocus(Qt::OtherFocusReason);
}
