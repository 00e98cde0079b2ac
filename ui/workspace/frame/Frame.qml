import QtQuick
import Zub.Common
import Zub.Workspace

// The main frame: background, the floating sidebar (wide) or top bar and drawer (narrow),
// the main column with the home view, the note detail and the other views of the view table
// overlaid, and the notice above everything.
// Not a bound component file: Qt 6.4 cannot make a Loader's item from a bound component
// (pragma ComponentBehavior: Bound), and without the pragma its qmllint takes this file's ids,
// used inside components, for unknown names; hence the few places it is told to let them be.
Item {
    id: frame
    // The screen that places the frame (the main screen's controller, in the module above
    // this one).
    required property FrameScreen screen
    readonly property ViewContext context: screen.context
    readonly property Navigation navigation: context.navigation
    readonly property bool narrow: screen.narrowLayout

    signal logOut()

    objectName: "frame"

    Rectangle {
        anchors.fill: parent
        z: -2
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.backgroundTop }
            GradientStop { position: 1; color: Theme.backgroundBottom }
        }
    }

    Rectangle {
        id: topBar
        objectName: "topBar"
        // Above the drawer, and first in reading order.
        z: 1
        visible: frame.narrow
        width: frame.width
        height: 52
        color: Theme.topBarGround

        // Presses on the bar stay in the bar.
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
        }


        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.hairline
        }

        Rectangle {
            id: menuButton
            objectName: "openMenu"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: Theme.radiusItem
            color: menuHover.hovered ? Theme.ink(0.04) : "transparent"
            activeFocusOnTab: true
            Keys.onReturnPressed: frame.screen.sidebarOpen = true
            Keys.onEnterPressed: frame.screen.sidebarOpen = true
            Keys.onSpacePressed: frame.screen.sidebarOpen = true
            Accessible.role: Accessible.Button
            Accessible.name: "Open menu"
            Accessible.onPressAction: frame.screen.sidebarOpen = true

            Image {
                anchors.centerIn: parent
                width: 20
                height: 20
                sourceSize.width: 40
                sourceSize.height: 40
                source: "icons/menu-dark.svg"
            }
            HoverHandler {
                id: menuHover
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                gesturePolicy: TapHandler.WithinBounds
                onTapped: frame.screen.sidebarOpen = true
            }
            FocusRing {}
        }
        Logo {
            objectName: "topBarLogo"
            anchors.centerIn: parent
            onActivated: frame.screen.goHome()
        }
        // Same width as the button, so the logo stays centred.
        Item {
            anchors.right: parent.right
            anchors.rightMargin: 8
            width: 36
            height: 36
        }
    }

    // Wide layout: the sidebar floats 12 px from the window's edges.
    Rectangle {
        id: floating
        objectName: "floatingSidebar"
        visible: !frame.narrow
        x: 12
        y: 12
        width: 240
        height: frame.height - 24
        radius: Theme.radiusSidebar
        color: Theme.glass(0.55)
        border.width: 1
        border.color: Theme.hairline

        Item {
            id: floatingSlot
            anchors.fill: parent
            anchors.margins: 14
            anchors.topMargin: 20
        }
    }

    // Narrow layout: the dimming layer, the drawer, and the top bar above both.
    Rectangle {
        id: dim
        objectName: "dimmer"
        anchors.fill: parent
        color: Theme.ink(0.25)
        opacity: frame.narrow && frame.screen.sidebarOpen ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: Theme.ms(200) } }
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
            onTapped: frame.screen.sidebarOpen = false
        }
    }

    Item {
        id: drawer
        objectName: "drawer"
        readonly property bool out: frame.screen.sidebarOpen
        // Out, the drawer holds the keyboard until it closes (Escape closes it) and then gives
        // it back to the menu button.
        FocusTrap.active: frame.narrow && out
        FocusTrap.opener: menuButton
        FocusTrap.onEscaped: frame.screen.sidebarOpen = false
        visible: frame.narrow && (out || x > -width - shadow.width)
        width: 280
        height: frame.height
        x: out ? 0 : -width - shadow.width
        Behavior on x {
            enabled: frame.narrow
            NumberAnimation { duration: Theme.ms(350); easing.type: Easing.Bezier; easing.bezierCurve: Theme.standardCurve }
        }

        Rectangle {
            id: shadow
            anchors.left: drawerSurface.right
            anchors.leftMargin: -18
            width: 36
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Theme.ink(0.10) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        Rectangle {
            id: drawerSurface
            anchors.fill: parent
            radius: Theme.radiusSidebar
            // Presses on the drawer stay in the drawer (never reach the dimming layer).
            TapHandler {
                gesturePolicy: TapHandler.WithinBounds
            }
            color: Theme.drawerGround
            // Rounded on the right only.
            Rectangle {
                width: Theme.radiusSidebar
                height: parent.height
                color: parent.color
            }
        }
        Item {
            id: drawerSlot
            anchors.fill: parent
            anchors.topMargin: 52 + 12
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            anchors.bottomMargin: 16
        }
    }

    Sidebar {
        objectName: "sidebar"
        parent: frame.narrow ? drawerSlot : floatingSlot
        anchors.fill: parent
        screen: frame.screen
        showLogo: !frame.narrow
        onLogOut: frame.logOut()
    }

    Item {
        id: column
        objectName: "mainColumn"
        // Drawn under the sidebar and the bar, but read (and reached by Tab) after them.
        z: -1
        readonly property real keep: frame.narrow ? 0 : 240
        property real padTop: frame.narrow ? 68 : 72
        property real padSide: frame.narrow ? 16 : 32
        property real padBottom: frame.narrow ? 24 : 32

        width: Math.min(720, frame.width - keep)
        x: keep + Math.max(0, (frame.width - keep - width) / 2)
        height: frame.height
        clip: true

        Behavior on padTop { NumberAnimation { duration: Theme.ms(500); easing.type: Easing.Bezier; easing.bezierCurve: Theme.standardCurve } }
        Behavior on padSide { NumberAnimation { duration: Theme.ms(500); easing.type: Easing.Bezier; easing.bezierCurve: Theme.standardCurve } }
        Behavior on padBottom { NumberAnimation { duration: Theme.ms(500); easing.type: Easing.Bezier; easing.bezierCurve: Theme.standardCurve } }

        Item {
            anchors.fill: parent
            anchors.topMargin: column.padTop
            anchors.leftMargin: column.padSide
            anchors.rightMargin: column.padSide
            anchors.bottomMargin: column.padBottom

            Loader {
                id: homeView
                objectName: "homeView"
                readonly property string viewKey: ViewRegistry.homeKey
                anchors.fill: parent
                visible: frame.navigation.view === ViewId.Home && !frame.navigation.noteDetailOpen
                Component.onCompleted: setSource(ViewRegistry.homeSource, { context: frame.context })
            }
            Loader {
                id: noteDetail
                objectName: "noteDetail"
                anchors.fill: parent
                visible: frame.navigation.noteViewShown
                active: frame.navigation.noteViewShown
                sourceComponent: noteComponent
            }
            // qmllint disable unqualified
            Component {
                id: noteComponent
                NoteView { context: frame.context }
            }
            // qmllint enable unqualified
        }

        // qmllint disable unqualified
        Repeater {
            model: ViewRegistry.layers
            delegate: ViewLayer {
                required property var modelData
                width: column.width
                height: column.height
                viewKey: modelData.key
                title: modelData.title
                source: modelData.source
                context: frame.context
                narrow: frame.narrow
                shown: frame.navigation.view === modelData.viewId && !frame.context.capture.recording
            }
        }
        // qmllint enable unqualified
    }

    NoticePill {
        z: 100
        notice: frame.context.workspace.notice
        recording: frame.context.capture.recording
    }
}
