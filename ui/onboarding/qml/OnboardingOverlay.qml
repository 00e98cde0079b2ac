import QtQuick
import Zub.Common
import Zub.Onboarding

// The first-run flow over the whole main screen. `screen` is the main screen around it (its
// session gate, capture and workspace); without one the flow runs on its own.
Rectangle {
    id: overlay
    objectName: "onboardingOverlay"
    property var screen: null
    readonly property alias controller: onboarding
    readonly property OnboardingFlow flow: onboarding.flow
    readonly property bool narrow: flow ? flow.narrow : false

    gradient: Gradient {
        GradientStop { position: 0; color: Theme.onboardingTop }
        GradientStop { position: 1; color: Theme.onboardingBottom }
    }

    // Nothing underneath takes the pointer while onboarding shows.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        onWheel: wheel => wheel.accepted = true
    }

    OnboardingController {
        id: onboarding
        windowWidth: overlay.width
        gate: overlay.screen ? overlay.screen.sessionGate : null
        capture: overlay.screen ? overlay.screen.capture : null
        workspace: overlay.screen ? overlay.screen.controller.context.workspace : null
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, stepLoader.height + 2 * column.verticalPadding)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Item {
            id: column
            readonly property int verticalPadding: overlay.narrow ? 24 : 40
            readonly property int horizontalPadding: overlay.narrow ? 20 : 40
            width: Math.min(640, scroller.width)
            height: scroller.contentHeight
            x: (scroller.width - width) / 2

            Loader {
                id: stepLoader
                objectName: "stepLoader"
                x: column.horizontalPadding
                width: column.width - 2 * column.horizontalPadding
                y: Math.max(column.verticalPadding, (column.height - height) / 2)
                opacity: 0
                transform: Translate { id: rise }
                active: overlay.flow !== null
                sourceComponent: {
                    switch (overlay.flow ? overlay.flow.step : 0) {
                    case 1: return keyPick
                    case 2: return holdTest
                    case 3: return microphone
                    case 4: return readAloud
                    case 5: return freeTest
                    case 6: return modes
                    default: return welcome
                    }
                }
                onLoaded: {
                    item.width = Qt.binding(() => stepLoader.width)
                    scroller.contentY = 0
                    fade.restart()
                }
            }
        }
    }

    ParallelAnimation {
        id: fade
        NumberAnimation { target: stepLoader; property: "opacity"; from: 0; to: 1; duration: Theme.ms(500); easing.type: Easing.OutCubic }
        NumberAnimation { target: rise; property: "y"; from: 8; to: 0; duration: Theme.ms(500); easing.type: Easing.OutCubic }
    }

    // Not a bound component file: Qt 6.4 cannot make a Loader's item from a bound component
    // (pragma ComponentBehavior: Bound), and without the pragma its qmllint takes the
    // overlay's id, used inside these components, for an unknown name.
    // qmllint disable unqualified
    Component { id: welcome; WelcomeStep { flow: overlay.flow } }
    Component { id: keyPick; KeyPickStep { flow: overlay.flow } }
    Component { id: holdTest; HoldTestStep { flow: overlay.flow } }
    Component { id: microphone; MicrophoneStep { flow: overlay.flow } }
    Component { id: readAloud; ReadAloudStep { flow: overlay.flow } }
    Component { id: freeTest; FreeTestStep { flow: overlay.flow } }
    Component { id: modes; ModesStep { flow: overlay.flow } }
    // qmllint enable unqualified
}
