import QtQuick
import Zub.Common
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
    // Enter presses it as Space does.
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    // A screen reader's press: Qt 6.4 does not click a Button for it.
    Accessible.onPressAction: button.clicked()

    background: Rectangle {
        radius: 12
        color: button.hovered && !button.busy ? Theme.buttonDarkHover : Theme.buttonDark
        border.width: button.visualFocus ? 2 : 0
        border.color: Theme.focusRing
    }
    contentItem: Text {
        textFormat: Text.PlainText
        text: button.text
        color: Theme.textOnDark
        font.pixelSize: 15
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}
