pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic as Controls
import Zub.Common
import Zub.Workspace

// What holds for this computer only: the microphone and starting at login.
SettingsCard {
    id: card
    required property LocalSettingsController local
    objectName: "computerCard"
    caption: "This computer"
    Column {
        width: parent.width
        spacing: 14
        Item {
            width: parent.width
            height: 32
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "Microphone"
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.textBody
            }
            Controls.ComboBox {
                id: micChoice
                objectName: "microphoneChoice"
                anchors.right: parent.right
                width: Math.min(300, parent.width * 0.6)
                height: 32
                font.family: Theme.fontFamily
                font.pixelSize: 13
                model: card.local.microphones
                textRole: "name"
                // Kept in step with the list as inputs come and go, also after a pick.
                Binding on currentIndex { value: card.local.microphoneIndex }
                onActivated: index => card.local.chooseMicrophone(index)
                // The system's names for its inputs are drawn as they are.
                delegate: Controls.ItemDelegate {
                    id: micRow
                    required property var modelData
                    required property int index
                    width: micChoice.width
                    highlighted: micChoice.highlightedIndex === index
                    contentItem: Text {
                        textFormat: Text.PlainText
                        text: micRow.modelData.name
                        font: micChoice.font
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                Accessible.name: "Microphone"
            }
        }
        Item {
            width: parent.width
            height: 20
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "Start at login"
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.textBody
            }
            FolderSwitch {
                objectName: "startAtLogin"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                label: ""
                implicitWidth: 28
                on: card.local.startAtLogin
                Accessible.name: "Start at login"
                onToggled: card.local.startAtLogin = !card.local.startAtLogin
            }
        }
    }
}
