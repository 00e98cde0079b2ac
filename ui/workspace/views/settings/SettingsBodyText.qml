import QtQuick
import Zub.Common

// Running text of the Settings view and its cards.
Text {
    font.family: Theme.fontFamily
    font.pixelSize: 13
    color: Theme.textSecondary
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
