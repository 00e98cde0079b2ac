import QtQuick
import Zub.Common

// A pulsing accent dot and what the assistant is doing. The dot pulses only while shown.
Row {
    id: line
    property string text
    spacing: 10

    Rectangle {
        id: dot
        anchors.verticalCenter: parent.verticalCenter
        width: 8
        height: 8
        radius: 4
        color: Theme.accent
    }
    Pulse { target: dot }
    Text {
        objectName: "waitingText"
        anchors.verticalCenter: parent.verticalCenter
        text: line.text
        textFormat: Text.PlainText
        font.family: Theme.fontFamily
        font.pixelSize: 14
        color: Theme.textSecondary
    }
}
