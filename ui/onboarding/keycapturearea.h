#pragma once

#include "ui/capture/windowkeyfilter.h"

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>
#include <memory>

// Waits for the user to press the key that becomes the recording key. While `active`, every
// key press that reaches the window (whatever has the focus) goes through the capture rule:
// an accepted key emits `picked` with its name and its default action is suppressed;
// rejected keys and auto-repeats are ignored, so capture stays open and a later key
// replaces an earlier one. Escape emits `escaped`.
class KeyCaptureArea : public QQuickItem, private WindowKeyListener
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // Also suppress the default action of keys that are not accepted (a settings control
    // that owns the keyboard while it waits).
    Q_PROPERTY(bool suppressRejected READ suppressRejected WRITE setSuppressRejected NOTIFY suppressRejectedChanged)

public:
    explicit KeyCaptureArea(QQuickItem *parent = nullptr);
    ~KeyCaptureArea() override;

    [[nodiscard]] bool active() const { return m_active; }
    void setActive(bool active);
    [[nodiscard]] bool suppressRejected() const { return m_suppressRejected; }
    void setSuppressRejected(bool suppress);

signals:
    void activeChanged();
    void suppressRejectedChanged();
    void picked(const QString &name);
    void escaped();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    bool keyPressed(const KeyEvent &event) override;

    std::unique_ptr<WindowKeyFilter> m_filter;
    bool m_active = false;
    bool m_suppressRejected = false;
};
