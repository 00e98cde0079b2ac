import QtQuick
import Zub.Common

// One mode on offer: emoji, name, description and a round check; a click toggles it.
Rectangle {
    id: row
    required property int index
    required property string emoji
    required property string name
    required property string description
    required property bool enabled
    signal toggled(int index)

    width: parent ? parent.width : 400
    height: 64
    radius: Theme.radiusCard
    color: enabled ? Theme.accentTint : "white"
    border.width: activeFocus ? 2 : 1
    border.color: activeFocus ? Theme.focusRing : enabled ? Theme.accentAt(0.25) : Theme.ink(0.06)
    Accessible.role: Accessible.CheckBox
    Accessible.name: name
    Accessible.checked: enabled
    Accessible.checkable: true
    Accessible.onToggleAction: row.toggled(row.index)
    Accessible.onPressAction: row.toggled(row.index)
    activeFocusOnTab: true
    Keys.onSpacePressed: row.toggled(row.index)
    Keys.onReturnPressed: row.toggled(row.index)

    Text {
        id: icon
        x: 16
        width: 30
        horizontalAlignment: Text.AlignHCenter
        anchors.verticalCenter: parent.verticalCenter
        text: row.emoji
        textFormat: Text.PlainText
        font.pixelSize: 22
    }
    Column {
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.right: check.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Text {
            width: parent.width
            text: row.description
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 13
        }
    }
    Rectangle {
        id: check
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        radius: 11
        color: row.enabled ? Theme.accent : "transparent"
        border.width: row.enabled ? 0 : 1.5
        border.color: Qt.rgba(0, 0, 0, 0.18)
        Text {
            anchors.centerIn: parent
            visible: row.enabled
            text: "✓"
            color: "white"
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.toggled(row.index)
    }
}
