import QtQuick
import Zub.Common

// A card holding one block of text, optionally tinted and with a pulsing dot (while waiting).
Rectangle {
    id: card
    property string text
    property bool waiting: false
    property bool tinted: false
    property alias textItem: body

    width: parent ? parent.width : 400
    implicitHeight: content.implicitHeight + 36
    radius: Theme.radiusCard
    color: tinted ? Theme.accentTint : "white"
    border.width: 1
    border.color: tinted ? Theme.accentAt(0.18) : Qt.rgba(0, 0, 0, 0.06)

    Row {
        id: content
        x: 20
        y: 18
        width: card.width - 40
        spacing: 10
        PulsingDot {
            visible: card.waiting
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: body
            width: content.width - (card.waiting ? 18 : 0)
            text: card.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: card.waiting ? Theme.textSecondary : Theme.textBody
            font.family: Theme.fontFamily
            font.pixelSize: 16
            lineHeight: 1.45
        }
    }
}
