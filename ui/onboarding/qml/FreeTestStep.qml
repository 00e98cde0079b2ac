import QtQuick
import Zub.Common
import Zub.Onboarding

// Step 5: say anything and see it cleaned into a note.
Column {
    id: step
    required property OnboardingFlow flow
    readonly property string state_: flow.demoState
    readonly property bool capturing: state_ === "idle" || state_ === "recording"
    spacing: 18

    StepTitle {
        visible: step.state_ === "idle"
        text: "Now say what's actually on your mind"
    }
    StepText {
        visible: step.state_ === "idle"
        text: "What you're working on, an idea, a worry. Messy is fine — that's the whole point."
    }
    RecordingBadge {
        objectName: "recordingBadge"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: step.state_ === "recording"
        timerText: step.flow.demoTimerText
    }
    StepText {
        visible: step.state_ === "recording"
        text: "Ramble away — filler words and all. Watch what happens."
    }
    DemoRecordButton {
        objectName: "demoRecordButton"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: step.flow.narrow && step.capturing
        recording: step.state_ === "recording"
        onClicked: step.flow.toggleDemo()
    }
    KeyHint {
        objectName: "demoHint"
        visible: !step.flow.narrow && step.capturing
        text: step.state_ === "recording"
              ? "tap " + step.flow.testGlyph + " once to stop — or hold " + step.flow.testGlyph + " next time for push-to-talk"
              : "double-tap " + step.flow.testGlyph + " to start"
    }
    Column {
        width: parent.width
        spacing: 8
        visible: !step.capturing
        CardLabel { text: step.state_ === "transcribing" ? "Transcribing..." : "What you said" }
        TextCard {
            objectName: "transcriptCard"
            waiting: step.state_ === "transcribing"
            text: waiting ? "Turning speech into text..." : step.flow.demoTranscript
        }
    }
    Column {
        width: parent.width
        spacing: 8
        visible: step.state_ === "cleaning" || step.state_ === "done"
        CardLabel {
            text: step.state_ === "cleaning" ? "Cleaning it up..." : "Your note"
            color: Theme.accent
        }
        TextCard {
            objectName: "noteCard"
            tinted: true
            waiting: step.state_ === "cleaning"
            text: waiting ? "Fixing grammar, cutting filler..." : step.flow.demoNote
        }
    }
    StepText {
        visible: step.state_ === "done"
        text: "That's the loop. Capture, clean, organize — every thought."
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        visible: step.state_ === "done"
        SecondaryButton {
            objectName: "tryAgainButton"
            text: "Try again"
            onClicked: step.flow.retryDemo()
        }
        PrimaryButton {
            objectName: "nextButton"
            text: "Next"
            takesFocus: true
            onClicked: step.flow.next()
        }
    }
    SecondaryButton {
        objectName: "skipButton"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: step.state_ === "idle"
        text: "Skip"
        onClicked: step.flow.skip()
    }
}
