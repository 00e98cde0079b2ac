import QtQuick
import QtQuick.Controls
// Its own module, where the C++ types it names (ShellActions) are registered.
import Zub.Shell

// The one window. Size, title and visibility come from the shell's configuration; the
// screens are put inside `screenHost` by the router.
ApplicationWindow {
    id: window
    objectName: "mainWindow"

    required property ShellActions actions

    menuBar: MenuBar {
        Menu {
            title: "zub"
            Action { text: qsTr("About zub"); onTriggered: window.actions.about() }
            MenuSeparator {}
            Action { text: qsTr("Quit zub"); shortcut: "Ctrl+Q"; onTriggered: window.actions.quit() }
        }
        Menu {
            title: qsTr("File")
            Action { text: qsTr("Close Window"); shortcut: "Ctrl+W"; onTriggered: window.actions.closeWindow() }
        }
        Menu {
            title: qsTr("Edit")
            // The qmllint of Qt 6.4 does not find QtQuick's StandardKey (an enumeration of a
            // value type), which the engine resolves: the platform's own key for each action.
            // qmllint disable unqualified
            Action { text: qsTr("Undo"); shortcut: StandardKey.Undo; onTriggered: window.actions.edit("undo") }
            Action { text: qsTr("Redo"); shortcut: StandardKey.Redo; onTriggered: window.actions.edit("redo") }
            MenuSeparator {}
            Action { text: qsTr("Cut"); shortcut: StandardKey.Cut; onTriggered: window.actions.edit("cut") }
            Action { text: qsTr("Copy"); shortcut: StandardKey.Copy; onTriggered: window.actions.edit("copy") }
            Action { text: qsTr("Paste"); shortcut: StandardKey.Paste; onTriggered: window.actions.edit("paste") }
            Action { text: qsTr("Select All"); shortcut: StandardKey.SelectAll; onTriggered: window.actions.edit("selectAll") }
            // qmllint enable unqualified
        }
        Menu {
            title: qsTr("View")
            Action { text: qsTr("Toggle Full Screen"); shortcut: "F11"; onTriggered: window.actions.toggleFullScreen() }
        }
        Menu {
            title: qsTr("Window")
            Action { text: qsTr("Minimize"); shortcut: "Ctrl+M"; onTriggered: window.actions.minimize() }
            Action { text: qsTr("Maximize"); onTriggered: window.actions.toggleMaximized() }
            MenuSeparator {}
            Action { text: qsTr("Close Window"); onTriggered: window.actions.closeWindow() }
        }
        Menu {
            title: qsTr("Help")
        }
    }

    Item {
        id: screenHost
        objectName: "screenHost"
        anchors.fill: parent
    }
}
