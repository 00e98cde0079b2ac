import QtQuick
import Zub.Common

// A dark pill that lifts a little, with a soft shadow, under the pointer.
Item {
    id: button
    property string text
    // The step's main action: it takes the keyboard focus whenever it shows, so Return
    // (or Space) carries the user on.
    property bool takesFocus: false
    signal clicked()

    implicitWidth: label.implicitWidth + 48
    implicitHeight: 44
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    activeFocusOnTab: true
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()
    onVisibleChanged: if (visible && takesFocus) forceActiveFocus()
    Component.onCompleted: if (visible && takesFocus) forceActiveFocus()

    Rectangle {
        id: shadow
        anchors.fill: pill
        anchors.topMargin: 4
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.12)
        opacity: hover.containsMouse ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: Theme.ms(150) } }
    }
    Rectangle {
        id: pill
        width: parent.width
        height: parent.height
        y: hover.containsMouse ? -1 : 0
        radius: height / 2
        color: Theme.buttonDark
        Behavior on y { NumberAnimation { duration: Theme.ms(150) } }

        Text {
            id: label
            anchors.centerIn: parent
            text: button.text
            color: Theme.textOnDark
            font.family: Theme.fontFamily
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }
    // The focus ring, outside the dark pill where it stands out against the light ground.
    Rectangle {
        anchors.fill: pill
        anchors.margins: -3
        radius: height / 2
        color: "transparent"
        border.width: 2
        border.color: Theme.focusRing
        visible: button.activeFocus
    }
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
