#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// Whether focus rings should show: true once the user works with the keyboard, false again
// after a press of the mouse or a touch. A button focused by Tab shows its ring; one clicked
// shows none, and a field clicked into keeps only its own outline.
class KeyboardFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)

public:
    explicit KeyboardFocus(QObject *parent = nullptr);
    static KeyboardFocus *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] bool visible() const { return m_visible; }

signals:
    void visibleChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setVisible(bool visible);

    bool m_visible = false;
};
