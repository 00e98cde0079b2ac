/*
 * Ties a WindowKeyFilter on the item's window to the capture rule: the filter calls claimsKey and
 * keyPressed, and keyPressed turns each step of captureKeyPress into picked, escaped or a new
 * refusal. The filter follows the item to whichever window holds it, at component completion and
 * on every scene change.
 */
#include "ui/onboarding/keycapturearea.h"

#include "ui/capture/hotkey/keycapture.h"
#include "ui/capture/windowkeyfilter.h"

using namespace Qt::StringLiterals;

KeyCaptureArea::KeyCaptureArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    // The item is its own listener; the filter holds it by reference and is destroyed with it.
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
    // The return value decides whether the key's default action is suppressed, so an ignored key
    // is suppressed only when `suppressRejected` is set.
    return m_suppressRejected;
}

void KeyCaptureArea::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    // Starting or ending capture clears any reason on show.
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
    m_filter->watch(window());
}

void KeyCaptureArea::itemChange(ItemChange change, const ItemChangeData &value)
{
    if (change == ItemSceneChange)
        m_filter->watch(value.window);
    QQuickItem::itemChange(change, value);
}

bool KeyCaptureArea::claimsKey(const KeyEvent &event)
{
    // An inactive area claims no key.
    return m_active && captureClaimsKey(event);
}
