import QtQuick
import Zub.Common

Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    width: parent ? parent.width : implicitWidth
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: Theme.textSecondary
    font.family: Theme.fontFamily
    font.pixelSize: 16
    lineHeight: 1.4
}
