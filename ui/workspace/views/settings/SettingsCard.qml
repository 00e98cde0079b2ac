import QtQuick
import Zub.Common

// One card of the Settings view: a small upper-case caption over its content.
Rectangle {
    id: card
    required property string caption
    default property alias content: body.data
    property real padding: 20

    implicitHeight: captionText.height + body.childrenRect.height + 2 * padding + 12
    radius: Theme.radiusCard
    color: Qt.rgba(1, 1, 1, 0.7)
    border.width: 1
    border.color: Theme.hairline

    SectionLabel {
        id: captionText
        x: card.padding
        y: card.padding
        text: card.caption
        Accessible.role: Accessible.Heading
        Accessible.name: card.caption
    }
    Item {
        id: body
        x: card.padding
        y: captionText.y + captionText.height + 12
        width: card.width - 2 * card.padding
        height: childrenRect.height
    }
}
