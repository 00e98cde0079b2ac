import QtQuick
import Zub.Common
import Zub.Workspace

// One todo. Open: an empty check box, the text, the source link and folder name, and "×".
// Done: dimmed, a filled check box that reopens it, the text struck through, nothing else.
Rectangle {
    id: row
    required property string todoId
    required property string text
    required property bool done
    required property bool hasNote
    required property string noteId
    required property string sourceLink
    required property string folderName

    signal toggled(string todoId, bool done)
    signal deleted(string todoId)
    signal sourceOpened(string noteId)

    objectName: "todo-" + todoId
    Accessible.role: Accessible.ListItem
    Accessible.name: done ? qsTr("Done: %1").arg(text) : text
    implicitHeight: Math.max(44, body.implicitHeight + 22)
    opacity: done ? 0.5 : 1
    radius: Theme.radiusItem
    color: Theme.glass(0.55)
    border.width: 1
    border.color: Theme.hairline

    Rectangle {
        id: check
        objectName: "todoCheck"
        activeFocusOnTab: true
        ArrowKeys.group: "todoChecks"
        Keys.onReturnPressed: row.toggled(row.todoId, !row.done)
        Keys.onEnterPressed: row.toggled(row.todoId, !row.done)
        Keys.onSpacePressed: row.toggled(row.todoId, !row.done)
        Accessible.onPressAction: row.toggled(row.todoId, !row.done)
        Accessible.role: Accessible.CheckBox
        Accessible.name: row.done ? qsTr("Reopen “%1”").arg(row.text) : qsTr("Mark “%1” done").arg(row.text)
        Accessible.checkable: true
        Accessible.checked: row.done
        x: 14
        y: 13
        width: 18
        height: 18
        radius: 6
        color: row.done ? Theme.accent : "transparent"
        border.width: row.done ? 0 : 1.5
        border.color: checkHover.hovered ? Theme.accent : Theme.controlEdge
        Text {
            textFormat: Text.PlainText
            visible: row.done
            anchors.centerIn: parent
            text: "✓"
            font.pixelSize: 12
            font.weight: Font.Bold
            color: Theme.textOnDark
        }
        HoverHandler {
            id: checkHover
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: row.toggled(row.todoId, !row.done)
        }
        FocusRing { radius: 8 }
    }

    Column {
        id: body
        anchors.left: check.right
        anchors.leftMargin: 12
        anchors.right: remove.visible ? remove.left : parent.right
        anchors.rightMargin: 10
        y: 12
        spacing: 3

        Text {
            objectName: "todoText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            text: row.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.strikeout: row.done
            color: Theme.textBody
        }
        Row {
            visible: !row.done && (row.hasNote || row.folderName !== "")
            spacing: 10
            Text {
                objectName: "sourceLink"
                activeFocusOnTab: visible
                ArrowKeys.group: "todoSources"
                Keys.onReturnPressed: row.sourceOpened(row.noteId)
                Keys.onEnterPressed: row.sourceOpened(row.noteId)
                Keys.onSpacePressed: row.sourceOpened(row.noteId)
                Accessible.onPressAction: row.sourceOpened(row.noteId)
                Accessible.role: Accessible.Link
                Accessible.name: qsTr("Open the note of “%1”: %2").arg(row.text).arg(row.sourceLink)
                visible: row.hasNote
                text: row.sourceLink
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.accent
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: row.sourceOpened(row.noteId) }
                FocusRing { radius: 4 }
            }
            Text {
                objectName: "todoFolder"
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Folder: %1").arg(text)
                visible: row.folderName !== ""
                text: row.folderName
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.textFaint
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        id: remove
        objectName: "deleteTodo"
        activeFocusOnTab: true
        ArrowKeys.group: "todoDeletes"
        Keys.onReturnPressed: row.deleted(row.todoId)
        Keys.onEnterPressed: row.deleted(row.todoId)
        Keys.onSpacePressed: row.deleted(row.todoId)
        Accessible.onPressAction: row.deleted(row.todoId)
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Delete todo “%1”").arg(row.text)
        visible: !row.done
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 10
        text: "×"
        font.pixelSize: 18
        color: removeHover.hovered ? Theme.accent : Theme.textFaint
        HoverHandler {
            id: removeHover
            cursorShape: Qt.PointingHandCursor
        }
        TapHandler {
            onTapped: row.deleted(row.todoId)
        }
        FocusRing { radius: 6 }
    }
}
