import QtQuick
import Zub.Workspace
import Zub.Auth
import Zub.Capture

// The main screen ("/"): the session check, the workspace and the frame. Its load sends the
// session check, the statistics and the five list loads at once.
Item {
    id: root
    // Shown instead of the frame while the session check asks for onboarding.
    property Component onboardingComponent: null
    readonly property alias controller: controller
    readonly property alias frame: frame
    readonly property alias sessionGate: gate
    readonly property alias capture: capture
    // The recording key's glyph, shown by the home view.
    readonly property string hotkeyGlyph: capture.hotkeyGlyph
    // The home view's record button or the note view's microphone asks for a recording.
    signal startRecordingRequested()

    anchors.fill: parent
    focus: true
    onStartRecordingRequested: capture.startRecording()
    // Key events that carry no scan code (synthesised ones) are not seen by the capture
    // layer's key filter; Escape still works for them.
    Keys.onEscapePressed: event => { event.accepted = controller.workspace.handleEscape() }

    MainScreenController {
        id: controller
        windowWidth: root.width
    }

    SessionGate {
        id: gate
        onHotkeyAdopted: hotkey => capture.adoptProfileHotkey(hotkey)
    }

    // Hotkey gestures (in the window and system-wide), the recording and its pipeline.
    // It also handles Escape for the whole window.
    CaptureController {
        id: capture
        workspace: controller.workspace
    }

    Binding {
        target: controller.workspace
        property: "transcribing"
        value: capture.transcribing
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
        viewComponents: ({
            settings: settingsComponent
        })
    }

    Component {
        id: settingsComponent
        SettingsView {
            workspace: root.controller.workspace
            capture: root.capture
            narrow: root.controller.narrowLayout
            onLogOut: gate.logOut()
        }
    }

    Loader {
        anchors.fill: parent
        active: gate.onboarding && root.onboardingComponent !== null
        sourceComponent: root.onboardingComponent
    }

    RecordingPill {
        recorder: capture.recorder
        narrow: controller.narrowLayout
    }

    Component.onCompleted: controller.start()
}
