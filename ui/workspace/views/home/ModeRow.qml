import QtQuick
import Zub.Common
import Zub.Workspace

// A row of the mode picker's list: icon, name, optional detail line and a pencil that shows under the pointer.
Rectangle {
    id: row
    activeFocusOnTab: true
    // Down and Up walk the picker's rows (not their pencils).
    ArrowKeys.group: "modeRows"
    Keys.onReturnPressed: row.chosen()
    Keys.onEnterPressed: row.chosen()
    Keys.onSpacePressed: row.chosen()
    Accessible.onPressAction: row.chosen()
    Accessible.role: Accessible.MenuItem
    Accessible.name: name
    Accessible.description: detail
    Accessible.checkable: true
    Accessible.checked: marked
    property string icon
    property string name
    property string detail
    property bool marked: false
    property bool editable: false
    signal chosen()
    signal editRequested()
    height: detail ? 46 : 36
    radius: Theme.radiusItem
    color: marked ? Theme.accentTint : rowHover.hovered ? Theme.ink(0.03) : "transparent"

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 36 // the pencil's room
        anchors.verticalCenter: parent.verticalCenter
        spacing: 9
        Text { id: rowIcon; textFormat: Text.PlainText; text: row.icon; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - rowIcon.width - parent.spacing
            Text {
                objectName: "modeRowName"
                width: parent.width
                elide: Text.ElideRight
                textFormat: Text.PlainText
                text: row.name
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: row.marked ? Font.DemiBold : Font.Medium
                color: row.marked ? Theme.accent : Theme.textBody
            }
            Text {
                textFormat: Text.PlainText
                visible: row.detail !== ""
                width: parent.width
                elide: Text.ElideRight
                text: row.detail
                font.family: Theme.fontFamily
                font.pixelSize: 11
                // The lighter greys fall short of 4.5:1 on the marked row's tint.
                color: row.marked ? Theme.textStrong : Theme.textFaint
            }
        }
    }
    HoverHandler { id: rowHover; cursorShape: Qt.PointingHandCursor }
    MouseArea { anchors.fill: parent; onClicked: row.chosen() }

    // The chosen row carries a tick, not only its tint, where the pencil is not showing.
    Text {
        objectName: "modeRowTick"
        visible: row.marked && pencil.opacity === 0
        anchors.right: parent.right
        anchors.rightMargin: 13
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.PlainText
        text: "✓"
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Theme.accent
        Accessible.ignored: true
    }

    Rectangle {
        id: pencil
        objectName: row.objectName + "-edit"
        visible: row.editable
        // Shown under the pointer, and while the keyboard is on it.
        opacity: rowHover.hovered || activeFocus ? 1 : 0
        activeFocusOnTab: visible
        Keys.onReturnPressed: row.editRequested()
        Keys.onEnterPressed: row.editRequested()
        Keys.onSpacePressed: row.editRequested()
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Edit mode “%1”").arg(row.name)
        Accessible.onPressAction: row.editRequested()
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        width: 26
        height: 26
        radius: 7
        color: pencilHover.hovered ? Theme.ink(0.05) : "transparent"
        Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "✎"; font.pixelSize: 13; color: Theme.textSecondary }
        HoverHandler { id: pencilHover }
        // Above the row's own area, so its click does not also choose the row.
        MouseArea { anchors.fill: parent; onClicked: row.editRequested() }
        FocusRing {}
    }
    FocusRing {}
}
