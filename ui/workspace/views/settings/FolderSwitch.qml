import QtQuick
import Zub.Common

// A small pill switch with its label: accent with the knob at the right when on, grey with
// the knob at the left when off. The knob slides only while the value changes.
Item {
    id: root
    activeFocusOnTab: true
    Keys.onReturnPressed: root.toggled()
    Keys.onEnterPressed: root.toggled()
    Keys.onSpacePressed: root.toggled()
    Accessible.onPressAction: root.toggled()
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: on
    required property string label
    required property bool on
    signal toggled()

    implicitWidth: pill.width + 8 + labelText.implicitWidth
    implicitHeight: 17

    Rectangle {
        id: pill
        width: 28
        height: 17
        radius: height / 2
        color: root.on ? Theme.accent : Theme.controlEdge
        Behavior on color { ColorAnimation { duration: Theme.ms(200) } }
        Rectangle {
            width: 13
            height: 13
            radius: 6.5
            y: 2
            x: root.on ? pill.width - width - 2 : 2
            color: Theme.surface
            Behavior on x { NumberAnimation { duration: Theme.ms(200); easing.type: Easing.Bezier; easing.bezierCurve: Theme.standardCurve } }
        }
    }
    Text {
        id: labelText
        textFormat: Text.PlainText
        anchors.left: pill.right
        anchors.leftMargin: 8
        anchors.verticalCenter: pill.verticalCenter
        text: root.label
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Theme.textSecondary
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.toggled()
    }
    FocusRing { radius: 6 }
}
