#include "windowkeyfilter.h"

#include "keycodes.h"

#include <QKeyEvent>
#include <QQuickWindow>

WindowKeyFilter::WindowKeyFilter(Handlers handlers, QObject *parent)
    : QObject(parent)
    , m_handlers(std::move(handlers))
{ }

WindowKeyFilter::~WindowKeyFilter()
{
    watch(nullptr);
}

void WindowKeyFilter::watch(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool WindowKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_window)
        return false;
    if (event->type() == QEvent::KeyPress && m_handlers.press) {
        auto *key = static_cast<QKeyEvent *>(event);
        return m_handlers.press({codeFromNativeScanCode(key->nativeScanCode()), key->isAutoRepeat()});
    }
    if (event->type() == QEvent::KeyRelease && m_handlers.release) {
        auto *key = static_cast<QKeyEvent *>(event);
        m_handlers.release({codeFromNativeScanCode(key->nativeScanCode()), key->isAutoRepeat()});
    }
    if (event->type() == QEvent::FocusOut && m_handlers.focusOut)
        m_handlers.focusOut();
    if (event->type() == QEvent::FocusIn && m_handlers.focusIn)
        m_handlers.focusIn();
    return false;
}
