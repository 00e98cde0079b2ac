pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as Controls
import Zub.Common
import Zub.Workspace

// The Settings view: account, recording key, this computer's microphone and start at
// login, modes, dictionary and the folders' switches. It scrolls as a whole.
Flickable {
    id: view
    required property ViewContext context
    readonly property Workspace workspace: context.workspace
    // The recording key, its capture and why it may not work system-wide.
    readonly property CaptureState capture: context.capture
    readonly property bool narrow: context.narrowLayout

    objectName: "settingsView"
    readonly property alias controller: settings
    readonly property alias local: local
    contentWidth: width
    contentHeight: cards.height + 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    SettingsController {
        id: settings
        context: view.context
    }
    LocalSettingsController {
        id: local
        context: view.context
    }

    component BodyText: Text {
        font.family: Theme.fontFamily
        font.pixelSize: 13
        color: Theme.textSecondary
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    // A press on nothing that takes it (a card's ground, a caption) leaves the field being
    // typed in, which commits a folder's new name.
    MouseArea {
        objectName: "settingsGround"
        width: view.contentWidth
        height: view.contentHeight
        onPressed: mouse => {
            view.forceActiveFocus()
            mouse.accepted = false
        }
    }

    Column {
        id: cards
        width: view.width
        spacing: 12

        Column {
            spacing: 3
            bottomPadding: 4
            width: parent.width
            Text {
                objectName: "settingsHeading"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                textFormat: Text.PlainText
                text: "Settings"
                font: Theme.heading
                color: Theme.textPrimary
            }
            BodyText {
                objectName: "settingsLine"
                width: parent.width
                text: "Manage your account and preferences"
            }
        }

        SettingsCard {
            objectName: "accountCard"
            width: cards.width
            caption: "Account"
            Item {
                width: parent.width
                height: 36
                Rectangle {
                    id: avatar
                    width: 36
                    height: 36
                    radius: 18
                    color: Qt.rgba(0, 0, 0, 0.05)
                    Image {
                        anchors.centerIn: parent
                        width: 20
                        height: 20
                        sourceSize: Qt.size(40, 40)
                        source: "icons/person-grey.svg"
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.left: avatar.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Signed in"
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: Theme.textPrimary
                }
                SmallButton {
                    objectName: "logOutButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    label: "Log out"
                    fill: Qt.rgba(0, 0, 0, 0.05)
                    textColor: Theme.textBody
                    Accessible.role: Accessible.Button
                    Accessible.name: label
                    onClicked: view.context.requestLogOut()
                }
            }
        }

        SettingsCard {
            objectName: "recordingKeyCard"
            visible: !view.narrow
            width: cards.width
            caption: "Recording key"
            Column {
                width: parent.width
                spacing: 12
                BodyText {
                    width: parent.width
                    text: "Hold to push-to-talk · double-tap to start recording · tap once to stop"
                }
                Row {
                    spacing: 12
                    Rectangle {
                        id: keyButton
                        objectName: "hotkeyButton"
                        readonly property bool capturing: view.capture.hotkeyCapture
                        width: Math.max(64, keyText.implicitWidth + 28)
                        height: 36
                        radius: Theme.radiusItem
                        color: "white"
                        border.width: capturing ? 2 : 1
                        border.color: capturing ? Theme.accent : Qt.rgba(0, 0, 0, 0.1)
                        Accessible.role: Accessible.Button
                        Accessible.name: capturing ? keyText.text : "Recording key " + keyText.text
                        Text {
                            textFormat: Text.PlainText
                            id: keyText
                            objectName: "hotkeyName"
                            anchors.centerIn: parent
                            text: keyButton.capturing ? "Press any key..." : view.capture.hotkeyGlyph
                            font.family: Theme.fontFamily
                            font.pixelSize: keyButton.capturing ? 13 : 15
                            font.weight: Font.DemiBold
                            color: keyButton.capturing ? Theme.accent : Theme.textPrimary
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: view.capture.captureHotkey()
                        }
                    }
                    BodyText {
                        objectName: "hotkeyHint"
                        anchors.verticalCenter: keyButton.verticalCenter
                        visible: text !== ""
                        wrapMode: Text.NoWrap
                        font.pixelSize: 12
                        color: Theme.textFaint
                        text: keyButton.capturing ? "Esc to cancel · modifiers and function keys work best"
                              : (refusal.visible ? "Click to choose another key" : "")
                    }
                }
                BodyText {
                    id: refusal
                    objectName: "hotkeyRefusal"
                    width: parent.width
                    visible: view.capture.hotkeyRefusal !== ""
                    color: Theme.accent
                    font.pixelSize: 12
                    text: visible ? "Works only inside zub’s window — " + view.capture.hotkeyRefusal : ""
                }
                BodyText {
                    objectName: "toggleCommandLine"
                    width: parent.width
                    visible: refusal.visible
                    font.pixelSize: 12
                    text: "To record from anywhere, bind “zub --toggle-recording” to a key in your desktop’s keyboard settings: it starts a recording and stops it."
                }
            }
        }

        SettingsCard {
            objectName: "computerCard"
            width: cards.width
            caption: "This computer"
            Column {
                width: parent.width
                spacing: 14
                Item {
                    width: parent.width
                    height: 32
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Microphone"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.textBody
                    }
                    Controls.ComboBox {
                        id: micChoice
                        objectName: "microphoneChoice"
                        anchors.right: parent.right
                        width: Math.min(300, parent.width * 0.6)
                        height: 32
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        model: local.microphones
                        textRole: "name"
                        // Kept in step with the list as inputs come and go, also after a pick.
                        Binding on currentIndex { value: local.microphoneIndex }
                        onActivated: index => local.chooseMicrophone(index)
                        // The system's names for its inputs are drawn as they are.
                        delegate: Controls.ItemDelegate {
                            id: micRow
                            required property var modelData
                            required property int index
                            width: micChoice.width
                            highlighted: micChoice.highlightedIndex === index
                            contentItem: Text {
                                textFormat: Text.PlainText
                                text: micRow.modelData.name
                                font: micChoice.font
                                color: Theme.textPrimary
                                elide: Text.ElideRight
                                verticalAlignment: Text.AlignVCenter
                            }
                        }
                        Accessible.name: "Microphone"
                    }
                }
                Item {
                    width: parent.width
                    height: 20
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Start at login"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.textBody
                    }
                    FolderSwitch {
                        objectName: "startAtLogin"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        label: ""
                        implicitWidth: 28
                        on: local.startAtLogin
                        Accessible.name: "Start at login"
                        onToggled: local.startAtLogin = !local.startAtLogin
                    }
                }
            }
        }

        SettingsCard {
            objectName: "modesCard"
            width: cards.width
            caption: "Modes"
            Column {
                width: parent.width
                spacing: 10
                Repeater {
                    model: view.workspace.modes
                    delegate: Item {
                        id: modeRow
                        required property string modeId
                        required property string name
                        required property string icon
                        width: parent.width
                        height: 22
                        Text {
                            id: modeIcon
                            anchors.verticalCenter: parent.verticalCenter
                            text: modeRow.icon
                            font.pixelSize: 15
                            textFormat: Text.PlainText
                        }
                        Text {
                            anchors.left: modeIcon.right
                            anchors.leftMargin: 10
                            anchors.right: modeDefault.left
                            anchors.rightMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: modeRow.name
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            color: Theme.textPrimary
                        }
                        Text {
                            textFormat: Text.PlainText
                            id: modeDefault
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: settings.defaultText(modeRow.modeId === view.workspace.activeModeId)
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.textFaint
                        }
                    }
                }
            }
        }

        SettingsCard {
            objectName: "dictionaryCard"
            width: cards.width
            caption: "Dictionary"
            Column {
                width: parent.width
                spacing: 12
                BodyText {
                    width: parent.width
                    text: "Words the transcriber keeps getting wrong. We'll auto-correct them — e.g. “Kubernetes” misheard as “cooper netties”."
                }
                Item {
                    width: parent.width
                    height: 34
                    FieldBox {
                        id: wordBox
                        width: 130
                        height: 34
                        LimitCaption {
                            anchors.top: parent.bottom
                            anchors.topMargin: 3
                            limit: TextLimits.dictionaryWord
                            length: correctWordInput.length
                        }
                        TextInput {
                            id: correctWordInput
                            objectName: "correctWordField"
                            anchors.fill: parent
                            anchors.margins: 9
                            text: settings.correctWord
                            onTextEdited: settings.correctWord = text
                            maximumLength: TextLimits.dictionaryWord
                            Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Escape }
                            Keys.onEscapePressed: {
                                settings.correctWord = ""
                                view.forceActiveFocus()
                            }
                            cursorVisible: activeFocus && view.visible
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            color: Theme.textPrimary
                            clip: true
                            Text { textFormat: Text.PlainText; visible: !parent.text; text: "Correct word"; font: parent.font; color: Theme.textFaint }
                        }
                    }
                    FieldBox {
                        anchors.left: wordBox.right
                        anchors.leftMargin: 8
                        anchors.right: addButton.left
                        anchors.rightMargin: 8
                        height: 34
                        TextInput {
                            objectName: "misheardField"
                            anchors.fill: parent
                            anchors.margins: 9
                            text: settings.misheard
                            onTextEdited: settings.misheard = text
                            Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Escape }
                            Keys.onEscapePressed: {
                                settings.misheard = ""
                                view.forceActiveFocus()
                            }
                            onAccepted: settings.addDictionaryEntry()
                            cursorVisible: activeFocus && view.visible
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            color: Theme.textPrimary
                            clip: true
                            Text { textFormat: Text.PlainText; visible: !parent.text; text: "Misheard as (comma-separated)"; font: parent.font; color: Theme.textFaint }
                        }
                    }
                    SmallButton {
                        id: addButton
                        objectName: "addWordButton"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        height: 34
                        label: "Add"
                        fill: Theme.textPrimary
                        textColor: "white"
                        enabled: settings.canAddWord
                        opacity: enabled ? 1 : 0.35
                        Accessible.role: Accessible.Button
                        Accessible.name: label
                        onClicked: settings.addDictionaryEntry()
                    }
                }
                Flow {
                    objectName: "dictionaryChips"
                    width: parent.width
                    spacing: 6
                    visible: view.workspace.dictionary.count > 0
                    Repeater {
                        model: view.workspace.dictionary
                        delegate: Rectangle {
                            id: chip
                            required property string entryId
                            required property string target
                            required property var replacements
                            height: 28
                            width: chipRow.width + 20
                            radius: Theme.radiusPill
                            color: Qt.rgba(0, 0, 0, 0.04)
                            Row {
                                id: chipRow
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: chip.target
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 12
                                    font.weight: Font.Bold
                                    color: Theme.textPrimary
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: text !== ""
                                    text: settings.replacementsText(chip.replacements)
                                    textFormat: Text.PlainText
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 12
                                    color: Theme.textSecondary
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "×"
                                    font.pixelSize: 14
                                    color: removeHover.hovered ? Theme.accent : Theme.textFaint
                                    Accessible.role: Accessible.Button
                                    Accessible.name: "Remove " + chip.target
                                    HoverHandler { id: removeHover; cursorShape: Qt.PointingHandCursor }
                                    TapHandler { onTapped: settings.deleteDictionaryEntry(chip.entryId) }
                                }
                            }
                        }
                    }
                }
            }
        }

        SettingsCard {
            objectName: "workspacesCard"
            width: cards.width
            caption: "Workspaces"
            Column {
                width: parent.width
                spacing: 14
                BodyText {
                    width: parent.width
                    text: "Control what the AI touches, per folder. Turn everything off for sensitive notes — they stay out of todos, Ask, and linking."
                }
                BodyText {
                    visible: view.workspace.folders.count === 0
                    width: parent.width
                    color: Theme.textFaint
                    text: "No folders yet — create one from the Sessions view"
                }
                Repeater {
                    model: view.workspace.folders
                    delegate: Rectangle {
                        id: block
                        required property string folderId
                        required property string name
                        required property bool extractTodos
                        required property bool includeInAsk
                        required property bool autoLink
                        required property int noteCount
                        readonly property bool renaming: settings.renamingFolderId === folderId
                        readonly property bool confirming: settings.confirmingDeleteId === folderId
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
                                    anchors.fill: parent
                                    anchors.leftMargin: 9
                                    anchors.rightMargin: 9
                                    verticalAlignment: TextInput.AlignVCenter
                                    text: block.renaming ? settings.renameText : ""
                                    onTextEdited: settings.renameText = text
                                    maximumLength: TextLimits.folderName
                                    cursorVisible: activeFocus && view.visible
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 14
                                    color: Theme.textPrimary
                                    clip: true
                                    onVisibleChanged: if (visible) forceActiveFocus()
                                    Keys.onReturnPressed: settings.renameFolder(block.folderId)
                                    Keys.onEnterPressed: settings.renameFolder(block.folderId)
                                    // Escape only closes the field, before the screen's own rule.
                                    Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Escape }
                                    Keys.onEscapePressed: settings.cancelRename()
                                    // Leaving the field commits it, as Enter does.
                                    onActiveFocusChanged: if (!activeFocus) settings.renameFolder(block.folderId)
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
                                    fill: Theme.accent
                                    textColor: "white"
                                    Accessible.role: Accessible.Button
                                    Accessible.name: label
                                    onClicked: settings.deleteFolder(block.folderId)
                                }
                                SmallButton {
                                    visible: block.confirming
                                    objectName: "cancelDelete"
                                    label: "Cancel"
                                    fill: Qt.rgba(0, 0, 0, 0.05)
                                    textColor: Theme.textBody
                                    Accessible.role: Accessible.Button
                                    Accessible.name: label
                                    onClicked: settings.cancelDelete()
                                }

                                Text {
                                    textFormat: Text.PlainText
                                    objectName: "noteCount"
                                    visible: !block.confirming
                                    anchors.verticalCenter: parent.verticalCenter
                                    rightPadding: 4
                                    text: settings.noteCountText(block.noteCount)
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
                                    onClicked: settings.startRename(block.folderId)
                                }
                                IconButton {
                                    visible: !block.confirming
                                    objectName: "deleteButton"
                                    width: 28
                                    height: 28
                                    icon: Qt.resolvedUrl("icons/bin-grey.svg")
                                    Accessible.name: "Delete " + block.name
                                    onClicked: settings.confirmDelete(block.folderId)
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
                                label: "Extract todos"
                                on: block.extractTodos
                                onToggled: settings.setFolderFlag(block.folderId, "extractTodos", !block.extractTodos)
                            }
                            FolderSwitch {
                                objectName: "includeInAskSwitch"
                                label: "Include in Ask"
                                on: block.includeInAsk
                                onToggled: settings.setFolderFlag(block.folderId, "includeInAsk", !block.includeInAsk)
                            }
                            FolderSwitch {
                                objectName: "autoLinkSwitch"
                                label: "Auto-link"
                                on: block.autoLink
                                onToggled: settings.setFolderFlag(block.folderId, "autoLink", !block.autoLink)
                            }
                        }
                    }
                }
            }
        }
    }
}
