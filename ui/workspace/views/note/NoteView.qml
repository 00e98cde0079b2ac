pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import Zub.Workspace

// One note in full: header with title, date and chips, the copy/move/delete buttons, the
// three tabs, the content area, related notes and the footer.
Item {
    id: view
    required property ViewContext context
    readonly property Workspace workspace: context.workspace
    readonly property Navigation navigation: context.navigation
    readonly property NoteViewController note: controller
    readonly property ModeController modes: context.modes

    objectName: "noteView"

    NoteViewController {
        id: controller
        context: view.context
        onRawChanged: scroller.scrollToEnd()
    }

    transform: Translate { id: shift }
    Rise { id: fade; target: view; shift: shift }
    Component.onCompleted: fade.start()

    // Header.
    Item {
        id: header
        width: parent.width
        height: 64

        IconButton {
            id: back
            objectName: "noteBack"
            Accessible.name: "Back"
            x: 0
            y: 4
            glyph: "‹"
            glyphSize: 24
            onClicked: view.navigation.goHome()
        }

        Column {
            anchors.left: back.right
            anchors.leftMargin: 10
            anchors.right: actions.left
            anchors.rightMargin: 10
            spacing: 4

            TextInput {
                id: titleField
                objectName: "noteTitle"
                activeFocusOnTab: true
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Note title")
                width: parent.width
                text: controller.title
                onTextEdited: controller.rename(text)
                maximumLength: TextLimits.noteTitle
                // Escape leaves the title (each keystroke is already saved) and does nothing
                // else: the note stays open.
                Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Escape }
                Keys.onEscapePressed: header.forceActiveFocus()
                font: Theme.heading
                color: Theme.textPrimary
                clip: true
                selectByMouse: true
                Text {
                    textFormat: Text.PlainText
                    visible: !parent.text
                    text: "Untitled"
                    font: parent.font
                    color: Theme.textFaint
                }
            }
            LimitCaption {
                limit: TextLimits.noteTitle
                length: titleField.length
            }
            Row {
                spacing: 8
                Text {
                    textFormat: Text.PlainText
                    objectName: "noteDate"
                    anchors.verticalCenter: parent.verticalCenter
                    text: controller.date
                    font: Theme.caption
                    color: Theme.textSecondary
                }
                NoteChip {
                    objectName: "folderChip"
                    visible: controller.folderName !== ""
                    label: controller.folderName
                    fill: Theme.ink(0.05)
                    textColor: Theme.textSecondary
                }
                NoteChip {
                    objectName: "speakersChip"
                    visible: controller.speakersChip !== ""
                    label: controller.speakersChip
                    fill: Theme.accentTint
                    textColor: Theme.accent
                }
            }
        }

        Row {
            id: actions
            anchors.right: parent.right
            y: 4
            spacing: 4
            IconButton {
                objectName: "copyButton"
                glyph: controller.copied ? "✓" : ""
                glyphColor: Theme.success
                Accessible.name: "Copy to clipboard"
                onClicked: controller.copyNoteText()
                // Two overlapping sheets.
                Item {
                    visible: !controller.copied
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    Rectangle { x: 0; y: 0; width: 11; height: 11; radius: 2.5; color: "transparent"; border.width: 1.5; border.color: Theme.textSecondary }
                    Rectangle { x: 5; y: 5; width: 11; height: 11; radius: 2.5; color: Theme.surfaceSunken; border.width: 1.5; border.color: Theme.textSecondary }
                }
            }
            IconButton {
                id: moveButton
                objectName: "moveButton"
                Accessible.name: "Move to folder"
                icon: Qt.resolvedUrl(controller.folderId !== "" ? "icons/folder-accent.svg" : "icons/folder-grey.svg")
                onClicked: controller.moveMenuOpen = !controller.moveMenuOpen
            }
            IconButton {
                objectName: "deleteButton"
                Accessible.name: qsTr("Delete note “%1”").arg(controller.title)
                // A bin, not a cross: it removes the note (undoable from the notice), it
                // does not close the view.
                icon: Qt.resolvedUrl(hovered ? "icons/bin-red.svg" : "icons/bin-grey.svg")
                hoverColor: Theme.deleteWash
                onClicked: controller.deleteNote()
            }
        }
    }

    // Tabs.
    Rectangle {
        id: tabs
        Accessible.role: Accessible.PageTabList
        Accessible.name: qsTr("Views of the note")
        anchors.top: header.bottom
        anchors.topMargin: 8
        width: tabRow.implicitWidth + 8
        height: 36
        radius: 12
        color: Theme.ink(0.045)
        Row {
            id: tabRow
            x: 4
            y: 4
            spacing: 2
            Repeater {
                model: [{ tab: NoteTab.Clean, name: "clean", label: "Note" }, { tab: NoteTab.Raw, name: "raw", label: "Transcript" }, { tab: NoteTab.Mode, name: "mode", label: "Extract" }]
                delegate: Rectangle {
                    id: tabButton
                    required property var modelData
                    readonly property bool current: view.navigation.noteTab === modelData.tab
                    objectName: "tab-" + modelData.name
                    activeFocusOnTab: true
                    Keys.onReturnPressed: view.navigation.noteTab = tabButton.modelData.tab
                    Keys.onEnterPressed: view.navigation.noteTab = tabButton.modelData.tab
                    Keys.onSpacePressed: view.navigation.noteTab = tabButton.modelData.tab
                    Accessible.onPressAction: view.navigation.noteTab = tabButton.modelData.tab
                    Accessible.role: Accessible.PageTab
                    Accessible.name: tabButton.modelData.label
                    Accessible.selectable: true
                    Accessible.selected: current
                    width: tabLabel.implicitWidth + 28
                    height: 28
                    radius: 9
                    color: current ? Theme.surface : "transparent"
                    Text {
                        textFormat: Text.PlainText
                        id: tabLabel
                        anchors.centerIn: parent
                        text: tabButton.modelData.label
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        // The current tab is set apart by weight as well as by its ground.
                        font.weight: tabButton.current ? Font.DemiBold : Font.Medium
                        color: tabButton.current ? Theme.textPrimary : Theme.textSecondary
                    }
                    MouseArea { anchors.fill: parent; onClicked: view.navigation.noteTab = tabButton.modelData.tab }
                    FocusRing {}
                }
            }
        }
    }

    // Content.
    NoteContent {
        id: scroller
        objectName: "noteContent"
        anchors.top: tabs.bottom
        anchors.topMargin: 18
        anchors.bottom: refusedRecording.top
        anchors.bottomMargin: refusedRecording.visible ? 12 : 0
        width: parent.width
        context: view.context
        controller: view.note
    }

    // An outlined text button of the refused recording, for the mouse and the keyboard.
    component RefusalAction: Rectangle {
        id: refusalAction
        property string label
        signal activated()
        width: refusalActionLabel.implicitWidth + 28
        height: 32
        radius: Theme.radiusPill
        color: refusalActionHover.hovered ? Theme.ink(0.04) : "transparent"
        border.width: 1
        border.color: Theme.ink(0.15)
        activeFocusOnTab: true
        Keys.onReturnPressed: activated()
        Keys.onEnterPressed: activated()
        Keys.onSpacePressed: activated()
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: activated()
        Text {
            id: refusalActionLabel
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: refusalAction.label
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
        HoverHandler { id: refusalActionHover }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: refusalAction.activated()
        }
        FocusRing { radius: Theme.radiusPill }
    }

    // Audio the service refused for good: why, and what the user can do with it.
    Column {
        id: refusedRecording
        objectName: "refusedRecording"
        visible: controller.refusalReason !== ""
        anchors.bottom: related.top
        anchors.bottomMargin: visible && related.visible ? 12 : 0
        width: parent.width
        height: visible ? implicitHeight : 0
        spacing: 10
        Text {
            objectName: "refusalReason"
            width: parent.width
            textFormat: Text.PlainText
            text: controller.refusalReason
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.danger
        }
        Row {
            spacing: 8
            RefusalAction {
                objectName: "saveRecordingButton"
                label: "Save recording…"
                onActivated: controller.saveRecording()
            }
            RefusalAction {
                objectName: "discardRecordingButton"
                label: "Discard"
                onActivated: controller.discardRecording()
            }
        }
    }

    // Related notes.
    Column {
        id: related
        objectName: "related"
        visible: controller.showRelated
        anchors.bottom: askPanel.top
        anchors.bottomMargin: visible ? 12 : 0
        width: parent.width
        height: visible ? implicitHeight : 0
        spacing: 8
        Rectangle { width: parent.width; height: 1; color: Theme.ink(0.06) }
        Text {
            textFormat: Text.PlainText
            text: "Related"
                font.capitalization: Font.AllUppercase
            font.family: Theme.fontFamily
            font.pixelSize: 10
            font.weight: Font.DemiBold
            font.letterSpacing: 0.8
            color: Theme.textFaint
        }
        Flow {
            width: parent.width
            spacing: 6
            Repeater {
                model: controller.related
                delegate: NoteChip {
                    id: relatedChip
                    required property var modelData
                    objectName: "related-" + modelData.id
                    activeFocusOnTab: true
                    Keys.onReturnPressed: view.workspace.openNote(relatedChip.modelData.id)
                    Keys.onEnterPressed: view.workspace.openNote(relatedChip.modelData.id)
                    Keys.onSpacePressed: view.workspace.openNote(relatedChip.modelData.id)
                    Accessible.onPressAction: view.workspace.openNote(relatedChip.modelData.id)
                    Accessible.role: Accessible.Link
                    Accessible.name: qsTr("Related note “%1”").arg(modelData.title)
                    label: "↗ " + modelData.title
                    fill: Theme.glass(0.7)
                    textColor: Theme.textBody
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.workspace.openNote(relatedChip.modelData.id)
                    }
                    FocusRing { radius: 14 }
                }
            }
        }
    }

    // Questions about this note.
    NoteAskPanel {
        id: askPanel
        anchors.bottom: footer.top
        anchors.bottomMargin: visible ? 12 : 0
        width: parent.width
        height: visible ? implicitHeight : 0
        visible: view.context.noteAsk.open
        controller: view.context.noteAsk
    }

    // Footer.
    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 48
        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Rectangle {
                objectName: "doneButton"
                activeFocusOnTab: true
                Keys.onReturnPressed: view.navigation.goHome()
                Keys.onEnterPressed: view.navigation.goHome()
                Keys.onSpacePressed: view.navigation.goHome()
                Accessible.onPressAction: view.navigation.goHome()
                Accessible.role: Accessible.Button
                Accessible.name: "Done"
                width: doneLabel.implicitWidth + 32
                height: 36
                radius: Theme.radiusPill
                color: Theme.textPrimary
                Text {
                    textFormat: Text.PlainText
                    id: doneLabel
                    anchors.centerIn: parent
                    text: "Done"
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Theme.textOnDark
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: view.navigation.goHome() }
                FocusRing { radius: Theme.radiusPill }
            }
            Rectangle {
                id: askButton
                objectName: "noteAskButton"
                activeFocusOnTab: true
                Keys.onReturnPressed: view.context.noteAsk.toggle()
                Keys.onEnterPressed: view.context.noteAsk.toggle()
                Keys.onSpacePressed: view.context.noteAsk.toggle()
                Accessible.onPressAction: view.context.noteAsk.toggle()
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Ask about this note")
                Accessible.checkable: true
                Accessible.checked: open
                readonly property bool open: view.context.noteAsk.open
                width: askRow.implicitWidth + 28
                height: 36
                radius: Theme.radiusPill
                color: open ? Theme.ink(0.06) : (askHover.hovered ? Theme.ink(0.03) : "transparent")
                Row {
                    id: askRow
                    anchors.centerIn: parent
                    spacing: 6
                    Image {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 15
                        height: 15
                        sourceSize.width: 30
                        sourceSize.height: 30
                        source: askButton.open ? "icons/ask-dark.svg" : "icons/ask-grey.svg"
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Ask"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        // Open, the panel's button is set apart by weight as well as by colour.
                        font.weight: askButton.open ? Font.DemiBold : Font.Medium
                        color: askButton.open ? Theme.textPrimary : Theme.textSecondary
                    }
                }
                HoverHandler { id: askHover }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: view.context.noteAsk.toggle() }
                FocusRing { radius: Theme.radiusPill }
            }
            Rectangle {
                id: retryButton
                objectName: "retryTranscriptionButton"
                activeFocusOnTab: true
                Keys.onReturnPressed: controller.retryTranscription()
                Keys.onEnterPressed: controller.retryTranscription()
                Keys.onSpacePressed: controller.retryTranscription()
                Accessible.onPressAction: controller.retryTranscription()
                Accessible.role: Accessible.Button
                Accessible.name: retryLabel.text
                visible: controller.audioWaiting
                width: retryLabel.implicitWidth + 28
                height: 36
                radius: Theme.radiusPill
                color: retryHover.hovered ? Theme.accentTint : "transparent"
                border.width: 1
                border.color: Theme.accent
                Text {
                    id: retryLabel
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: "Retry transcription"
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Theme.accent
                }
                HoverHandler { id: retryHover }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: controller.retryTranscription() }
                FocusRing { radius: Theme.radiusPill }
            }
        }
        Rectangle {
            objectName: "micButton"
            activeFocusOnTab: true
            Keys.onReturnPressed: controller.startRecording()
            Keys.onEnterPressed: controller.startRecording()
            Keys.onSpacePressed: controller.startRecording()
            Accessible.onPressAction: controller.startRecording()
            Accessible.role: Accessible.Button
            Accessible.name: "Start recording"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 22
            color: Theme.accent
            MicGlyph { anchors.centerIn: parent }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: controller.startRecording() }
            FocusRing { radius: 25 }
        }
    }

    // The move menu, over everything below the header.
    Rectangle {
        id: moveMenu
        objectName: "moveMenu"
        Accessible.role: Accessible.PopupMenu
        Accessible.name: "Move to"
        visible: controller.moveMenuOpen
        // Open, it holds the keyboard: it starts at its first entry, Tab goes round its
        // entries, Escape closes it; closed, it gives the keyboard back to its button.
        FocusTrap.active: visible
        FocusTrap.opener: moveButton
        FocusTrap.onEscaped: controller.moveMenuOpen = false
        z: 10
        x: actions.x + moveButton.x + moveButton.width - width
        y: header.y + actions.y + moveButton.height + 6
        width: 200
        height: moveColumn.implicitHeight + 16
        radius: 14
        color: Theme.glass(0.96)
        border.width: 1
        border.color: Theme.ink(0.07)
        MouseArea { anchors.fill: parent }
        Column {
            id: moveColumn
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 2
            Text {
                textFormat: Text.PlainText
                leftPadding: 8
                topPadding: 4
                bottomPadding: 4
                text: "Move to"
                font.capitalization: Font.AllUppercase
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.DemiBold
                font.letterSpacing: 0.8
                color: Theme.textFaint
            }
            MenuEntry {
                id: moveNone
                objectName: "move-none"
                label: "No folder"
                marked: controller.folderId === ""
                onClicked: controller.moveTo("")
            }
            Repeater {
                model: view.workspace.folders
                delegate: MenuEntry {
                    required property string folderId
                    required property string name
                    objectName: "move-" + folderId
                    label: name
                    marked: controller.folderId === folderId
                    onClicked: controller.moveTo(folderId)
                }
            }
            Text {
                textFormat: Text.PlainText
                objectName: "noFolders"
                visible: view.workspace.folders.count === 0
                leftPadding: 8
                topPadding: 4
                text: "No folders yet"
                font: Theme.caption
                color: Theme.textFaint
            }
        }
    }
}
