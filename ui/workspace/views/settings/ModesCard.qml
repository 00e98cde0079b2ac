pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import Zub.Workspace

// The account's modes, the active one marked as the default.
SettingsCard {
    id: card
    required property Workspace workspace
    required property SettingsController settings
    objectName: "modesCard"
    caption: "Modes"
    Column {
        width: parent.width
        spacing: 10
        Repeater {
            model: card.workspace.modes
            delegate: Item {
                id: modeRow
                required property string modeId
                required property string name
                required property string icon
                Accessible.role: Accessible.ListItem
                Accessible.name: name + " " + card.settings.defaultText(modeId === card.workspace.activeModeId)
                width: parent.width
                height: 22
                Text {
                    id: modeIcon
                    anchors.verticalCenter: parent.verticalCenter
                    text: modeRow.icon
                    font.pixelSize: 15
                    textFormat: Text.PlainText
                }
                Text {
                    anchors.left: modeIcon.right
                    anchors.leftMargin: 10
                    anchors.right: modeDefault.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: modeRow.name
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    color: Theme.textPrimary
                }
                Text {
                    textFormat: Text.PlainText
                    id: modeDefault
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.settings.defaultText(modeRow.modeId === card.workspace.activeModeId)
                    font.family: Theme.fontFamily
                    font.pixelSize: 12
                    color: Theme.textFaint
                }
            }
        }
    }
}
