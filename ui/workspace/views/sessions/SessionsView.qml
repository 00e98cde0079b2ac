import QtQuick
import Zub.Common
import Zub.Workspace

// The Sessions view: every note, narrowed to one folder by the chips, and "+ Folder". The
// whole view scrolls as one list.
Item {
    id: view
    required property ViewContext context
    readonly property SessionsController controller: controller

    objectName: "sessionsView"

    SessionsController {
        id: controller
        context: view.context
    }

    ListView {
        id: list
        objectName: "sessionsList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: -1
        spacing: 4
        model: controller.sessions
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Notes")

        // The header, rows and footer reach this file's ids from inside their components. Qt 6.4
        // cannot make a list's header or footer from a bound component (pragma ComponentBehavior:
        // Bound), and without one its qmllint takes these ids for unknown names.
        // qmllint disable unqualified
        header: Column {
            width: list.width
            spacing: 20
            bottomPadding: 16

            Column {
                spacing: 3
                Text {
                    objectName: "sessionsHeading"
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    textFormat: Text.PlainText
                    text: "Sessions"
                    font: Theme.heading
                    color: Theme.textPrimary
                }
                Text {
                    textFormat: Text.PlainText
                    text: "All your recordings"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    color: Theme.textSecondary
                }
            }

            Flow {
                objectName: "folderChips"
                Accessible.role: Accessible.PageTabList
                Accessible.name: qsTr("Folders")
                width: parent.width
                spacing: 6

                FolderChip {
                    objectName: "chip-all"
                    label: "All"
                    Accessible.name: qsTr("All notes")
                    marked: !controller.filtered
                    onActivated: controller.showAll()
                }
                Repeater {
                    model: view.context.workspace.folders
                    delegate: FolderChip {
                        required property string folderId
                        required property string name
                        objectName: "chip-" + folderId
                        label: name
                        Accessible.name: qsTr("Only %1").arg(name)
                        maxWidth: Math.min(240, list.width)
                        marked: controller.folderFilter === folderId
                        onActivated: controller.showFolder(folderId)
                    }
                }
                FolderChip {
                    objectName: "newFolderButton"
                    visible: !controller.newFolderOpen
                    label: "+ Folder"
                    Accessible.name: qsTr("New folder")
                    dashed: true
                    onActivated: controller.openNewFolder()
                }
                LineField {
                    id: nameField
                    objectName: "newFolderField"
                    visible: controller.newFolderOpen
                    width: 130
                    implicitHeight: 30
                    radius: Theme.radiusPill
                    fontSize: 13
                    placeholder: "Folder name"
                    accessibleName: qsTr("New folder name")
                    maximumLength: TextLimits.folderName
                    text: controller.newFolderName
                    onEdited: text => controller.newFolderName = text
                    onAccepted: controller.createFolder()
                    onEscaped: controller.cancelNewFolder()
                    // Opened: the field takes the focus; leaving it creates the folder.
                    onVisibleChanged: if (visible) input.forceActiveFocus()
                    input.onActiveFocusChanged: if (!input.activeFocus && controller.newFolderOpen) controller.createFolder()
                }
            }
        }

        delegate: NoteListRow {
            width: list.width
            arrowGroup: "sessions"
            showDate: true
            previewMaxWidth: 400
            onActivated: noteId => controller.openSession(noteId)
        }

        footer: Text {
            objectName: "sessionsEmpty"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: list.count === 0
            width: list.width
            topPadding: 40
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: controller.emptyText
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.textFaint
        }
        // qmllint enable unqualified
    }
}
