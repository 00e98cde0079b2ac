import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A text field with the screens' look and an optional message line below it.
ColumnLayout {
    id: root
    spacing: 6

    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias echoMode: input.echoMode
    property alias inputMethodHints: input.inputMethodHints
    property alias input: input
    // Red message below the field; also turns the border red.
    property string message
    // Grey hint shown while there is no message.
    property string hint
    property string messageObjectName

    signal accepted()

    Layout.fillWidth: true

    Item {
        Layout.fillWidth: true
        implicitHeight: 44

        // The focus halo.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -2
            radius: 14
            color: Qt.rgba(26 / 255, 26 / 255, 26 / 255, 0.08)
            visible: input.activeFocus
        }

        TextField {
            id: input
            anchors.fill: parent
            leftPadding: 14
            rightPadding: 14
            font.pixelSize: 15
            color: "#1a1a1a"
            placeholderTextColor: "#9a9a9a"
            selectByMouse: true
            onAccepted: root.accepted()
            background: Rectangle {
                radius: 12
                color: "white"
                border.width: 1
                border.color: root.message !== "" ? "#DC2626" : (input.activeFocus ? "#1a1a1a" : "#E4E5E4")
            }
        }
    }

    Text {
        objectName: root.messageObjectName
        Layout.fillWidth: true
        visible: text !== ""
        text: root.message !== "" ? root.message : root.hint
        color: root.message !== "" ? "#DC2626" : "#999999"
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
