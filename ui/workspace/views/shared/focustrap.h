#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class QQuickWindow;

// What FocusTrap attaches to a popup (a menu, the drawer): while active, the popup holds the
// keyboard. Becoming active it puts the focus on its first control; Tab and Shift+Tab cycle
// through its controls only; Escape asks it to close (escaped()); becoming inactive it gives
// the keyboard back to its opener, unless the user has meanwhile put it on a control elsewhere.
class FocusTrapAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Where the keyboard goes back to; unset, whatever had it when the popup opened.
    Q_PROPERTY(QQuickItem *opener READ opener WRITE setOpener NOTIFY openerChanged)

public:
    explicit FocusTrapAttached(QQuickItem *popup);
    ~FocusTrapAttached() override;

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] QQuickItem *opener() const { return m_opener; }
    void setOpener(QQuickItem *opener);

signals:
    void activeChanged();
    void openerChanged();
    // Escape was pressed while the popup held the keyboard.
    void escaped();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool holds(const QQuickItem *item) const;
    // The popup's control `forward` of `from` in Tab order, going round inside the popup; its
    // first control when `from` is outside.
    [[nodiscard]] QQuickItem *cycle(QQuickItem *from, bool forward) const;
    void open();
    void close();

    QPointer<QQuickItem> m_popup;
    QPointer<QQuickItem> m_opener;
    QPointer<QQuickItem> m_returnTo;
    QPointer<QQuickWindow> m_window;
    bool m_active = false;
};

class FocusTrap : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FocusTrap is only attached to items")
    QML_ATTACHED(FocusTrapAttached)

public:
    static FocusTrapAttached *qmlAttachedProperties(QObject *object);
};
