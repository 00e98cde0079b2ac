import QtQuick
import Zub.Common

// The white framed ground behind a text field.
Rectangle {
    radius: Theme.radiusItem
    color: Theme.surface
    border.width: 1
    border.color: Theme.fieldBorder
}
