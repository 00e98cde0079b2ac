import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The dark submit button; dimmed and disabled while busy.
Button {
    id: button
    property bool busy: false
    property string label
    property string busyLabel

    Layout.fillWidth: true
    Layout.topMargin: 4
    implicitHeight: 44
    enabled: !busy
    opacity: busy ? 0.7 : 1.0
    hoverEnabled: true
    text: busy ? busyLabel : label

    background: Rectangle {
        radius: 12
        color: button.hovered && !button.busy ? "#333333" : "#1a1a1a"
    }
    contentItem: Text {
        text: button.text
        color: "white"
        font.pixelSize: 15
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
