import QtQuick
import QtQuick.Controls.Basic
import Zub.Common

// A one-line field of the custom-mode form.
TextField {
    // Named by what it asks for, which stays said once the placeholder is typed over.
    Accessible.name: placeholderText
    font.family: Theme.fontFamily
    font.pixelSize: 14
    color: Theme.textBody
    placeholderTextColor: Theme.textFaint
    leftPadding: 12
    rightPadding: 12
    background: Rectangle {
        implicitHeight: 40
        radius: Theme.radiusItem
        color: "white"
        border.width: 1
        border.color: parent.activeFocus ? Theme.accent : Theme.fieldBorder
    }
}
