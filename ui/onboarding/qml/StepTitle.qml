import QtQuick
import Zub.Common

Text {
    Accessible.role: Accessible.Heading
    Accessible.name: text
    width: parent ? parent.width : implicitWidth
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: Theme.textPrimary
    font.family: Theme.fontFamily
    font.pixelSize: 26
    font.weight: Font.Bold
}
