import QtQuick
import Zub.Common
import Zub.Workspace

// One note of the Search and Sessions lists: title, the start of its transcript and, when
// given, its date label at the right.
Rectangle {
    id: row
    activeFocusOnTab: true
    ArrowKeys.group: arrowGroup
    Keys.onReturnPressed: row.activated(row.noteId)
    Keys.onEnterPressed: row.activated(row.noteId)
    Keys.onSpacePressed: row.activated(row.noteId)
    Accessible.onPressAction: row.activated(row.noteId)
    Accessible.role: Accessible.ListItem
    Accessible.name: qsTr("Open note “%1”").arg(displayTitle)
    Accessible.description: showDate ? date + " · " + preview : preview
    required property string noteId
    required property string displayTitle
    required property string preview
    required property string date
    property bool showDate: false
    property real previewMaxWidth: Infinity
    // The line of rows Down and Up walk (with the field above them, if it joins it).
    property string arrowGroup

    signal activated(string noteId)

    objectName: "note-" + noteId
    implicitHeight: texts.implicitHeight + 24
    radius: Theme.radiusItem
    color: hover.hovered ? Theme.glass(0.75) : Theme.glass(0.45)
    border.width: 1
    border.color: Theme.hairline

    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: dateLabel.visible ? dateLabel.left : parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            objectName: "rowTitle"
            width: parent.width
            text: row.displayTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: Theme.textPrimary
        }
        Text {
            objectName: "rowPreview"
            width: Math.min(parent.width, row.previewMaxWidth)
            text: row.preview
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.textSecondary
        }
    }

    Text {
        id: dateLabel
        objectName: "rowDate"
        visible: row.showDate
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: row.date
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.textFaint
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: row.activated(row.noteId)
    }
    FocusRing {}
}
