import QtQuick
import Zub.Common
import Zub.Workspace
import Zub.Auth
import Zub.Capture
import Zub.Onboarding
import Zub.MainScreen

// The main screen ("/"): the session check, the screen's parts and the frame. Its load sends
// the session check, the statistics and the five list loads at once.
Item {
    id: root
    readonly property alias controller: controller
    readonly property alias frame: frame
    readonly property alias sessionGate: gate
    readonly property alias capture: capture

    anchors.fill: parent
    focus: true
    // Key events that carry no scan code (synthesised ones) are not seen by the capture
    // layer's key filter; Escape still works for them.
    Keys.onEscapePressed: event => { event.accepted = controller.context.navigation.handleEscape() }

    // A field that disappears (its layer faded out, its menu closed) gives the keyboard back to
    // the screen: nothing hidden blinks a cursor.
    FocusKeeper {
        fallback: root
    }

    MainScreenController {
        id: controller
        windowWidth: root.width
    }

    SessionGate {
        id: gate
        onHotkeyAdopted: hotkey => capture.adoptProfileHotkey(hotkey)
    }
    Connections {
        target: controller.context
        function onLogOutRequested() { gate.logOut() }
    }

    // Hotkey gestures (in the window and system-wide), the recording and its pipeline; the
    // one writer of the screen's capture state. It also handles Escape for the whole window.
    CaptureController {
        id: capture
        context: controller.context
        // Recordings belong to the signed-in account.
        account: gate.account
    }

    Frame {
        id: frame
        anchors.fill: parent
        screen: controller
        visible: !(gate.onboarding && onboardingLayer.status === Loader.Ready)
        onLogOut: controller.context.requestLogOut()
    }

    // The first-run flow over the whole screen, while the session check asks for it. It
    // quiets the capture's gestures while it shows and completes onboarding here at its end.
    Loader {
        id: onboardingLayer
        anchors.fill: parent
        active: gate.onboarding
        // Not a bound component (Qt 6.4 cannot make a Loader's item from one), so qmllint takes
        // the screen's id for an unknown name.
        sourceComponent: OnboardingOverlay {
            screen: root // qmllint disable unqualified
        }
    }

    // The views' keys, as desktop programs have them. Quiet while the first-run flow covers
    // the frame.
    Shortcut {
        sequences: ["Ctrl+F", "Ctrl+4"]
        enabled: frame.visible
        onActivated: controller.navigate(ViewId.Search)
    }
    Shortcut {
        sequences: ["Ctrl+,", "Ctrl+6"]
        enabled: frame.visible
        onActivated: controller.navigate(ViewId.Settings)
    }
    Shortcut {
        sequence: "Ctrl+1"
        enabled: frame.visible
        onActivated: controller.navigate(ViewId.Home)
    }
    Shortcut {
        sequence: "Ctrl+2"
        enabled: frame.visible
        onActivated: controller.navigate(ViewId.Ask)
    }
    Shortcut {
        sequence: "Ctrl+3"
        enabled: frame.visible
        onActivated: controller.navigate(ViewId.Todos)
    }
    Shortcut {
        sequence: "Ctrl+5"
        enabled: frame.visible
        onActivated: controller.navigate(ViewId.Sessions)
    }

    RecordingPill {
        recorder: capture.recorder
        narrow: controller.narrowLayout
        reducedMotion: Motion.reduced
    }

    Component.onCompleted: controller.start()
}
