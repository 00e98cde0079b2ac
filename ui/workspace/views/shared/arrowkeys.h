#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQuickItem;

// What ArrowKeys attaches to an item: the line of controls it belongs to and the arrows that
// walk that line. Every item of a window with the same group is one line, walked in reading
// order (top to bottom, then left to right), whichever list, repeater or flow made it; the
// walk stops at both ends. A control that arrows reach scrolls into view in its list.
class ArrowKeysAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    // Empty: the arrows do nothing here.
    Q_PROPERTY(QString group READ group WRITE setGroup NOTIFY groupChanged)
    // Qt.Vertical: Down and Up; Qt.Horizontal: Right and Left.
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)

public:
    explicit ArrowKeysAttached(QQuickItem *item);

    [[nodiscard]] QString group() const { return m_group; }
    void setGroup(const QString &group);
    [[nodiscard]] Qt::Orientation orientation() const { return m_orientation; }
    void setOrientation(Qt::Orientation orientation);

signals:
    void groupChanged();
    void orientationChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // For an arrow: +1 forward, -1 back, 0 across the line; none for any other key.
    [[nodiscard]] std::optional<int> stepOf(int key) const;

    QPointer<QQuickItem> m_item;
    QString m_group;
    Qt::Orientation m_orientation = Qt::Vertical;
};

class ArrowKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("ArrowKeys is only attached to items")
    QML_ATTACHED(ArrowKeysAttached)

public:
    static ArrowKeysAttached *qmlAttachedProperties(QObject *object);

    // The next control of `from`'s line in reading order, `step` places on (+1 or -1), or none
    // past either end. Only showing, enabled controls that take Tab count.
    [[nodiscard]] static QQuickItem *neighbour(QQuickItem *from, int step);
    // Makes the row `step` places on from the one of a list or grid holding `from`, when the
    // view has not made it yet, by scrolling just far enough to show its first pixel.
    static void makeNextRow(QQuickItem *from, int step);
    // Scrolls the nearest list or flickable holding `item` just far enough to show it whole.
    static void scrollIntoView(QQuickItem *item);
};
