import QtQuick
import Zub.Common

// The narrow layout's record button: a red circle with a microphone, or a white square
// while recording.
Rectangle {
    id: button
    property bool recording: false
    signal clicked()

    width: 64
    height: 64
    radius: 32
    color: Theme.accent
    Accessible.role: Accessible.Button
    Accessible.name: recording ? "Stop recording" : "Start recording"
    Accessible.onPressAction: button.clicked()

    MicGlyph {
        anchors.centerIn: parent
        visible: !button.recording
        scale: 1.3
    }
    Rectangle {
        anchors.centerIn: parent
        visible: button.recording
        width: 20
        height: 20
        radius: 4
        color: "white"
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
