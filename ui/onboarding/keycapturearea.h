#pragma once

#include "ui/capture/windowkeyfilter.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <memory>

// Waits for the user to press the key that becomes the recording key. While `active`, every
// key press that reaches the window (whatever has the focus) goes through the capture rule:
// an accepted key emits `picked` with its name and its default action is suppressed;
// rejected keys and auto-repeats are ignored, so capture stays open and a later key
// replaces an earlier one. A key one of zub's own shortcuts needs is refused with the reason,
// in `refusal`. Escape emits `escaped`.
class KeyCaptureArea : public QQuickItem, private WindowKeyListener
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Also suppress the default action of keys that are not accepted (a settings control
    // that owns the keyboard while it waits).
    Q_PROPERTY(bool suppressRejected READ suppressRejected WRITE setSuppressRejected NOTIFY suppressRejectedChanged)
    // Why the last key pressed cannot be the recording key, for the user; empty until a key is
    // refused, and again once one is picked or the capture starts or ends.
    Q_PROPERTY(QString refusal READ refusal NOTIFY refusalChanged)

public:
    explicit KeyCaptureArea(QQuickItem *parent = nullptr);
    ~KeyCaptureArea() override;

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool suppressRejected() const { return m_suppressRejected; }
    void setSuppressRejected(bool suppress);
    [[nodiscard]] QString refusal() const { return m_refusal; }

signals:
    void activeChanged();
    void suppressRejectedChanged();
    void refusalChanged();
    void picked(const QString &name);
    void escaped();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    bool keyPressed(const KeyEvent &event) override;
    // While active, a key the capture picks, refuses or ends on is kept from the window's shortcuts.
    bool claimsKey(const KeyEvent &event) override;
    void setRefusal(const QString &refusal);

    std::unique_ptr<WindowKeyFilter> m_filter;
    bool m_active = false;
    bool m_suppressRejected = false;
    QString m_refusal;
};
