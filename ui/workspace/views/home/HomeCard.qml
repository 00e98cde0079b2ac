import QtQuick
import Zub.Common
import Zub.Workspace

// A card of the home view that lifts under the pointer and reports clicks.
Rectangle {
    id: cardBase
    activeFocusOnTab: true
    Keys.onReturnPressed: cardBase.clicked()
    Keys.onEnterPressed: cardBase.clicked()
    Keys.onSpacePressed: cardBase.clicked()
    Accessible.onPressAction: cardBase.clicked()
    Accessible.role: Accessible.Button
    property color fill
    property real lift: 2
    signal clicked()
    radius: Theme.radiusCard
    color: fill
    border.width: 1
    border.color: Theme.ink(0.05)
    transform: Translate { y: cardHover.hovered ? -cardBase.lift : 0 }
    HoverHandler { id: cardHover; cursorShape: Qt.PointingHandCursor }
    MouseArea { anchors.fill: parent; onClicked: cardBase.clicked() }
    FocusRing { radius: Theme.radiusCard + 3 }
}
