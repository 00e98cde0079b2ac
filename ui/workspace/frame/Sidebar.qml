pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Zub.Common
import Zub.Workspace

// The sidebar's content: logo, navigation, recent notes, folders, statistics and log-out.
// Shared by the floating sidebar and the narrow layout's drawer.
Item {
    id: sidebar
    // The screen that places the frame (see Frame.screen).
    required property FrameScreen screen
    property bool showLogo: true
    signal logOut()

    readonly property Workspace workspace: screen.context.workspace
    readonly property Navigation navigation: screen.context.navigation

    Column {
        id: head
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        spacing: 2

        Item {
            visible: sidebar.showLogo
            width: head.width
            height: visible ? logo.implicitHeight + 18 : 0

            Logo {
                id: logo
                x: 10
                onActivated: sidebar.screen.goHome()
            }
        }

        Repeater {
            model: ViewRegistry.views
            delegate: NavItem {
                required property var modelData
                objectName: "nav-" + modelData.key
                width: head.width
                label: modelData.title
                iconName: modelData.icon
                current: sidebar.navigation.view === modelData.viewId
                badge: modelData.viewId === ViewId.Todos ? sidebar.workspace.todos.openCount : 0
                onActivated: sidebar.screen.navigate(modelData.viewId)
            }
        }
    }

    Rectangle {
        id: separator
        anchors.top: head.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.ink(0.06)
    }

    Flickable {
        id: lists
        anchors.top: separator.bottom
        anchors.topMargin: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: foot.top
        anchors.bottomMargin: 10
        clip: true
        contentHeight: listColumn.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: listColumn
            width: lists.width
            spacing: 2

            SectionLabel {
                x: 10
                text: "Recent"
                bottomPadding: 4
            }

            Repeater {
                model: sidebar.workspace.recentNotes
                delegate: RecentNoteItem {
                    width: listColumn.width
                    selected: noteId === sidebar.navigation.selectedNoteId
                    onActivated: sidebar.screen.openRecent(noteId)
                }
            }

            Item {
                visible: sidebar.workspace.folders.count > 0
                width: 1
                height: 12
            }
            Rectangle {
                visible: sidebar.workspace.folders.count > 0
                width: listColumn.width
                height: 1
                color: Theme.ink(0.06)
            }
            SectionLabel {
                visible: sidebar.workspace.folders.count > 0
                x: 10
                text: "Folders"
                topPadding: 12
                bottomPadding: 4
            }
            Repeater {
                model: sidebar.workspace.folders
                delegate: Item {
                    id: folderLine
                    required property string name
                    required property int noteCount
                    width: listColumn.width
                    height: 30
                    Accessible.role: Accessible.ListItem
                    Accessible.name: qsTr("%1, %n notes", "", noteCount).arg(name)

                    Image {
                        id: folderIcon
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: 15
                        height: 15
                        sourceSize.width: 30
                        sourceSize.height: 30
                        source: "icons/folder-grey.svg"
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.left: folderIcon.right
                        anchors.leftMargin: 8
                        anchors.right: count.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        objectName: "sidebarFolderName"
                        text: folderLine.name
                        elide: Text.ElideRight
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.textFolder
                    }
                    Text {
                        textFormat: Text.PlainText
                        id: count
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: folderLine.noteCount
                        font: Theme.caption
                        color: Theme.textFaint
                    }
                }
            }
        }
    }

    Column {
        id: foot
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        spacing: 10

        Rectangle {
            objectName: "statsBlock"
            visible: sidebar.workspace.statsFirstLine !== ""
            width: parent.width
            height: statsColumn.implicitHeight + 20
            radius: Theme.radiusItem
            color: Theme.accentHaze

            Column {
                id: statsColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.margins: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2

                Text {
                    textFormat: Text.PlainText
                    objectName: "statsFirstLine"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: sidebar.workspace.statsFirstLine
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.accent
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "statsSecondLine"
                    visible: text !== ""
                    width: parent.width
                    text: sidebar.workspace.statsSecondLine
                    font: Theme.caption
                    color: Theme.textMuted
                }
            }
        }

        Rectangle {
            id: logOutButton
            objectName: "logOut"
            width: parent.width
            height: 38
            radius: Theme.radiusItem
            color: logOutHover.hovered ? Theme.ink(0.03) : "transparent"
            activeFocusOnTab: true
            Keys.onReturnPressed: sidebar.logOut()
            Keys.onEnterPressed: sidebar.logOut()
            Keys.onSpacePressed: sidebar.logOut()
            Accessible.role: Accessible.Button
            Accessible.name: "Log out"
            Accessible.onPressAction: sidebar.logOut()

            Row {
                x: 6
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10

                Rectangle {
                    width: 26
                    height: 26
                    radius: 13
                    color: Theme.accentTint
                    Image {
                        anchors.centerIn: parent
                        width: 14
                        height: 14
                        sourceSize.width: 28
                        sourceSize.height: 28
                        source: "icons/logout-accent.svg"
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Log out"
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    color: Theme.textDim
                }
            }
            HoverHandler {
                id: logOutHover
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                gesturePolicy: TapHandler.WithinBounds
                onTapped: sidebar.logOut()
            }
            FocusRing {}
        }
    }
}
