pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import Zub.Workspace

// The active-mode pill; a click opens a menu that picks, creates and edits modes. The menu
// lives in a layer over the whole window so that a press anywhere else closes it.
Item {
    id: picker
    required property ViewContext context
    readonly property Workspace workspace: context.workspace
    readonly property ModeController modes: context.modes

    objectName: "modePicker"
    implicitWidth: pill.implicitWidth
    implicitHeight: pill.implicitHeight

    Rectangle {
        id: pill
        objectName: "modePill"
        activeFocusOnTab: true
        Keys.onReturnPressed: picker.modes.menuOpen = true
        Keys.onEnterPressed: picker.modes.menuOpen = true
        Keys.onSpacePressed: picker.modes.menuOpen = true
        Accessible.onPressAction: picker.modes.menuOpen = true
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Mode: %1").arg(picker.modes.activeName)
        Accessible.description: qsTr("Choose the mode of the next recording")
        implicitWidth: pillRow.implicitWidth + 28
        implicitHeight: 36
        radius: Theme.radiusPill
        opacity: picker.modes.menuOpen ? 0 : 1
        color: pillHover.hovered ? Theme.surface : Theme.glass(0.7)
        border.width: 1
        border.color: Theme.ink(0.06)

        Row {
            id: pillRow
            anchors.centerIn: parent
            spacing: 7
            Text { textFormat: Text.PlainText; text: picker.modes.activeIcon; font.pixelSize: 14; anchors.verticalCenter: parent.verticalCenter }
            Text {
                textFormat: Text.PlainText
                objectName: "modePillName"
                text: picker.modes.activeName
                font.family: Theme.fontFamily
                font.pixelSize: 13
                font.weight: Font.Medium
                color: Theme.textBody
                anchors.verticalCenter: parent.verticalCenter
            }
            Text { textFormat: Text.PlainText; text: "⌄"; font.pixelSize: 12; color: Theme.textSecondary; anchors.verticalCenter: parent.verticalCenter }
        }
        HoverHandler { id: pillHover; cursorShape: Qt.PointingHandCursor }
        MouseArea { anchors.fill: parent; onClicked: picker.modes.menuOpen = true }
        FocusRing { radius: Theme.radiusPill }
    }

    Item {
        id: layer
        parent: picker.Window.contentItem
        anchors.fill: parent
        z: 900
        visible: picker.modes.menuOpen
        // The open menu holds the keyboard: it starts at its first entry, Tab goes round its
        // entries and fields, Escape closes it (dropping an open edit), and the keyboard then
        // goes back to the pill.
        FocusTrap.active: visible
        FocusTrap.opener: pill
        FocusTrap.onEscaped: picker.modes.dismiss()

        // A press outside the menu closes it (dropping an open edit) and still reaches
        // whatever lies under it.
        MouseArea {
            anchors.fill: parent
            onPressed: mouse => { picker.modes.dismiss(); mouse.accepted = false }
        }

        Rectangle {
            id: menu
            objectName: "modeMenu"
            Accessible.role: Accessible.PopupMenu
            Accessible.name: "Modes"
            readonly property point anchor: picker.modes.menuOpen ? pill.mapToItem(layer, pill.width, 0) : Qt.point(0, 0)
            x: anchor.x - width
            y: anchor.y
            width: 280
            height: face.implicitHeight + 16
            radius: 18
            color: Theme.glass(0.97)
            border.width: 1
            border.color: Theme.ink(0.06)
            onVisibleChanged: if (visible) pop.restart()
            PopIn { id: pop; target: menu }

            MouseArea { anchors.fill: parent } // presses inside stay inside

            Item {
                id: face
                x: 8
                y: 8
                width: parent.width - 16
                implicitHeight: picker.modes.editingId === "" ? list.implicitHeight : editor.implicitHeight

                Column {
                    id: list
                    visible: picker.modes.editingId === ""
                    // Back from the editor, the keyboard starts at the top of the list again.
                    onVisibleChanged: if (visible && picker.modes.menuOpen) justCaptureRow.forceActiveFocus(Qt.TabFocusReason)
                    width: parent.width
                    spacing: 2

                    ModeRow {
                        id: justCaptureRow
                        objectName: "justCapture"
                        width: list.width
                        icon: "✨"
                        name: "Just capture"
                        detail: "transcribe & clean, extract later"
                        marked: picker.workspace.activeModeId === ""
                        onChosen: picker.modes.choose("")
                    }
                    Rectangle { width: list.width; height: 1; color: Theme.ink(0.06) }
                    Repeater {
                        model: picker.workspace.modes
                        delegate: ModeRow {
                            required property string modeId
                            required name
                            required icon
                            objectName: "modeRow-" + modeId
                            width: list.width
                            editable: true
                            marked: picker.workspace.activeModeId === modeId
                            onChosen: picker.modes.choose(modeId)
                            onEditRequested: picker.modes.editMode(modeId)
                        }
                    }
                    Rectangle {
                        objectName: "newMode"
                        activeFocusOnTab: true
                        Keys.onReturnPressed: picker.modes.newMode()
                        Keys.onEnterPressed: picker.modes.newMode()
                        Keys.onSpacePressed: picker.modes.newMode()
                        Accessible.onPressAction: picker.modes.newMode()
                        Accessible.role: Accessible.MenuItem
                        Accessible.name: "New mode"
                        width: list.width
                        height: 36
                        radius: Theme.radiusItem
                        color: newHover.hovered ? Theme.ink(0.03) : "transparent"
                        // The dashed outline.
                        Canvas {
                            anchors.fill: parent
                            onWidthChanged: requestPaint()
                            onPaint: {
                                const ctx = getContext("2d");
                                ctx.reset();
                                ctx.strokeStyle = Theme.ink(0.18);
                                ctx.lineWidth = 1;
                                ctx.setLineDash([4, 3]);
                                ctx.beginPath();
                                ctx.roundedRect(0.5, 0.5, width - 1, height - 1, Theme.radiusItem, Theme.radiusItem);
                                ctx.stroke();
                            }
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: "+  New mode"
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            color: Theme.textSecondary
                        }
                        HoverHandler { id: newHover; cursorShape: Qt.PointingHandCursor }
                        MouseArea { anchors.fill: parent; onClicked: picker.modes.newMode() }
                        FocusRing {}
                    }
                }

                Column {
                    id: editor
                    visible: picker.modes.editingId !== ""
                    // The editor opens with the cursor in the name.
                    onVisibleChanged: if (visible) nameInput.forceActiveFocus(Qt.TabFocusReason)
                    width: parent.width
                    spacing: 8

                    FieldBox {
                        width: editor.width
                        height: 34
                        TextInput {
                            id: nameInput
                            objectName: "modeNameField"
                            activeFocusOnTab: true
                            Accessible.role: Accessible.EditableText
                            Accessible.name: "Mode name"
                            anchors.fill: parent
                            anchors.margins: 9
                            text: picker.modes.nameField
                            onTextEdited: picker.modes.nameField = text
                            maximumLength: TextLimits.modeName
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            color: Theme.textPrimary
                            clip: true
                            Text { textFormat: Text.PlainText; visible: !parent.text; text: "Mode name"; font: parent.font; color: Theme.textFaint }
                        }
                    }
                    LimitCaption {
                        limit: TextLimits.modeName
                        length: nameInput.length
                    }
                    FieldBox {
                        width: editor.width
                        height: 66
                        TextEdit {
                            textFormat: TextEdit.PlainText
                            id: promptInput
                            objectName: "modePromptField"
                            activeFocusOnTab: true
                            Accessible.role: Accessible.EditableText
                            Accessible.name: "What this mode extracts or produces"
                            // Tab leaves the prompt for the buttons; it is never typed in.
                            KeyNavigation.priority: KeyNavigation.BeforeItem
                            KeyNavigation.tab: modeCancelButton
                            anchors.fill: parent
                            anchors.margins: 9
                            text: picker.modes.promptField
                            onTextChanged: if (text !== picker.modes.promptField) picker.modes.promptField = text
                            wrapMode: TextEdit.Wrap
                            font: Theme.caption
                            color: Theme.textPrimary
                            clip: true
                            Text {
                                textFormat: Text.PlainText
                                visible: !parent.text
                                width: parent.width
                                wrapMode: Text.Wrap
                                text: "Describe what this mode should extract or produce..."
                                font: parent.font
                                color: Theme.textFaint
                            }
                        }
                    }
                    Item {
                        width: editor.width
                        height: 30
                        SmallButton {
                            objectName: "modeDelete"
                            anchors.left: parent.left
                            label: "Delete"
                            fill: Theme.accentTint
                            textColor: Theme.accent
                            onClicked: picker.modes.deleteMode(picker.modes.editingId)
                        }
                        Row {
                            anchors.right: parent.right
                            spacing: 6
                            SmallButton {
                                id: modeCancelButton
                                objectName: "modeCancel"
                                label: "Cancel"
                                fill: "transparent"
                                textColor: Theme.textSecondary
                                onClicked: picker.modes.cancelEdit()
                            }
                            SmallButton {
                                objectName: "modeSave"
                                label: "Save"
                                fill: Theme.textPrimary
                                textColor: Theme.textOnDark
                                onClicked: picker.modes.saveMode()
                            }
                        }
                    }
                }
            }
        }
    }
}
