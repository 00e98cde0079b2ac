import QtQuick
import Zub.Common
import Zub.Onboarding

// Step 4: read a sentence aloud and see it come back word for word.
Column {
    id: step
    required property OnboardingFlow flow
    readonly property string state_: flow.demoState
    readonly property bool capturing: state_ === "idle" || state_ === "recording"
    spacing: 18

    StepText {
        objectName: "demoPrompt"
        visible: step.state_ === "idle"
        color: Theme.textBody
        text: step.flow.narrow ? "Tap record, then read this aloud:"
                               : "Double-tap " + step.flow.testGlyph + ", then read this aloud:"
    }
    RecordingBadge {
        objectName: "recordingBadge"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: step.state_ === "recording"
        timerText: step.flow.demoTimerText
    }
    TextCard {
        objectName: "sentenceCard"
        tinted: step.state_ === "recording"
        text: "The pricing needs to change. Freemium isn't converting. Charge from day one — fifteen a month. People who need this will pay."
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
        text: step.state_ === "recording" ? "done reading? tap " + step.flow.testGlyph + " ONCE to stop"
                                          : "double-tap " + step.flow.testGlyph + " to start"
    }
    Column {
        width: parent.width
        spacing: 8
        visible: !step.capturing
        CardLabel { text: step.state_ === "transcribing" ? "Transcribing..." : "What we heard" }
        TextCard {
            objectName: "transcriptCard"
            waiting: step.state_ === "transcribing"
            text: waiting ? "Turning your voice into text..." : step.flow.demoTranscript
        }
    }
    StepText {
        visible: step.state_ === "done"
        text: "Word for word. Now let's try your own thoughts."
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12
        visible: step.state_ === "done"
        SecondaryButton {
            objectName: "redoButton"
            text: "Redo"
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
