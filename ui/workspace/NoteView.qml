pragma ComponentBehavior: Bound
import QtQuick
import Zub.Workspace

// One note in full: header with title, date and chips, the copy/move/delete buttons, the
// three tabs, the content area, related notes and the footer.
Item {
    id: view
    required property Workspace workspace
    readonly property NoteViewController note: controller
    readonly property ModeController modes: workspace.modeController

    signal startRecordingRequested()

    objectName: "noteView"

    NoteViewController {
        id: controller
        workspace: view.workspace
        onRawChanged: scroller.scrollToEnd()
        onStartRecordingRequested: view.startRecordingRequested()
    }

    Translate { id: shift }
    transform: shift
    FadeIn { id: fade; target: view; shift: shift }
    Component.onCompleted: fade.start()

    // Header.
    Item {
        id: header
        width: parent.width
        height: 64

        Round {
            id: back
            objectName: "noteBack"
            x: 0
            y: 4
            glyph: "‹"
            glyphSize: 24
            onClicked: view.workspace.goHome()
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
                width: parent.width
                text: controller.title
                onTextEdited: controller.rename(text)
                font.family: Theme.fontFamily
                font.pixelSize: 22
                font.weight: 650
                color: Theme.textPrimary
                clip: true
                selectByMouse: true
                Text {
                    visible: !parent.text
                    text: "Untitled"
                    font: parent.font
                    color: Theme.textFaint
                }
            }
            Row {
                spacing: 8
                Text {
                    objectName: "noteDate"
                    anchors.verticalCenter: parent.verticalCenter
                    text: controller.date
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.textSecondary
                }
                Chip {
                    objectName: "folderChip"
                    visible: controller.folderName !== ""
                    label: controller.folderName
                    fill: Qt.rgba(0, 0, 0, 0.05)
                    textColor: Theme.textSecondary
                }
                Chip {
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
            Round {
                objectName: "copyButton"
                glyph: controller.copied ? "✓" : ""
                glyphColor: "#34a853"
                Accessible.name: "Copy to clipboard"
                onClicked: controller.copyNoteText()
                // Two overlapping sheets.
                Item {
                    visible: !controller.copied
                    anchors.centerIn: parent
                    width: 16
                    height: 16
                    Rectangle { x: 0; y: 0; width: 11; height: 11; radius: 2.5; color: "transparent"; border.width: 1.5; border.color: Theme.textSecondary }
                    Rectangle { x: 5; y: 5; width: 11; height: 11; radius: 2.5; color: "#F3F2EE"; border.width: 1.5; border.color: Theme.textSecondary }
                }
            }
            Round {
                id: moveButton
                objectName: "moveButton"
                Accessible.name: "Move to folder"
                icon: controller.folderId !== "" ? "icons/folder-accent.svg" : "icons/folder-grey.svg"
                onClicked: controller.moveMenuOpen = !controller.moveMenuOpen
            }
            Round {
                objectName: "deleteButton"
                Accessible.name: "Delete note"
                glyph: "✕"
                glyphSize: 14
                hoverColor: Qt.rgba(217 / 255, 48 / 255, 37 / 255, 0.1)
                glyphColor: hovered ? "#d93025" : Theme.textSecondary
                onClicked: controller.deleteNote()
            }
        }
    }

    // Tabs.
    Rectangle {
        id: tabs
        anchors.top: header.bottom
        anchors.topMargin: 8
        width: tabRow.implicitWidth + 8
        height: 36
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.045)
        Row {
            id: tabRow
            x: 4
            y: 4
            spacing: 2
            Repeater {
                model: [{ tab: "clean", label: "Note" }, { tab: "raw", label: "Transcript" }, { tab: "mode", label: "Extract" }]
                delegate: Rectangle {
                    id: tabButton
                    required property var modelData
                    readonly property bool current: view.workspace.noteTab === modelData.tab
                    objectName: "tab-" + modelData.tab
                    width: tabLabel.implicitWidth + 28
                    height: 28
                    radius: 9
                    color: current ? "white" : "transparent"
                    Text {
                        id: tabLabel
                        anchors.centerIn: parent
                        text: tabButton.modelData.label
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: tabButton.current ? Theme.textPrimary : Theme.textSecondary
                    }
                    MouseArea { anchors.fill: parent; onClicked: view.workspace.noteTab = tabButton.modelData.tab }
                }
            }
        }
    }

    // Content.
    Flickable {
        id: scroller
        objectName: "noteContent"
        anchors.top: tabs.bottom
        anchors.topMargin: 18
        anchors.bottom: related.top
        anchors.bottomMargin: related.visible ? 12 : 0
        width: parent.width
        contentHeight: content.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        function scrollToEnd() {
            Qt.callLater(() => { scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height) })
        }

        Column {
            id: content
            width: scroller.width
            spacing: 14

            Row {
                objectName: "contentWaiting"
                visible: ["transcribing", "processing", "cleaning"].indexOf(controller.contentCase) >= 0
                spacing: 10
                Rectangle {
                    id: dot
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.accent
                }
                Pulse { target: dot }
                Text {
                    objectName: "contentWaitingText"
                    text: controller.contentCase === "transcribing" ? "Transcribing..."
                        : controller.contentCase === "processing" ? "Processing..." : "Cleaning up..."
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.textSecondary
                }
            }

            Column {
                objectName: "modeChooser"
                visible: controller.contentCase === "chooser"
                width: parent.width
                spacing: 12
                Text {
                    text: "What should we do with this?"
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    font.weight: Font.Medium
                    color: Theme.textBody
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: view.workspace.modes
                        delegate: ModeButton {
                            required property string modeId
                            objectName: "choose-" + modeId
                            onClicked: controller.chooseMode(modeId)
                        }
                    }
                }
                Rectangle {
                    width: Math.min(440, parent.width)
                    height: 36
                    radius: Theme.radiusItem
                    color: "white"
                    border.width: 1
                    border.color: Qt.rgba(0, 0, 0, 0.08)
                    TextInput {
                        objectName: "customPrompt"
                        anchors.fill: parent
                        anchors.margins: 10
                        text: controller.customPrompt
                        onTextEdited: controller.customPrompt = text
                        onAccepted: controller.submitCustomPrompt()
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.textPrimary
                        clip: true
                        Text { visible: !parent.text; text: "Or type what you need..."; font: parent.font; color: Theme.textFaint }
                    }
                }
            }

            Item {
                objectName: "noContent"
                visible: controller.contentCase === "empty"
                width: parent.width
                height: 120
                Text {
                    anchors.centerIn: parent
                    text: "No content yet"
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.textFaint
                }
            }

            Column {
                objectName: "speakerView"
                visible: controller.contentCase === "speakers"
                width: parent.width
                spacing: 14
                Repeater {
                    model: visible ? controller.paragraphs : []
                    delegate: Column {
                        id: paragraph
                        required property var modelData
                        width: parent.width
                        spacing: 4
                        Text {
                            objectName: "speakerHeading"
                            visible: paragraph.modelData.heading !== ""
                            text: paragraph.modelData.heading
                            font.capitalization: Font.AllUppercase
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.6
                            color: Theme.accent
                        }
                        Text {
                            width: parent.width
                            text: paragraph.modelData.text
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: 15
                            lineHeight: 1.3
                            color: Theme.textBody
                        }
                    }
                }
            }

            TextEdit {
                objectName: "plainText"
                visible: controller.contentCase === "plain"
                width: parent.width
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: visible ? controller.tabText : ""
                font.family: Theme.fontFamily
                font.pixelSize: 15
                color: Theme.textBody
            }

            MarkdownView {
                objectName: "markdownText"
                visible: controller.contentCase === "markdown"
                width: parent.width
                markdown: visible ? controller.tabText : ""
            }

            Column {
                objectName: "rerunRow"
                visible: controller.showRerun && controller.contentCase === "markdown"
                width: parent.width
                spacing: 8
                Text {
                    text: "Re-run as"
                font.capitalization: Font.AllUppercase
                    font.family: Theme.fontFamily
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.8
                    color: Theme.textFaint
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: view.workspace.modes
                        delegate: ModeButton {
                            required property string modeId
                            objectName: "rerun-" + modeId
                            onClicked: controller.rerunMode(modeId)
                        }
                    }
                }
            }
        }
    }

    // Related notes.
    Column {
        id: related
        objectName: "related"
        visible: controller.showRelated
        anchors.bottom: footer.top
        anchors.bottomMargin: visible ? 12 : 0
        width: parent.width
        height: visible ? implicitHeight : 0
        spacing: 8
        Rectangle { width: parent.width; height: 1; color: Qt.rgba(0, 0, 0, 0.06) }
        Text {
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
                delegate: Chip {
                    id: relatedChip
                    required property var modelData
                    objectName: "related-" + modelData.id
                    label: "↗ " + modelData.title
                    fill: Qt.rgba(1, 1, 1, 0.7)
                    textColor: Theme.textBody
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: view.workspace.openNote(relatedChip.modelData.id)
                    }
                }
            }
        }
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
                width: doneLabel.implicitWidth + 32
                height: 36
                radius: Theme.radiusPill
                color: Theme.textPrimary
                Text {
                    id: doneLabel
                    anchors.centerIn: parent
                    text: "Done"
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: "white"
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: view.workspace.goHome() }
            }
        }
        Rectangle {
            objectName: "micButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 22
            color: Theme.accent
            Accessible.role: Accessible.Button
            Accessible.name: "Start recording"
            MicGlyph { anchors.centerIn: parent }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: controller.startRecording() }
        }
    }

    // The move menu, over everything below the header.
    Rectangle {
        id: moveMenu
        objectName: "moveMenu"
        visible: controller.moveMenuOpen
        z: 10
        x: actions.x + moveButton.x + moveButton.width - width
        y: header.y + actions.y + moveButton.height + 6
        width: 200
        height: moveColumn.implicitHeight + 16
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.96)
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.07)
        MouseArea { anchors.fill: parent }
        Column {
            id: moveColumn
            x: 8
            y: 8
            width: parent.width - 16
            spacing: 2
            Text {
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
            MoveEntry {
                objectName: "move-none"
                label: "No folder"
                marked: controller.folderId === ""
                onClicked: controller.moveTo("")
            }
            Repeater {
                model: view.workspace.folders
                delegate: MoveEntry {
                    required property string folderId
                    required property string name
                    objectName: "move-" + folderId
                    label: name
                    marked: controller.folderId === folderId
                    onClicked: controller.moveTo(folderId)
                }
            }
            Text {
                objectName: "noFolders"
                visible: view.workspace.folders.count === 0
                leftPadding: 8
                topPadding: 4
                text: "No folders yet"
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: Theme.textFaint
            }
        }
    }

    component Chip: Rectangle {
        id: chip
        property string label
        property color fill
        property color textColor
        implicitWidth: chipText.implicitWidth + 16
        implicitHeight: 22
        radius: 11
        color: fill
        Text {
            id: chipText
            anchors.centerIn: parent
            text: chip.label
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.Medium
            color: chip.textColor
        }
    }

    component Round: Rectangle {
        id: round
        property string glyph
        property int glyphSize: 16
        property color glyphColor: Theme.textSecondary
        property string icon
        property color hoverColor: Qt.rgba(0, 0, 0, 0.05)
        readonly property bool hovered: roundHover.hovered
        signal clicked()
        width: 34
        height: 34
        radius: 10
        color: hovered ? hoverColor : "transparent"
        Accessible.role: Accessible.Button
        Text {
            visible: round.icon === ""
            anchors.centerIn: parent
            text: round.glyph
            font.pixelSize: round.glyphSize
            color: round.glyphColor
        }
        Image {
            visible: round.icon !== ""
            anchors.centerIn: parent
            width: 18
            height: 18
            sourceSize: Qt.size(36, 36)
            source: round.icon
        }
        HoverHandler { id: roundHover }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: round.clicked() }
    }

    component ModeButton: Rectangle {
        id: modeButton
        required property string name
        required property string icon
        signal clicked()
        implicitWidth: modeRow.implicitWidth + 24
        implicitHeight: 34
        radius: Theme.radiusPill
        color: modeHover.hovered ? "white" : Qt.rgba(1, 1, 1, 0.6)
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.07)
        Row {
            id: modeRow
            anchors.centerIn: parent
            spacing: 6
            Text { text: modeButton.icon; font.pixelSize: 13 }
            Text {
                text: modeButton.name
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.textBody
            }
        }
        HoverHandler { id: modeHover }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: modeButton.clicked() }
    }

    component MoveEntry: Rectangle {
        id: entry
        property string label
        property bool marked: false
        signal clicked()
        width: parent ? parent.width : 184
        height: 32
        radius: 8
        color: entryHover.hovered ? Qt.rgba(0, 0, 0, 0.03) : "transparent"
        Text {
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
    }
}
