pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Zub.Common
import Zub.Onboarding

// Step 6: the modes the account starts with, and a mode of one's own.
Column {
    id: step
    required property OnboardingFlow flow
    spacing: 16

    StepTitle { text: "What should zub look for?" }
    StepText { text: "Modes shape how your notes get processed. The defaults work great — change them anytime." }

    Column {
        width: parent.width
        spacing: 8
        Repeater {
            model: step.flow.presets
            delegate: PresetRow {
                objectName: "presetRow_" + index
                onToggled: row => step.flow.togglePreset(row)
            }
        }
    }

    Rectangle {
        objectName: "createOwnButton"
        width: parent.width
        height: 48
        visible: !step.flow.formOpen
        radius: Theme.radiusCard
        color: activeFocus ? Theme.accentFaint : "transparent"
        activeFocusOnTab: true
        Keys.onSpacePressed: step.flow.openForm()
        Keys.onReturnPressed: step.flow.openForm()
        Accessible.role: Accessible.Button
        Accessible.name: "Create your own"
        Accessible.onPressAction: step.flow.openForm()
        // A dashed outline, drawn as short strokes along the edges.
        Repeater {
            model: Math.floor(parent.width / 10)
            delegate: Item {
                id: across
                required property int index
                Rectangle { x: across.index * 10; y: 0; width: 5; height: 1; color: Qt.rgba(0, 0, 0, 0.2) }
                Rectangle { x: across.index * 10; y: 47; width: 5; height: 1; color: Qt.rgba(0, 0, 0, 0.2) }
            }
        }
        Repeater {
            model: 5
            delegate: Item {
                id: down
                required property int index
                Rectangle { x: 0; y: down.index * 10; width: 1; height: 5; color: Qt.rgba(0, 0, 0, 0.2) }
                Rectangle { x: step.width - 1; y: down.index * 10; width: 1; height: 5; color: Qt.rgba(0, 0, 0, 0.2) }
            }
        }
        Text {
            anchors.centerIn: parent
            text: "+ Create your own"
            color: Theme.textSecondary
            font.family: Theme.fontFamily
            font.pixelSize: 14
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: step.flow.openForm()
        }
    }

    Rectangle {
        objectName: "customForm"
        width: parent.width
        visible: step.flow.formOpen
        implicitHeight: form.implicitHeight + 32
        radius: Theme.radiusCard
        color: "white"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.08)
        Column {
            id: form
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 10
            Row {
                width: parent.width
                spacing: 10
                FormField {
                    id: emojiField
                    objectName: "emojiField"
                    width: 56
                    horizontalAlignment: TextInput.AlignHCenter
                    placeholderText: "😀"
                    text: step.flow.formEmoji
                    onTextEdited: step.flow.formEmoji = text
                    ToolTip.visible: hovered
                    ToolTip.text: "Type or paste an emoji"
                    Accessible.name: "Emoji"
                    Accessible.description: ToolTip.text
                    ToolTip.delay: 500
                }
                FormField {
                    objectName: "nameField"
                    width: parent.width - emojiField.width - 10
                    placeholderText: "Mode name"
                    text: step.flow.formName
                    onTextEdited: step.flow.formName = text
                }
            }
            FormField {
                objectName: "promptField"
                width: parent.width
                placeholderText: "What should it extract or produce?"
                text: step.flow.formPrompt
                onTextEdited: step.flow.formPrompt = text
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                SecondaryButton {
                    objectName: "cancelFormButton"
                    text: "Cancel"
                    onClicked: step.flow.closeForm()
                }
                PrimaryButton {
                    objectName: "addModeButton"
                    text: "Add"
                    implicitHeight: 38
                    onClicked: step.flow.addCustomMode()
                }
            }
        }
    }

    Item { width: 1; height: 4 }
    PrimaryButton {
        objectName: "startZubbingButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Start zubbing"
        takesFocus: true
        onClicked: step.flow.startZubbing()
    }
}
