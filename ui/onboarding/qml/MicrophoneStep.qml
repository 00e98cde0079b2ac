import QtQuick
import Zub.Common
import Zub.Onboarding

// Step 3: asks for the microphone.
Column {
    id: step
    required property OnboardingFlow flow
    spacing: 18

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: "🎙️"
        font.pixelSize: 48
    }
    StepTitle { text: "Time to use your voice" }
    StepText { text: "We'll ask for microphone access next. Nothing records until you trigger it." }
    StepText {
        objectName: "blockedText"
        visible: step.flow.microphoneBlocked
        color: Theme.accent
        font.pixelSize: 14
        text: "Mic blocked — check that a microphone is connected and isn’t muted or blocked in your system’s sound settings, then try again."
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        SecondaryButton {
            objectName: "skipButton"
            text: "Skip"
            onClicked: step.flow.skip()
        }
        PrimaryButton {
            objectName: "enableMicrophoneButton"
            text: step.flow.microphoneBlocked ? "Try again" : "Enable microphone"
            takesFocus: true
            onClicked: step.flow.enableMicrophone()
        }
    }
}
