#include "keycapturearea.h"

#include "keycapture.h"
#include "windowkeyfilter.h"

using namespace Qt::StringLiterals;

KeyCaptureArea::KeyCaptureArea(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    m_filter = std::make_unique<WindowKeyFilter>(WindowKeyFilter::Handlers{
        .press =
            [this](const KeyEvent &event) {
                if (!m_active)
                    return false;
                if (event.code == u"Escape" && !event.autoRepeat) {
                    emit escaped();
                    return true;
                }
                if (const auto name = capturedKey(event)) {
                    emit picked(*name);
                    return true;
                }
                return m_suppressRejected;
            },
    });
}

KeyCaptureArea::~KeyCaptureArea() = default;

void KeyCaptureArea::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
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
