import QtQuick
import Zub.Common

// A square button of the note view's header with a glyph or an icon.
Rectangle {
    id: round
    property string glyph
    property int glyphSize: 16
    property color glyphColor: Theme.textSecondary
    // A full address: the caller resolves its own icon (Qt.resolvedUrl), since a relative one
    // would be looked up beside this file.
    property url icon
    property color hoverColor: Theme.ink(0.05)
    readonly property bool hovered: roundHover.hovered
    signal clicked()
    width: 34
    height: 34
    radius: 10
    color: hovered ? hoverColor : "transparent"
    activeFocusOnTab: true
    Keys.onReturnPressed: round.clicked()
    Keys.onEnterPressed: round.clicked()
    Keys.onSpacePressed: round.clicked()
    Accessible.role: Accessible.Button
    Accessible.onPressAction: round.clicked()
    Text {
        textFormat: Text.PlainText
        visible: String(round.icon) === ""
        anchors.centerIn: parent
        text: round.glyph
        font.pixelSize: round.glyphSize
        color: round.glyphColor
    }
    Image {
        visible: String(round.icon) !== ""
        anchors.centerIn: parent
        width: 18
        height: 18
        sourceSize.width: 36
        sourceSize.height: 36
        source: round.icon
    }
    HoverHandler { id: roundHover }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: round.clicked() }
    FocusRing {}
}
