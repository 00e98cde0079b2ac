#include "ui/workspace/views/shared/arrowkeys.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqml.h>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

ArrowKeysAttached *attachedTo(QQuickItem *item)
{
    return qobject_cast<ArrowKeysAttached *>(qmlAttachedPropertiesObject<ArrowKeys>(item, false));
}

void collect(QQuickItem *item, const QString &group, QList<QQuickItem *> &into)
{
    if (!item->isVisible())
        return;
    if (item->isEnabled() && item->activeFocusOnTab()) {
        if (ArrowKeysAttached *keys = attachedTo(item); keys && keys->group() == group)
            into.append(item);
    }
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, group, into);
}

// Reading order on screen: rows first (half a pixel counts as the same row), then columns.
bool readsBefore(const QQuickItem *a, const QQuickItem *b)
{
    const QPointF pa = a->mapToScene(QPointF(0, 0));
    const QPointF pb = b->mapToScene(QPointF(0, 0));
    if (std::abs(pa.y() - pb.y()) > 0.5)
        return pa.y() < pb.y();
    return pa.x() < pb.x();
}

// The list or grid whose delegate holds `item`, and that delegate; none outside such a view.
std::pair<QQuickItem *, QQuickItem *> viewRowOf(QQuickItem *item)
{
    for (QQuickItem *row = item; row && row->parentItem(); row = row->parentItem()) {
        QQuickItem *view = row->parentItem()->parentItem();
        if (view && view->inherits("QQuickItemView")
            && view->property("contentItem").value<QQuickItem *>() == row->parentItem())
            return {view, row};
    }
    return {nullptr, nullptr};
}

} // namespace

ArrowKeysAttached::ArrowKeysAttached(QQuickItem *item)
    : QObject(item)
    , m_item(item)
{
    item->installEventFilter(this);
}

void ArrowKeysAttached::setGroup(const QString &group)
{
    if (m_group == group)
        return;
    m_group = group;
    emit groupChanged();
}

void ArrowKeysAttached::setOrientation(Qt::Orientation orientation)
{
    if (m_orientation == orientation)
        return;
    m_orientation = orientation;
    emit orientationChanged();
}

std::optional<int> ArrowKeysAttached::stepOf(int key) const
{
    const bool vertical = m_orientation == Qt::Vertical;
    switch (key) {
    case Qt::Key_Down:
        return vertical ? 1 : 0;
    case Qt::Key_Up:
        return vertical ? -1 : 0;
    case Qt::Key_Right:
        return vertical ? 0 : 1;
    case Qt::Key_Left:
        return vertical ? 0 : -1;
    default:
        return std::nullopt;
    }
}

bool ArrowKeysAttached::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_item || event->type() != QEvent::KeyPress || m_group.isEmpty())
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const std::optional<int> step = stepOf(key->key());
    // A field's own arrows (across its line) move its cursor.
    if (!step || (*step == 0 && m_item->flags().testFlag(QQuickItem::ItemAcceptsInputMethod)))
        return false;
    // Every arrow is taken, even across the line or at one of its ends: a list under the
    // control would otherwise move its own current row and put the keyboard there.
    if (*step != 0)
        ArrowKeys::makeNextRow(m_item, *step);
    if (QQuickItem *next = *step != 0 ? ArrowKeys::neighbour(m_item, *step) : nullptr) {
        next->forceActiveFocus(Qt::TabFocusReason);
        ArrowKeys::scrollIntoView(next);
    }
    return true;
}

ArrowKeysAttached *ArrowKeys::qmlAttachedProperties(QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qWarning("ArrowKeys: attached to %s, which is not an item", object->metaObject()->className());
        return nullptr;
    }
    return new ArrowKeysAttached(item);
}

QQuickItem *ArrowKeys::neighbour(QQuickItem *from, int step)
{
    ArrowKeysAttached *keys = from ? attachedTo(from) : nullptr;
    if (!keys || keys->group().isEmpty() || !from->window())
        return nullptr;
    QList<QQuickItem *> line;
    collect(from->window()->contentItem(), keys->group(), line);
    std::stable_sort(line.begin(), line.end(), readsBefore);
    const qsizetype at = line.indexOf(from);
    if (at < 0)
        return nullptr;
    const qsizetype to = at + step;
    return to >= 0 && to < line.size() ? line.at(to) : nullptr;
}

void ArrowKeys::makeNextRow(QQuickItem *from, int step)
{
    const auto [view, row] = viewRowOf(from);
    if (!view)
        return;
    int index = -1;
    QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, row->x() + row->width() / 2),
                              Q_ARG(qreal, row->y() + row->height() / 2));
    const int next = index + step;
    if (index < 0 || next < 0 || next >= view->property("count").toInt())
        return;
    QQuickItem *made = nullptr;
    QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, made), Q_ARG(int, next));
    if (made)
        return;
    // A list makes the rows it shows at once, but those just past its edge only once it has
    // stood still for a frame, and then a few at a time between frames. Arrows that come
    // faster (a held key, or repeats queued behind a busy moment) would find no next row and
    // be lost, the focus stopping at the edge: showing the row's first pixel makes it now.
    const qreal spacing = view->property("spacing").toReal();
    const qreal viewTop = view->property("contentY").toReal();
    const qreal viewHeight = view->height();
    const qreal top = step > 0 ? std::max(viewTop, row->y() + row->height() + spacing + 1 - viewHeight)
                               : std::min(viewTop, row->y() - spacing - 1);
    view->setProperty("contentY", top);
    view->ensurePolished();
}

void ArrowKeys::scrollIntoView(QQuickItem *item)
{
    QQuickItem *flickable = item->parentItem();
    while (flickable && !flickable->inherits("QQuickFlickable"))
        flickable = flickable->parentItem();
    if (!flickable)
        return;
    auto *content = flickable->property("contentItem").value<QQuickItem *>();
    if (!content)
        return;
    const QRectF box = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
    const qreal viewTop = flickable->property("contentY").toReal();
    const qreal viewHeight = flickable->height();
    qreal top = viewTop;
    if (box.top() < viewTop)
        top = box.top();
    else if (box.bottom() > viewTop + viewHeight)
        top = box.bottom() - viewHeight;
    const qreal first = flickable->property("originY").toReal();
    const qreal last = first + std::max<qreal>(0, flickable->property("contentHeight").toReal() - viewHeight);
    top = std::clamp(top, first, last);
    if (qFuzzyCompare(top + 1, viewTop + 1))
        return;
    flickable->setProperty("contentY", top);
    // A list makes the rows that scrolled in when it is next polished; made now, the line of
    // controls holds them at once.
    flickable->ensurePolished();
}
