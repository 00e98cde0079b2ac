import QtQuick
import Zub.Common
import Zub.Workspace

// One entry of the note view's move menu; the current choice is marked in the accent colour.
Rectangle {
    id: entry
    activeFocusOnTab: true
    // Down and Up walk the menu's entries.
    ArrowKeys.group: "moveMenu"
    Keys.onReturnPressed: entry.clicked()
    Keys.onEnterPressed: entry.clicked()
    Keys.onSpacePressed: entry.clicked()
    Accessible.onPressAction: entry.clicked()
    Accessible.role: Accessible.MenuItem
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: marked
    property string label
    property bool marked: false
    signal clicked()
    width: parent ? parent.width : 184
    height: 32
    radius: 8
    color: entryHover.hovered ? Theme.ink(0.03) : "transparent"
    Text {
        textFormat: Text.PlainText
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: entry.label
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: entry.marked ? Font.DemiBold : Font.Normal
        color: entry.marked ? Theme.accent : Theme.textBody
    }
    // The current choice carries a tick, not only its colour.
    Text {
        objectName: "menuEntryTick"
        visible: entry.marked
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: "✓"
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.accent
        Accessible.ignored: true
    }
    HoverHandler { id: entryHover }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: entry.clicked() }
    FocusRing {}
}
