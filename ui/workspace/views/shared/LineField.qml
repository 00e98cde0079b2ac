import QtQuick
import Zub.Common

// A one-line text field on a white ground whose outline turns faintly accent-coloured while
// it has the focus, with a grey placeholder and an optional icon at its left.
Rectangle {
    id: field
    property alias text: input.text
    property alias input: input
    property string placeholder
    property string icon
    property int fontSize: 14

    // The user changed the text (not a binding).
    signal edited(string text)
    signal accepted()
    signal escaped()

    implicitHeight: 42
    radius: Theme.radiusItem
    color: Theme.surface
    border.width: 1
    border.color: input.activeFocus ? Theme.accentAt(0.35)
                                    : Theme.ink(0.08)

    Image {
        id: glyph
        visible: field.icon !== ""
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        sourceSize: Qt.size(32, 32)
        source: field.icon
    }

    TextInput {
        id: input
        anchors.left: glyph.visible ? glyph.right : parent.left
        anchors.leftMargin: glyph.visible ? 8 : 14
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        font.family: Theme.fontFamily
        font.pixelSize: field.fontSize
        color: Theme.textPrimary
        selectByMouse: true
        clip: true
        onTextEdited: field.edited(text)
        onAccepted: field.accepted()
        Keys.onEscapePressed: event => {
            field.escaped()
            event.accepted = true
        }

        Text {
            textFormat: Text.PlainText
            visible: !input.text
            text: field.placeholder
            font: input.font
            color: Theme.textFaint
        }
    }

    TapHandler {
        onTapped: input.forceActiveFocus()
    }
}
