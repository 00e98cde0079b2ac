import QtQuick
import Zub.Common
import Zub.Onboarding

// Step 1: the user presses the key that becomes the recording key.
Column {
    id: step
    required property OnboardingFlow flow
    readonly property bool picked: flow.pickedKey.length > 0
    spacing: 18

    // The cap only shows the key; the step's own capture also says why a key was refused.
    KeyCapture {
        objectName: "keyCap"
        anchors.horizontalCenter: parent.horizontalCenter
        glyph: step.flow.pickedGlyph
        capturing: false
        KeyCaptureArea {
            id: keys
            active: true
            onPicked: name => step.flow.pickKey(name)
        }
    }
    StepTitle {
        objectName: "keyPickTitle"
        text: step.picked ? step.flow.pickedGlyph + " — nice choice" : "Pick your recording key"
    }
    StepText {
        objectName: "keyPickText"
        text: step.picked ? "This is your key for everything now."
                          : "Press any key — Super, Ctrl, Alt, or a function key. Whatever your thumb finds first."
    }
    StepText {
        objectName: "keyRefusal"
        visible: text !== ""
        color: Theme.accent
        font.pixelSize: 14
        text: keys.refusal
        // Said as soon as it shows, wherever the keyboard focus is.
        Accessible.role: Accessible.AlertMessage
    }
    StepText {
        text: "You can change this later any time."
        font.pixelSize: 13
        color: Theme.textFaint
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        visible: step.picked
        SecondaryButton {
            objectName: "differentKeyButton"
            text: "Different key"
            onClicked: step.flow.differentKey()
        }
        PrimaryButton {
            objectName: "nextButton"
            text: "Next"
            takesFocus: true
            onClicked: step.flow.next()
        }
    }
}
