import QtQuick
import Zub.Common
import Zub.Workspace

// A mode as a pill button (icon and name), for the mode chooser and the "Re-run as" row.
Rectangle {
    id: modeButton
    activeFocusOnTab: true
    Keys.onReturnPressed: modeButton.clicked()
    Keys.onEnterPressed: modeButton.clicked()
    Keys.onSpacePressed: modeButton.clicked()
    Accessible.onPressAction: modeButton.clicked()
    Accessible.role: Accessible.Button
    Accessible.name: name
    required property string name
    required property string icon
    // The widest the pill grows; a longer name ends with "…".
    property real maxWidth: 220
    signal clicked()
    implicitWidth: Math.min(modeRow.implicitWidth, maxWidth - 24) + 24
    implicitHeight: 34
    radius: Theme.radiusPill
    color: modeHover.hovered ? Theme.surface : Theme.glass(0.6)
    border.width: 1
    border.color: Theme.ink(0.07)
    Row {
        id: modeRow
        anchors.centerIn: parent
        spacing: 6
        Text { id: modeIcon; textFormat: Text.PlainText; text: modeButton.icon; font.pixelSize: 13 }
        Text {
            width: Math.min(implicitWidth, modeButton.maxWidth - 24 - modeIcon.width - modeRow.spacing)
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: modeButton.name
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.textBody
        }
    }
    HoverHandler { id: modeHover }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: modeButton.clicked() }
    FocusRing { radius: Theme.radiusPill }
}
