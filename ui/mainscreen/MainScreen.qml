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
        viewKeysActive: frame.visible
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

    // The views' keys, as desktop programs have them, from the table of zub's shortcuts (the
    // View menu shows them and asks the controller when chosen). Quiet while the first-run
    // flow covers the frame.
    Shortcut {
        sequences: controller.viewSequences("home")
        enabled: controller.viewKeysActive
        onActivated: controller.navigate(ViewId.Home)
    }
    Shortcut {
        sequences: controller.viewSequences("ask")
        enabled: controller.viewKeysActive
        onActivated: controller.navigate(ViewId.Ask)
    }
    Shortcut {
        sequences: controller.viewSequences("todos")
        enabled: controller.viewKeysActive
        onActivated: controller.navigate(ViewId.Todos)
    }
    Shortcut {
        sequences: controller.viewSequences("search")
        enabled: controller.viewKeysActive
        onActivated: controller.navigate(ViewId.Search)
    }
    Shortcut {
        sequences: controller.viewSequences("sessions")
        enabled: controller.viewKeysActive
        onActivated: controller.navigate(ViewId.Sessions)
    }
    Shortcut {
        sequences: controller.viewSequences("settings")
        enabled: controller.viewKeysActive
        onActivated: controller.navigate(ViewId.Settings)
    }

    RecordingPill {
        recorder: capture.recorder
        narrow: controller.narrowLayout
        reducedMotion: Motion.reduced
    }

    Component.onCompleted: controller.start()
}
