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

    // A menu entry of the shortcut table (`name`: its action there), with its title and its key
    // shown on the right, as desktop menus draw them; the Basic style's own entry shows the
    // title only. A key the menu binds is the entry's action's shortcut; a key the interface
    // binds (the views') is only shown here, and the entry asks the interface to act.
    component ShortcutEntry: MenuItem {
        id: entry
        required property ShellActions actions
        required property string name
        action: Action {
            text: entry.actions.title(entry.name)
            shortcut: entry.actions.binding(entry.name)
            onTriggered: entry.actions.trigger(entry.name)
        }
        contentItem: MenuEntryContent {
            title: entry.text
            keys: entry.actions.shortcutText(entry.name)
            font: entry.font
            titleColor: entry.enabled ? entry.palette.windowText : entry.palette.mid
            keysColor: entry.palette.mid
        }
    }

    // The usual menus of a Linux desktop application: File, Edit, View, Help.
    menuBar: MenuBar {
        Menu {
            title: qsTr("File")
            ShortcutEntry { actions: window.actions; name: "closeWindow" }
            MenuSeparator {}
            ShortcutEntry { actions: window.actions; name: "quit" }
        }
        Menu {
            title: qsTr("Edit")
            // A focused text field takes these keys itself; the menu's items act on it too.
            ShortcutEntry { actions: window.actions; name: "undo" }
            ShortcutEntry { actions: window.actions; name: "redo" }
            MenuSeparator {}
            ShortcutEntry { actions: window.actions; name: "cut" }
            ShortcutEntry { actions: window.actions; name: "copy" }
            ShortcutEntry { actions: window.actions; name: "paste" }
            MenuSeparator {}
            ShortcutEntry { actions: window.actions; name: "selectAll" }
        }
        Menu {
            title: qsTr("View")
            ShortcutEntry { actions: window.actions; name: "fullScreen" }
            MenuSeparator {}
            // The main screen binds the views' keys while its views show.
            ShortcutEntry { actions: window.actions; name: "home" }
            ShortcutEntry { actions: window.actions; name: "ask" }
            ShortcutEntry { actions: window.actions; name: "todos" }
            ShortcutEntry { actions: window.actions; name: "search" }
            ShortcutEntry { actions: window.actions; name: "sessions" }
            ShortcutEntry { actions: window.actions; name: "settings" }
        }
        Menu {
            title: qsTr("Help")
            MenuItem {
                text: qsTr("About zub")
                onTriggered: window.actions.about()
            }
        }
    }

    Item {
        id: screenHost
        objectName: "screenHost"
        anchors.fill: parent
    }
}
