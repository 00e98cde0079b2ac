import QtQuick
import Zub.Common
import Zub.Workspace

// A pill of the Sessions view's chip row: "All", a folder, or the dashed "+ Folder".
Rectangle {
    id: chip
    activeFocusOnTab: true
    ArrowKeys.group: "folderChips"
    ArrowKeys.orientation: Qt.Horizontal
    Keys.onReturnPressed: chip.activated()
    Keys.onEnterPressed: chip.activated()
    Keys.onSpacePressed: chip.activated()
    Accessible.onPressAction: chip.activated()
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: !dashed
    Accessible.checked: marked
    property string label
    property bool marked: false
    property bool dashed: false
    // The widest the chip grows; a longer label ends with "…".
    property real maxWidth: 240
    signal activated()

    implicitWidth: Math.min(caption.implicitWidth + 26, maxWidth)
    implicitHeight: 30
    radius: Theme.radiusPill
    color: marked ? Theme.accentTint : hover.hovered ? Theme.glass(0.9) : Theme.glass(0.55)
    border.width: dashed ? 0 : 1
    border.color: marked ? Theme.accentAt(0.25) : Theme.hairline

    // A dashed pill outline, painted once per size.
    Canvas {
        visible: chip.dashed
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d");
            ctx.reset();
            ctx.strokeStyle = Theme.ink(0.25);
            ctx.lineWidth = 1;
            ctx.setLineDash([3, 3]);
            const r = (height - 1) / 2;
            ctx.beginPath();
            ctx.roundedRect(0.5, 0.5, width - 1, height - 1, r, r);
            ctx.stroke();
        }
    }

    Text {
        id: caption
        objectName: "chipLabel"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, chip.width - 26)
        text: chip.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: Theme.fontFamily
        font.pixelSize: 13
        font.weight: chip.marked ? Font.DemiBold : Font.Normal
        color: chip.marked ? Theme.accent : Theme.textSecondary
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        onTapped: {
            // Like any click outside it, a chip takes the focus from the new folder field.
            chip.forceActiveFocus()
            chip.activated()
        }
    }
    FocusRing { radius: Theme.radiusPill }
}
