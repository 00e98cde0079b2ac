import QtQuick
import Zub.Common

// "Recording m:ss" in an accent pill with a pulsing dot.
Rectangle {
    id: badge
    property string timerText

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 32
    radius: height / 2
    color: Theme.accentTint
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        PulsingDot { anchors.verticalCenter: parent.verticalCenter }
        Text {
            objectName: "recordingBadgeText"
            anchors.verticalCenter: parent.verticalCenter
            text: "Recording " + badge.timerText
            color: Theme.accent
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
}
