import QtQuick
import Zub.Common

// A key of the keyboard drawn as a small raised cap around its glyph.
Rectangle {
    id: cap
    property string glyph

    implicitWidth: Math.max(22, label.implicitWidth + 12)
    implicitHeight: 22
    radius: 5
    color: Theme.surface
    border.width: 1
    border.color: Theme.ink(0.12)

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        height: 2
        radius: 1
        color: Theme.ink(0.06)
    }
    Text {
        textFormat: Text.PlainText
        id: label
        anchors.centerIn: parent
        text: cap.glyph
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Theme.textBody
    }
}
