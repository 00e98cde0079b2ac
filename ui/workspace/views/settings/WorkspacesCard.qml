pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import Zub.Workspace

// The folders' switches (what the AI may touch in each), with renaming and deleting a folder.
SettingsCard {
    id: card
    required property Workspace workspace
    required property SettingsController settings
    objectName: "workspacesCard"
    caption: "Workspaces"
    Column {
        width: parent.width
        spacing: 14
        SettingsBodyText {
            width: parent.width
            text: "Control what the AI touches, per folder. Turn everything off for sensitive notes — they stay out of todos, Ask, and linking."
        }
        SettingsBodyText {
            visible: card.workspace.folders.count === 0
            width: parent.width
            color: Theme.textFaint
            text: "No folders yet — create one from the Sessions view"
        }
        Repeater {
            model: card.workspace.folders
            delegate: Rectangle {
                id: block
                required property string folderId
                required property string name
                required property bool extractTodos
                required property bool includeInAsk
                required property bool autoLink
                required property int noteCount
                readonly property bool renaming: card.settings.renamingFolderId === folderId
                readonly property bool confirming: card.settings.confirmingDeleteId === folderId
                objectName: "folder-" + folderId
                width: parent.width
                height: 84
                radius: Theme.radiusItem
                color: Qt.rgba(0, 0, 0, 0.025)

                Item {
                    id: top
                    x: 14
                    y: 10
                    width: parent.width - 28
                    height: 30

                    Text {
                        objectName: "folderName"
                        visible: !block.renaming
                        anchors.left: parent.left
                        anchors.right: actions.left
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: block.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                    FieldBox {
                        visible: block.renaming
                        anchors.left: parent.left
                        anchors.right: actions.left
                        anchors.rightMargin: 12
                        height: 30
                        TextInput {
                            id: renameInput
                            objectName: "renameField"
                            activeFocusOnTab: true
                            Accessible.role: Accessible.EditableText
                            Accessible.name: qsTr("New name for %1").arg(block.name)
                            anchors.fill: parent
                            anchors.leftMargin: 9
                            anchors.rightMargin: 9
                            verticalAlignment: TextInput.AlignVCenter
                            text: block.renaming ? card.settings.renameText : ""
                            onTextEdited: card.settings.renameText = text
                            maximumLength: TextLimits.folderName
                            cursorVisible: activeFocus && card.visible
                            font.family: Theme.fontFamily
                            font.pixelSize: 14
                            color: Theme.textPrimary
                            clip: true
                            onVisibleChanged: if (visible) forceActiveFocus()
                            Keys.onReturnPressed: card.settings.renameFolder(block.folderId)
                            Keys.onEnterPressed: card.settings.renameFolder(block.folderId)
                            // Escape only closes the field, before the screen's own rule.
                            Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Escape }
                            Keys.onEscapePressed: card.settings.cancelRename()
                            // Leaving the field commits it, as Enter does.
                            onActiveFocusChanged: if (!activeFocus) card.settings.renameFolder(block.folderId)
                        }
                        LimitCaption {
                            anchors.top: parent.bottom
                            anchors.topMargin: 3
                            limit: TextLimits.folderName
                            length: renameInput.length
                        }
                    }

                    Row {
                        id: actions
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6

                        Text {
                            textFormat: Text.PlainText
                            visible: block.confirming
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Delete? Notes are kept, just unfiled."
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.textSecondary
                        }
                        SmallButton {
                            visible: block.confirming
                            objectName: "confirmDelete"
                            label: "Delete"
                            Accessible.description: "Delete? Notes are kept, just unfiled."
                            fill: Theme.accent
                            textColor: "white"
                            Accessible.role: Accessible.Button
                            Accessible.name: label
                            onClicked: card.settings.deleteFolder(block.folderId)
                        }
                        SmallButton {
                            visible: block.confirming
                            objectName: "cancelDelete"
                            label: "Cancel"
                            fill: Qt.rgba(0, 0, 0, 0.05)
                            textColor: Theme.textBody
                            Accessible.role: Accessible.Button
                            Accessible.name: label
                            onClicked: card.settings.cancelDelete()
                        }

                        Text {
                            textFormat: Text.PlainText
                            objectName: "noteCount"
                            visible: !block.confirming
                            anchors.verticalCenter: parent.verticalCenter
                            rightPadding: 4
                            text: card.settings.noteCountText(block.noteCount)
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.textFaint
                        }
                        IconButton {
                            visible: !block.confirming
                            objectName: "renameButton"
                            width: 28
                            height: 28
                            icon: Qt.resolvedUrl("icons/pencil-grey.svg")
                            Accessible.name: "Rename " + block.name
                            onClicked: card.settings.startRename(block.folderId)
                        }
                        IconButton {
                            visible: !block.confirming
                            objectName: "deleteButton"
                            width: 28
                            height: 28
                            icon: Qt.resolvedUrl("icons/bin-grey.svg")
                            Accessible.name: "Delete " + block.name
                            onClicked: card.settings.confirmDelete(block.folderId)
                        }
                    }
                }

                Row {
                    x: 14
                    anchors.top: top.bottom
                    anchors.topMargin: 14
                    spacing: 20
                    FolderSwitch {
                        objectName: "extractTodosSwitch"
                        Accessible.name: qsTr("Extract todos from %1").arg(block.name)
                        label: "Extract todos"
                        on: block.extractTodos
                        onToggled: card.settings.setFolderFlag(block.folderId, "extractTodos", !block.extractTodos)
                    }
                    FolderSwitch {
                        objectName: "includeInAskSwitch"
                        Accessible.name: qsTr("Include %1 in Ask").arg(block.name)
                        label: "Include in Ask"
                        on: block.includeInAsk
                        onToggled: card.settings.setFolderFlag(block.folderId, "includeInAsk", !block.includeInAsk)
                    }
                    FolderSwitch {
                        objectName: "autoLinkSwitch"
                        Accessible.name: qsTr("Auto-link %1").arg(block.name)
                        label: "Auto-link"
                        on: block.autoLink
                        onToggled: card.settings.setFolderFlag(block.folderId, "autoLink", !block.autoLink)
                    }
                }
            }
        }
    }
}
