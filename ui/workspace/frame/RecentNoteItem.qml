import QtQuick
import Zub.Common
import Zub.Workspace

// A note of the sidebar's Recent list: title and the start of its transcript; the selected
// note carries an accent bar, an accent title and a faint accent ground.
Rectangle {
    id: entry
    required property string noteId
    required property string displayTitle
    required property string preview
    property bool selected: false
    signal activated()

    objectName: "recent-" + noteId
    implicitHeight: column.implicitHeight + 14
    radius: Theme.radiusItem
    color: selected ? Theme.accentHaze
                    : hover.hovered ? Theme.ink(0.025) : "transparent"
    activeFocusOnTab: true
    Keys.onReturnPressed: entry.activated()
    Keys.onEnterPressed: entry.activated()
    Keys.onSpacePressed: entry.activated()
    Accessible.role: Accessible.ListItem
    Accessible.name: qsTr("Open note “%1”").arg(displayTitle)
    Accessible.description: preview
    Accessible.selectable: true
    Accessible.selected: selected
    Accessible.onPressAction: entry.activated()

    Rectangle {
        visible: entry.selected
        x: 0
        anchors.verticalCenter: parent.verticalCenter
        width: 3
        height: parent.height - 16
        radius: 2
        color: Theme.accent
    }

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: entry.displayTitle
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            color: entry.selected ? Theme.accent : Theme.textBody
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: entry.preview
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 11
            // The lighter greys fall short of 4.5:1 on the selected note's tint.
            color: entry.selected ? Theme.textStrong : Theme.textFaint
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        gesturePolicy: TapHandler.WithinBounds
        onTapped: entry.activated()
    }
    FocusRing {}
}
