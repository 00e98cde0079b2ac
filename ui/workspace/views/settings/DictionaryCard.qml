pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import Zub.Workspace

// The dictionary: the form that adds a word with what it is misheard as, and its words as
// chips that can be removed.
SettingsCard {
    id: card
    required property Workspace workspace
    required property SettingsController settings
    // Takes the keyboard when Escape leaves a field of the form.
    required property Item focusAfterEscape
    objectName: "dictionaryCard"
    caption: "Dictionary"
    Column {
        width: parent.width
        spacing: 12
        SettingsBodyText {
            width: parent.width
            text: "Words the transcriber keeps getting wrong. We'll auto-correct them — e.g. “Kubernetes” misheard as “cooper netties”."
        }
        Item {
            width: parent.width
            height: 34
            FieldBox {
                id: wordBox
                width: 130
                height: 34
                LimitCaption {
                    anchors.top: parent.bottom
                    anchors.topMargin: 3
                    limit: TextLimits.dictionaryWord
                    length: correctWordInput.length
                }
                TextInput {
                    id: correctWordInput
                    objectName: "correctWordField"
                    activeFocusOnTab: true
                    // The words it is misheard as come next, whatever the layout.
                    KeyNavigation.tab: misheardInput
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Correct word"
                    anchors.fill: parent
                    anchors.margins: 9
                    text: card.settings.correctWord
                    onTextEdited: card.settings.correctWord = text
                    maximumLength: TextLimits.dictionaryWord
                    Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Escape }
                    Keys.onEscapePressed: {
                        card.settings.correctWord = ""
                        card.focusAfterEscape.forceActiveFocus()
                    }
                    cursorVisible: activeFocus && card.visible
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    color: Theme.textPrimary
                    clip: true
                    Text { textFormat: Text.PlainText; visible: !parent.text; text: "Correct word"; font: parent.font; color: Theme.textFaint }
                }
            }
            FieldBox {
                anchors.left: wordBox.right
                anchors.leftMargin: 8
                anchors.right: addButton.left
                anchors.rightMargin: 8
                height: 34
                TextInput {
                    id: misheardInput
                    objectName: "misheardField"
                    activeFocusOnTab: true
                    KeyNavigation.backtab: correctWordInput
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Misheard as (comma-separated)"
                    anchors.fill: parent
                    anchors.margins: 9
                    text: card.settings.misheard
                    onTextEdited: card.settings.misheard = text
                    Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Escape }
                    Keys.onEscapePressed: {
                        card.settings.misheard = ""
                        card.focusAfterEscape.forceActiveFocus()
                    }
                    onAccepted: card.settings.addDictionaryEntry()
                    cursorVisible: activeFocus && card.visible
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    color: Theme.textPrimary
                    clip: true
                    Text { textFormat: Text.PlainText; visible: !parent.text; text: "Misheard as (comma-separated)"; font: parent.font; color: Theme.textFaint }
                }
            }
            SmallButton {
                id: addButton
                objectName: "addWordButton"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 34
                label: "Add"
                fill: Theme.textPrimary
                textColor: "white"
                enabled: card.settings.canAddWord
                opacity: enabled ? 1 : 0.35
                Accessible.role: Accessible.Button
                Accessible.name: label
                onClicked: card.settings.addDictionaryEntry()
            }
        }
        Flow {
            objectName: "dictionaryChips"
            width: parent.width
            spacing: 6
            visible: card.workspace.dictionary.count > 0
            Repeater {
                model: card.workspace.dictionary
                delegate: Rectangle {
                    id: chip
                    required property string entryId
                    required property string target
                    required property var replacements
                    Accessible.role: Accessible.ListItem
                    Accessible.name: chip.target + " " + card.settings.replacementsText(chip.replacements)
                    height: 28
                    width: chipRow.width + 20
                    radius: Theme.radiusPill
                    color: Qt.rgba(0, 0, 0, 0.04)
                    Row {
                        id: chipRow
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.target
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            font.weight: Font.Bold
                            color: Theme.textPrimary
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: text !== ""
                            text: card.settings.replacementsText(chip.replacements)
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: Theme.textSecondary
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: "×"
                            font.pixelSize: 14
                            color: removeHover.hovered ? Theme.accent : Theme.textFaint
                            Accessible.role: Accessible.Button
                            Accessible.name: "Remove " + chip.target
                            Accessible.onPressAction: card.settings.deleteDictionaryEntry(chip.entryId)
                            activeFocusOnTab: true
                            Keys.onReturnPressed: card.settings.deleteDictionaryEntry(chip.entryId)
                            Keys.onEnterPressed: card.settings.deleteDictionaryEntry(chip.entryId)
                            Keys.onSpacePressed: card.settings.deleteDictionaryEntry(chip.entryId)
                            HoverHandler { id: removeHover; cursorShape: Qt.PointingHandCursor }
                            TapHandler { onTapped: card.settings.deleteDictionaryEntry(chip.entryId) }
                            FocusRing { radius: 6 }
                        }
                    }
                }
            }
        }
    }
}
