import QtQuick
import Zub.Common

// The round send button with an upward arrow: accent while a question can go out, grey and
// inert otherwise.
Rectangle {
    id: button
    property bool active: false
    signal clicked()

    implicitWidth: 36
    implicitHeight: implicitWidth
    radius: width / 2
    color: active ? Theme.accent : Theme.ink(0.14)
    Accessible.role: Accessible.Button
    Accessible.name: "Send"
    Behavior on color { ColorAnimation { duration: Theme.ms(150) } }

    Image {
        anchors.centerIn: parent
        width: Math.round(button.width * 0.45)
        height: width
        sourceSize.width: 2 * width
        sourceSize.height: 2 * height
        source: "icons/send-arrow.svg"
    }
    MouseArea {
        anchors.fill: parent
        enabled: button.active
        cursorShape: button.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.clicked()
    }
}
