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

    // A menu entry with its shortcut shown on the right, as desktop menus draw them; the
    // Basic style's own entry shows the title only.
    component ShortcutEntry: MenuItem {
        id: entry
        required property ShellActions actions
        contentItem: MenuEntryContent {
            title: entry.text
            keys: entry.action ? entry.actions.shortcutText(entry.action.shortcut) : ""
            font: entry.font
            titleColor: entry.enabled ? entry.palette.windowText : entry.palette.mid
            keysColor: entry.palette.mid
        }
    }

    // The usual menus of a Linux desktop application: File, Edit, View, Help.
    menuBar: MenuBar {
        Menu {
            title: qsTr("File")
            ShortcutEntry { actions: window.actions; action: Action { text: qsTr("Close Window"); shortcut: "Ctrl+W"; onTriggered: window.actions.closeWindow() } }
            MenuSeparator {}
            ShortcutEntry { actions: window.actions; action: Action { text: qsTr("Quit"); shortcut: "Ctrl+Q"; onTriggered: window.actions.quit() } }
        }
        Menu {
            title: qsTr("Edit")
            // The qmllint of Qt 6.4 does not find QtQuick's StandardKey (an enumeration of a
            // value type), which the engine resolves: the platform's own key for each action.
            // A focused text field takes these keys itself; the menu's items act on it too.
            // qmllint disable unqualified
            ShortcutEntry { actions: window.actions; action: Action { text: qsTr("Undo"); shortcut: StandardKey.Undo; onTriggered: window.actions.edit("undo") } }
            ShortcutEntry { actions: window.actions; action: Action { text: qsTr("Redo"); shortcut: StandardKey.Redo; onTriggered: window.actions.edit("redo") } }
            MenuSeparator {}
            ShortcutEntry { actions: window.actions; action: Action { text: qsTr("Cut"); shortcut: StandardKey.Cut; onTriggered: window.actions.edit("cut") } }
            ShortcutEntry { actions: window.actions; action: Action { text: qsTr("Copy"); shortcut: StandardKey.Copy; onTriggered: window.actions.edit("copy") } }
            ShortcutEntry { actions: window.actions; action: Action { text: qsTr("Paste"); shortcut: StandardKey.Paste; onTriggered: window.actions.edit("paste") } }
            MenuSeparator {}
            ShortcutEntry { actions: window.actions; action: Action { text: qsTr("Select All"); shortcut: StandardKey.SelectAll; onTriggered: window.actions.edit("selectAll") } }
            // qmllint enable unqualified
        }
        Menu {
            title: qsTr("View")
            ShortcutEntry { actions: window.actions; action: Action { text: qsTr("Toggle Full Screen"); shortcut: "F11"; onTriggered: window.actions.toggleFullScreen() } }
        }
        Menu {
            title: qsTr("Help")
            ShortcutEntry { actions: window.actions; action: Action { text: qsTr("About zub"); onTriggered: window.actions.about() } }
        }
    }

    Item {
        id: screenHost
        objectName: "screenHost"
        anchors.fill: parent
    }
}
