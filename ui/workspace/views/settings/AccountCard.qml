import QtQuick
import Zub.Common
import Zub.Workspace

// The account: who is signed in, and "Log out".
SettingsCard {
    id: card
    required property ViewContext context
    objectName: "accountCard"
    caption: "Account"
    Item {
        width: parent.width
        height: 36
        Rectangle {
            id: avatar
            width: 36
            height: 36
            radius: 18
            color: Qt.rgba(0, 0, 0, 0.05)
            Image {
                anchors.centerIn: parent
                width: 20
                height: 20
                sourceSize.width: 40
                sourceSize.height: 40
                source: "icons/person-grey.svg"
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.left: avatar.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "Signed in"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font.family: Theme.fontFamily
            font.pixelSize: 14
            font.weight: Font.Medium
            color: Theme.textPrimary
        }
        SmallButton {
            objectName: "logOutButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            label: "Log out"
            fill: Qt.rgba(0, 0, 0, 0.05)
            textColor: Theme.textBody
            Accessible.role: Accessible.Button
            Accessible.name: label
            onClicked: card.context.requestLogOut()
        }
    }
}
