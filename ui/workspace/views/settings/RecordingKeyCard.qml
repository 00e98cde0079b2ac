import QtQuick
import Zub.Common
import Zub.Workspace

// The recording key: its gestures, the key (a click captures a new one), and why it may work
// only inside the window, with the way around it (on GNOME, a GNOME shortcut zub adds).
SettingsCard {
    id: card
    required property CaptureState capture
    readonly property GnomeShortcutController gnome: GnomeShortcutController {
        hotkey: card.capture.hotkey
    }
    // The shell could not register the key system-wide.
    readonly property bool refusedSystemWide: card.capture.hotkeyRefusal !== ""
    objectName: "recordingKeyCard"
    caption: "Recording key"
    Column {
        width: parent.width
        spacing: 12
        SettingsBodyText {
            width: parent.width
            text: "Hold to push-to-talk · double-tap to start recording · tap once to stop"
        }
        Row {
            spacing: 12
            Rectangle {
                id: keyButton
                objectName: "hotkeyButton"
                readonly property bool capturing: card.capture.hotkeyCapture
                width: Math.max(64, keyText.implicitWidth + 28)
                height: 36
                radius: Theme.radiusItem
                color: "white"
                border.width: capturing ? 2 : 1
                border.color: capturing ? Theme.accent : Qt.rgba(0, 0, 0, 0.1)
                Accessible.role: Accessible.Button
                Accessible.name: capturing ? keyText.text : "Recording key " + keyText.text
                Accessible.description: refusal.visible ? refusal.text : ""
                Accessible.onPressAction: card.capture.captureHotkey()
                // While capturing, the next key is the new recording key, not an activation.
                activeFocusOnTab: true
                Keys.onReturnPressed: if (!capturing) card.capture.captureHotkey()
                Keys.onEnterPressed: if (!capturing) card.capture.captureHotkey()
                Keys.onSpacePressed: if (!capturing) card.capture.captureHotkey()
                Text {
                    textFormat: Text.PlainText
                    id: keyText
                    objectName: "hotkeyName"
                    anchors.centerIn: parent
                    text: keyButton.capturing ? "Press any key..." : card.capture.hotkeyGlyph
                    font.family: Theme.fontFamily
                    font.pixelSize: keyButton.capturing ? 13 : 15
                    font.weight: Font.DemiBold
                    color: keyButton.capturing ? Theme.accent : Theme.textPrimary
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: card.capture.captureHotkey()
                }
                FocusRing {}
            }
            SettingsBodyText {
                objectName: "hotkeyHint"
                anchors.verticalCenter: keyButton.verticalCenter
                visible: text !== ""
                wrapMode: Text.NoWrap
                font.pixelSize: 12
                color: Theme.textFaint
                text: keyButton.capturing ? "Esc to cancel · modifiers and function keys work best"
                      : (card.refusedSystemWide ? "Click to choose another key" : "")
            }
        }
        // While a new key is awaited, why the key just pressed was refused stands here in place
        // of the current key's refusal.
        SettingsBodyText {
            id: refusal
            objectName: "hotkeyRefusal"
            width: parent.width
            visible: text !== ""
            color: Theme.accent
            font.pixelSize: 12
            text: card.capture.hotkeyCaptureRefusal !== "" ? card.capture.hotkeyCaptureRefusal
                  : (card.refusedSystemWide ? "Works only inside zub’s window — " + card.capture.hotkeyRefusal : "")
        }
        SettingsBodyText {
            objectName: "toggleCommandLine"
            width: parent.width
            visible: card.refusedSystemWide && card.gnome.binding === ""
            font.pixelSize: 12
            text: "To record from anywhere, bind “zub --toggle-recording” to a key in your desktop’s keyboard settings: it starts a recording and stops it."
        }
        Row {
            visible: card.refusedSystemWide && card.gnome.onGnome && card.gnome.binding === ""
                     && card.gnome.offeredBinding !== ""
            spacing: 12
            SmallButton {
                id: addGnome
                objectName: "addGnomeShortcut"
                label: "Add a GNOME keyboard shortcut"
                fill: Theme.accent
                textColor: "white"
                Accessible.description: offer.text
                onClicked: card.gnome.add()
            }
            SettingsBodyText {
                id: offer
                anchors.verticalCenter: addGnome.verticalCenter
                wrapMode: Text.NoWrap
                font.pixelSize: 12
                color: Theme.textFaint
                text: card.gnome.offeredBinding + " anywhere starts and stops a recording"
            }
        }
        // The command holds the program's path, which may be long: it wraps above its button.
        Column {
            visible: card.gnome.binding !== ""
            width: parent.width
            spacing: 8
            SettingsBodyText {
                objectName: "gnomeShortcut"
                width: parent.width
                font.pixelSize: 12
                text: "GNOME keyboard shortcut: " + card.gnome.binding + " runs “" + card.gnome.command + "”"
            }
            SmallButton {
                objectName: "removeGnomeShortcut"
                label: "Remove"
                fill: Qt.rgba(0, 0, 0, 0.05)
                textColor: Theme.textBody
                Accessible.name: "Remove the GNOME keyboard shortcut"
                onClicked: card.gnome.remove()
            }
        }
        SettingsBodyText {
            objectName: "gnomeShortcutError"
            width: parent.width
            visible: card.gnome.error !== ""
            color: Theme.accent
            font.pixelSize: 12
            text: card.gnome.error
        }
    }
}
