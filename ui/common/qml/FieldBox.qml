import QtQuick
import Zub.Common

// The white framed ground behind a text field.
Rectangle {
    radius: Theme.radiusItem
    color: "white"
    border.width: 1
    border.color: Qt.rgba(0, 0, 0, 0.08)
}
