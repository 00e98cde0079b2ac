import QtQuick
import Zub.Common
import Zub.Workspace

// One navigation entry of the sidebar: outline icon, label, optional count badge.
Rectangle {
    id: item
    required property string label
    required property string iconName
    property bool current: false
    property int badge: 0
    signal activated()

    implicitHeight: 36
    radius: Theme.radiusItem
    color: current ? Theme.ink(0.05) : hover.hovered ? Theme.ink(0.025) : "transparent"
    activeFocusOnTab: true
    Keys.onReturnPressed: item.activated()
    Keys.onEnterPressed: item.activated()
    Keys.onSpacePressed: item.activated()
    Accessible.role: Accessible.PageTab
    Accessible.name: label
    Accessible.description: badge > 0 ? qsTr("%n open", "", badge) : ""
    Accessible.selectable: true
    Accessible.selected: current
    Accessible.onPressAction: item.activated()

    Row {
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        Image {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            sourceSize.width: 36
            sourceSize.height: 36
            source: "icons/" + item.iconName + (item.current ? "-dark" : "-grey") + ".svg"
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: item.label
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: item.current ? Font.DemiBold : Font.Normal
            color: item.current ? Theme.textPrimary : Theme.textDim
        }
    }

    Rectangle {
        objectName: "badge"
        visible: item.badge > 0
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        height: 18
        width: Math.max(18, badgeText.implicitWidth + 10)
        radius: Theme.radiusPill
        color: Theme.accentTint

        Text {
            textFormat: Text.PlainText
            id: badgeText
            anchors.centerIn: parent
            text: item.badge
            Accessible.ignored: true
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: Theme.accent
        }
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        gesturePolicy: TapHandler.WithinBounds
        onTapped: item.activated()
    }
    FocusRing {}
}
