import QtQuick
import Zub.Common

// The round send button with an upward arrow: accent while a question can go out, grey and
// inert otherwise.
Rectangle {
    id: button
    Keys.onReturnPressed: if (button.active) button.clicked()
    Keys.onEnterPressed: if (button.active) button.clicked()
    Keys.onSpacePressed: if (button.active) button.clicked()
    Accessible.onPressAction: if (button.active) button.clicked()
    Accessible.role: Accessible.Button
    Accessible.name: "Send"
    activeFocusOnTab: active
    Accessible.description: active ? "" : qsTr("Type a question first")
    property bool active: false
    signal clicked()

    implicitWidth: 36
    implicitHeight: implicitWidth
    radius: width / 2
    color: active ? Theme.accent : Theme.ink(0.14)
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
    FocusRing { radius: width / 2 + 3 }
}
