import QtQuick
import Zub.Common
import Zub.Onboarding

// Step 2: hold the key until the ring fills.
Column {
    id: step
    required property OnboardingFlow flow
    spacing: 18

    HoldRing {
        objectName: "holdRing"
        anchors.horizontalCenter: parent.horizontalCenter
        progress: step.flow.holdProgress
        done: step.flow.holdDone
        glyph: step.flow.testGlyph
    }
    StepTitle {
        objectName: "holdTitle"
        text: step.flow.holdDone ? "That's push-to-talk." : "Hold " + step.flow.testGlyph + " down"
        color: step.flow.holdDone ? Theme.success : Theme.textPrimary
    }
    StepText {
        text: step.flow.holdDone ? "Hold to talk, release to stop. Your fastest way to capture a thought."
                                 : "Keep it pressed until the ring fills. Release too early and it resets — that's the point."
    }
    PrimaryButton {
        objectName: "nextButton"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: step.flow.holdDone
        text: "Next"
        takesFocus: true
        onClicked: step.flow.next()
    }
}
