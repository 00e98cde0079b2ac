import QtQuick
import Zub.Common
import Zub.Workspace

// One entry of the note view's move menu; the current choice is marked in the accent colour.
Rectangle {
    id: entry
    activeFocusOnTab: true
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
    HoverHandler { id: entryHover }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: entry.clicked() }
    FocusRing {}
}
