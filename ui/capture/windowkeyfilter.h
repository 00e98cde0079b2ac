#pragma once

#include "hotkeyname.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QQuickWindow;

// Every key press and release that reaches a window, whichever control has the focus, as
// the hotkey rules see keys, and the window losing and regaining the keyboard. The press
// handler returns true to suppress the key's default action. Filters installed later see the
// keys first. A handler left empty is not called.
class WindowKeyFilter : public QObject
{
public:
    struct Handlers
    {
        std::function<bool(const KeyEvent &)> press;
        std::function<void(const KeyEvent &)> release;
        std::function<void()> focusOut;
        std::function<void()> focusIn;
    };

    explicit WindowKeyFilter(Handlers handlers, QObject *parent = nullptr);
    ~WindowKeyFilter() override;

    void watch(QQuickWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handlers m_handlers;
    QPointer<QQuickWindow> m_window;
};
