import QtQuick
import Zub.Common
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
            color: Theme.fieldShadow
            visible: input.activeFocus
        }

        TextField {
            id: input
            anchors.fill: parent
            leftPadding: 14
            rightPadding: 14
            font.pixelSize: 15
            color: Theme.textPrimary
            placeholderTextColor: Theme.textPlaceholder
            selectByMouse: true
            onAccepted: root.accepted()
            // Named by what it asks for, which stays said once the placeholder is typed over.
            Accessible.name: root.placeholderText
            // Qt 6.4 drops the name of a password field on the accessibility bus; the
            // description still says what it asks for.
            Accessible.description: root.message !== "" ? root.message : root.hint !== "" ? root.hint : root.placeholderText
            background: Rectangle {
                radius: 12
                color: Theme.surface
                border.width: 1
                border.color: root.message !== "" ? Theme.danger : (input.activeFocus ? Theme.textPrimary : Theme.fieldBorder)
            }
        }
    }

    Text {
        textFormat: Text.PlainText
        objectName: root.messageObjectName
        Layout.fillWidth: true
        visible: text !== ""
        text: root.message !== "" ? root.message : root.hint
        color: root.message !== "" ? Theme.danger : Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
