#include "ui/onboarding/keycapturearea.h"

#include "ui/capture/hotkey/keycapture.h"
#include "ui/capture/hotkey/keycodes.h"
#include "ui/capture/windowkeyfilter.h"

#include <QKeyEvent>
#include <QQuickWindow>

using namespace Qt::StringLiterals;

KeyCaptureArea::KeyCaptureArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    m_filter = std::make_unique<WindowKeyFilter>(static_cast<WindowKeyListener &>(*this));
}

KeyCaptureArea::~KeyCaptureArea() = default;

bool KeyCaptureArea::keyPressed(const KeyEvent &event)
{
    if (!m_active)
        return false;
    // The same rule as the Settings key button's, through the capture layer's window keys.
    const KeyCaptureStep step = captureKeyPress(event);
    switch (step.outcome) {
    case KeyCaptureStep::Outcome::Escaped:
        emit escaped();
        return true;
    case KeyCaptureStep::Outcome::Picked:
        setRefusal({});
        emit picked(step.picked);
        return true;
    case KeyCaptureStep::Outcome::Ignored:
        // A key that simply cannot be a recording key (a letter, Tab) leaves the last reason up.
        if (!step.refusal.isEmpty())
            setRefusal(step.refusal);
        break;
    }
    return m_suppressRejected;
}

void KeyCaptureArea::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    setRefusal({});
    emit activeChanged();
}

void KeyCaptureArea::setRefusal(const QString &refusal)
{
    if (m_refusal == refusal)
        return;
    m_refusal = refusal;
    emit refusalChanged();
}

void KeyCaptureArea::setSuppressRejected(bool suppress)
{
    if (m_suppressRejected == suppress)
        return;
    m_suppressRejected = suppress;
    emit suppressRejectedChanged();
}

void KeyCaptureArea::componentComplete()
{
    QQuickItem::componentComplete();
    watch(window());
}

void KeyCaptureArea::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        watch(value.window);
    QQuickItem::itemChange(change, value);
}

void KeyCaptureArea::watch(QQuickWindow *window)
{
    m_filter->watch(window);
    // Also asked before the window's shortcuts run; installing again only moves the filter.
    if (m_window && m_window != window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
}

bool KeyCaptureArea::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_active || watched != m_window || event->type() != QEvent::ShortcutOverride)
        return false;
    // Qt offers a key to the window's shortcuts (the menu's F11) before the window sees it, and
    // a shortcut that takes it leaves nothing to capture: a key the capture picks, refuses with
    // a reason or ends on is claimed from them.
    auto *key = static_cast<QKeyEvent *>(event);
    const KeyCaptureStep step = captureKeyPress({codeFromNativeScanCode(key->nativeScanCode()), key->isAutoRepeat()});
    if (step.outcome == KeyCaptureStep::Outcome::Ignored && step.refusal.isEmpty())
        return false;
    event->accept();
    return true;
}
