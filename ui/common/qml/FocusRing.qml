import QtQuick
import Zub.Common

// The keyboard focus ring: drawn around `target` (its parent unless told) while the target has
// the focus and the user works with the keyboard, never after a click. Place it as the
// target's last child so that it is drawn above the target's content.
Rectangle {
    property Item target: parent

    objectName: "focusRing"
    property real inset: -3

    anchors.fill: parent
    anchors.margins: inset
    radius: Theme.radiusItem - inset
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    visible: target !== null && target.activeFocus && KeyboardFocus.visible
}
