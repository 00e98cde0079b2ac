import QtQuick
import Zub.Common
import Zub.Onboarding

// Step 0: the name and the promise.
Column {
    id: step
    required property OnboardingFlow flow
    spacing: 20

    // The product's name, read as the step's heading rather than as "zub" and ".".
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        Accessible.role: Accessible.Heading
        Accessible.name: "zub."
        Text {
            Accessible.ignored: true
            text: "zub"
            color: Theme.textPrimary
            font.family: Theme.fontFamily
            font.pixelSize: step.flow.narrow ? 44.8 : 56
            font.weight: Font.Bold
        }
        Text {
            Accessible.ignored: true
            text: "."
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: step.flow.narrow ? 44.8 : 56
            font.weight: Font.Bold
        }
    }
    StepText {
        text: "For people who think out loud."
        font.pixelSize: 18
    }
    Item { width: 1; height: 8 }
    PrimaryButton {
        objectName: "setUpButton"
        anchors.horizontalCenter: parent.horizontalCenter
        text: "Set up"
        takesFocus: true
        onClicked: step.flow.setUp()
    }
}
