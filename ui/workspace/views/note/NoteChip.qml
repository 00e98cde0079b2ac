import QtQuick
import Zub.Common
import Zub.Workspace

// A small rounded label: the note view's folder, speakers and related chips.
Rectangle {
    id: chip
    property string label
    property color fill
    property color textColor
    // The widest the chip grows; a longer label ends with "…".
    property real maxWidth: 240
    implicitWidth: Math.min(chipText.implicitWidth + 16, maxWidth)
    implicitHeight: 22
    radius: 11
    color: fill
    Text {
        textFormat: Text.PlainText
        id: chipText
        anchors.centerIn: parent
        width: Math.min(implicitWidth, chip.width - 16)
        elide: Text.ElideRight
        text: chip.label
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.Medium
        color: chip.textColor
    }
}
