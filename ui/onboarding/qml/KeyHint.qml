import QtQuick
import Zub.Common

Text {
    width: parent ? parent.width : implicitWidth
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: Theme.textFaint
    font.family: Theme.fontFamily
    font.pixelSize: 14
}
