import QtQuick
import Zub.Common

// Plain grey text that acts as a button.
Item {
    id: button
    property string text
    signal clicked()

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 44
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: button.clicked()
    activeFocusOnTab: true
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: hover.containsMouse || button.activeFocus ? Theme.textBody : Theme.textSecondary
        font.underline: button.activeFocus
        font.family: Theme.fontFamily
        font.pixelSize: 14
    }
    MouseArea {
        id: hover
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
