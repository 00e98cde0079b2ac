import QtQuick

// A speech bubble's ground: every corner rounded by `radius` except the speaker's lower
// corner, rounded by `tailRadius`. Qt Quick's rectangles take one radius only, so the ground
// is three non-overlapping pieces, each a clipped rounded rectangle: a translucent fill
// never shows darker seams.
Item {
    id: shape
    property color color
    property real radius: 16
    property real tailRadius: 4
    property bool tailOnRight: false

    // Everything above the lower corners' band.
    Item {
        width: shape.width
        height: shape.height - shape.radius
        clip: true
        Rectangle { width: shape.width; height: shape.height; radius: shape.radius; color: shape.color }
    }
    // The lower band away from the tail.
    Item {
        x: shape.tailOnRight ? 0 : shape.radius
        y: shape.height - shape.radius
        width: shape.width - shape.radius
        height: shape.radius
        clip: true
        Rectangle {
            x: -parent.x
            y: -parent.y
            width: shape.width
            height: shape.height
            radius: shape.radius
            color: shape.color
        }
    }
    // The tail's corner.
    Item {
        x: shape.tailOnRight ? shape.width - shape.radius : 0
        y: shape.height - shape.radius
        width: shape.radius
        height: shape.radius
        clip: true
        Rectangle {
            x: shape.tailOnRight ? -shape.radius : 0
            y: -shape.radius
            width: 2 * shape.radius
            height: 2 * shape.radius
            radius: shape.tailRadius
            color: shape.color
        }
    }
}
