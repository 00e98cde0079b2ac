#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Keeps the keyboard focus on something the user can see. Hidden items keep the focus they
// had, so a field inside a layer that faded out or a menu that closed would go on blinking its
// cursor (and waking the program) behind the screen; once the focused item stops being
// visible, the focus moves to `fallback`. Placed once per screen, it holds for every view.
class FocusKeeper : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *fallback READ fallback WRITE setFallback NOTIFY fallbackChanged)

public:
    explicit FocusKeeper(QQuickItem *parent = nullptr);

    [[nodiscard]] QQuickItem *fallback() const { return m_fallback; }
    void setFallback(QQuickItem *item);

signals:
    void fallbackChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void watchWindow(QQuickWindow *window);
    void followFocus();
    void keepVisible();

    QPointer<QQuickItem> m_fallback;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_focused;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_focusedConnection;
};
