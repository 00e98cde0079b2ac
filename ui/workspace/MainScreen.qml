import QtQuick
import Zub.Workspace
import Zub.Auth

// The main screen ("/"): the session check, the workspace and the frame. Its load sends the
// session check, the statistics and the five list loads at once.
Item {
    id: root
    // Shown instead of the frame while the session check asks for onboarding.
    property Component onboardingComponent: null
    readonly property alias controller: controller
    readonly property alias frame: frame
    readonly property alias sessionGate: gate
    // The recording key's glyph, shown by the home view (supplied by the capture layer).
    property string hotkeyGlyph
    // The home view's record button or the note view's microphone asks for a recording.
    signal startRecordingRequested()

    anchors.fill: parent
    focus: true
    Keys.onEscapePressed: event => { event.accepted = controller.workspace.handleEscape() }

    MainScreenController {
        id: controller
        windowWidth: root.width
    }

    SessionGate {
        id: gate
    }

    Frame {
        id: frame
        anchors.fill: parent
        screen: controller
        visible: !(gate.onboarding && root.onboardingComponent !== null)
        onLogOut: gate.logOut()
        homeComponent: Component {
            HomeView {
                workspace: root.controller.workspace
                narrow: root.controller.narrowLayout
                hotkeyGlyph: root.hotkeyGlyph
                onStartRecordingRequested: root.startRecordingRequested()
            }
        }
        noteComponent: Component {
            NoteView {
                workspace: root.controller.workspace
                onStartRecordingRequested: root.startRecordingRequested()
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: gate.onboarding && root.onboardingComponent !== null
        sourceComponent: root.onboardingComponent
    }

    Component.onCompleted: controller.start()
}
