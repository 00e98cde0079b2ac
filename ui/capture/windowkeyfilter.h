#pragma once

#include "ui/capture/hotkey/hotkeyname.h"

#include <QObject>
#include <QPointer>

class QQuickWindow;

// Who hears a window's keys through a WindowKeyFilter. Only presses must be heard.
class WindowKeyListener
{
public:
    virtual ~WindowKeyListener() = default;

    // True to suppress the key's default action.
    virtual bool keyPressed(const KeyEvent &event) = 0;
    virtual void keyReleased(const KeyEvent &) { }
    // True to keep the key from the window's shortcuts, which Qt offers it to before the
    // window hears the press.
    virtual bool claimsKey(const KeyEvent &) { return false; }
    // The window lost / regained the keyboard.
    virtual void windowFocusLost() { }
    virtual void windowFocusRegained() { }
};

// Every key press and release that reaches a window, whichever control has the focus, as
// the hotkey rules see keys, the offer of a key to the window's shortcuts, and the window
// losing and regaining the keyboard. Filters installed later see the keys first.
class WindowKeyFilter : public QObject
{
public:
    // `listener` must outlive the filter.
    explicit WindowKeyFilter(WindowKeyListener &listener, QObject *parent = nullptr);
    ~WindowKeyFilter() override;

    void watch(QQuickWindow *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WindowKeyListener &m_listener;
    QPointer<QQuickWindow> m_window;
};
