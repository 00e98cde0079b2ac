import QtQuick
import Zub.Common

// A compact text button of the mode editor.
Rectangle {
    id: button
    activeFocusOnTab: true
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()
    Accessible.onPressAction: button.clicked()
    Accessible.role: Accessible.Button
    Accessible.name: label
    property string label
    property color fill
    property color textColor
    signal clicked()
    implicitWidth: buttonText.implicitWidth + 24
    height: 30
    radius: 8
    color: fill
    Text {
        textFormat: Text.PlainText
        id: buttonText
        anchors.centerIn: parent
        text: button.label
        font.family: Theme.fontFamily
        font.pixelSize: 12
        font.weight: Font.Medium
        color: button.textColor
    }
    MouseArea { anchors.fill: parent; onClicked: button.clicked() }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
    FocusRing {}
}
