import QtQuick
import Zub.Common
import Zub.Workspace

// The Settings view: account, recording key, this computer's microphone and start at
// login, modes, dictionary and the folders' switches, each card a file of its own. It
// scrolls as a whole.
Flickable {
    id: view
    required property ViewContext context
    readonly property Workspace workspace: context.workspace
    // The recording key, its capture and why it may not work system-wide.
    readonly property CaptureState capture: context.capture
    readonly property bool narrow: context.narrowLayout

    objectName: "settingsView"
    readonly property alias controller: settings
    readonly property alias local: local
    contentWidth: width
    contentHeight: cards.height + 8
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    SettingsController {
        id: settings
        context: view.context
    }
    LocalSettingsController {
        id: local
        context: view.context
    }

    // A press on nothing that takes it (a card's ground, a caption) leaves the field being
    // typed in, which commits a folder's new name.
    MouseArea {
        objectName: "settingsGround"
        width: view.contentWidth
        height: view.contentHeight
        onPressed: mouse => {
            view.forceActiveFocus()
            mouse.accepted = false
        }
    }

    Column {
        id: cards
        width: view.width
        spacing: 12

        Column {
            spacing: 3
            bottomPadding: 4
            width: parent.width
            Text {
                objectName: "settingsHeading"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                textFormat: Text.PlainText
                text: "Settings"
                font: Theme.heading
                color: Theme.textPrimary
            }
            SettingsBodyText {
                objectName: "settingsLine"
                width: parent.width
                text: "Manage your account and preferences"
            }
        }

        AccountCard {
            width: cards.width
            context: view.context
        }
        RecordingKeyCard {
            visible: !view.narrow
            width: cards.width
            capture: view.capture
        }
        ComputerCard {
            width: cards.width
            local: view.local
        }
        ModesCard {
            width: cards.width
            workspace: view.workspace
            settings: view.controller
        }
        DictionaryCard {
            width: cards.width
            workspace: view.workspace
            settings: view.controller
            focusAfterEscape: view
        }
        WorkspacesCard {
            width: cards.width
            workspace: view.workspace
            settings: view.controller
        }
    }
}
