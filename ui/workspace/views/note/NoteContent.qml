pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import Zub.Workspace

// The note view's content area: the first case that applies to the selected note (waiting,
// mode chooser, nothing yet, speakers, plain transcript, Markdown), without a scroll bar.
Flickable {
    id: scroller
    required property ViewContext context
    readonly property Workspace workspace: context.workspace
    required property NoteViewController controller
    contentHeight: content.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    function scrollToEnd() {
        // Qt 6.4's qmllint takes Qt.callLater, a function, for a property of unknown type.
        Qt.callLater(() => { scroller.contentY = Math.max(0, scroller.contentHeight - scroller.height) }) // qmllint disable type
    }

    Column {
        id: content
        width: scroller.width
        spacing: 14

        Row {
            objectName: "contentWaiting"
            visible: scroller.controller.contentCase === ContentCase.Transcribing
                     || scroller.controller.contentCase === ContentCase.Processing
                     || scroller.controller.contentCase === ContentCase.CleaningUp
            spacing: 10
            Rectangle {
                id: dot
                anchors.verticalCenter: parent.verticalCenter
                width: 8
                height: 8
                radius: 4
                color: Theme.accent
            }
            Pulse { target: dot }
            Text {
                textFormat: Text.PlainText
                objectName: "contentWaitingText"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                text: scroller.controller.contentCase === ContentCase.Transcribing ? "Transcribing..."
                    : scroller.controller.contentCase === ContentCase.Processing ? "Processing..." : "Cleaning up..."
                font: Theme.body
                color: Theme.textSecondary
            }
        }

        Column {
            objectName: "modeChooser"
            visible: scroller.controller.contentCase === ContentCase.ModeChooser
            width: parent.width
            spacing: 12
            Text {
                textFormat: Text.PlainText
                text: "What should we do with this?"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font.family: Theme.fontFamily
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.textBody
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: scroller.workspace.modes
                    delegate: ModeButton {
                        required property string modeId
                        objectName: "choose-" + modeId
                        onClicked: scroller.controller.chooseMode(modeId)
                    }
                }
            }
            Rectangle {
                width: Math.min(440, parent.width)
                height: 36
                radius: Theme.radiusItem
                color: Theme.surface
                border.width: 1
                border.color: Theme.ink(0.08)
                TextInput {
                    objectName: "customPrompt"
                    activeFocusOnTab: true
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("What to do with this note")
                    anchors.fill: parent
                    anchors.margins: 10
                    text: scroller.controller.customPrompt
                    onTextEdited: scroller.controller.customPrompt = text
                    onAccepted: scroller.controller.submitCustomPrompt()
                    // Escape drops what was typed and leaves the field; the note stays open.
                    Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Escape }
                    Keys.onEscapePressed: {
                        scroller.controller.customPrompt = ""
                        scroller.forceActiveFocus()
                    }
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    color: Theme.textPrimary
                    clip: true
                    Text { textFormat: Text.PlainText; visible: !parent.text; text: "Or type what you need..."; font: parent.font; color: Theme.textFaint }
                }
            }
        }

        Item {
            objectName: "noContent"
            visible: scroller.controller.contentCase === ContentCase.NoContent
            width: parent.width
            height: 120
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "No content yet"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Theme.body
                color: Theme.textFaint
            }
        }

        Column {
            objectName: "speakerView"
            visible: scroller.controller.contentCase === ContentCase.Speakers
            width: parent.width
            spacing: 14
            Repeater {
                model: visible ? scroller.controller.paragraphs : []
                delegate: Column {
                    id: paragraph
                    required property var modelData
                    width: parent.width
                    spacing: 4
                    Text {
                        textFormat: Text.PlainText
                        objectName: "speakerHeading"
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        visible: paragraph.modelData.heading !== ""
                        text: paragraph.modelData.heading
                        font.capitalization: Font.AllUppercase
                        font.family: Theme.fontFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        font.letterSpacing: 0.6
                        color: Theme.accent
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: paragraph.modelData.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        lineHeight: 1.3
                        color: Theme.textBody
                    }
                }
            }
        }

        TextEdit {
            textFormat: TextEdit.PlainText
            objectName: "plainText"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: scroller.controller.contentCase === ContentCase.PlainText
            width: parent.width
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            text: visible ? scroller.controller.tabText : ""
            font.family: Theme.fontFamily
            font.pixelSize: 15
            color: Theme.textBody
        }

        MarkdownView {
            objectName: "markdownText"
            visible: scroller.controller.contentCase === ContentCase.Markdown
            width: parent.width
            markdown: visible ? scroller.controller.tabText : ""
        }

        Column {
            objectName: "rerunRow"
            visible: scroller.controller.showRerun && scroller.controller.contentCase === ContentCase.Markdown
            width: parent.width
            spacing: 8
            Text {
                textFormat: Text.PlainText
                text: "Re-run as"
            font.capitalization: Font.AllUppercase
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.DemiBold
                font.letterSpacing: 0.8
                color: Theme.textFaint
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: scroller.workspace.modes
                    delegate: ModeButton {
                        required property string modeId
                        objectName: "rerun-" + modeId
                        Accessible.name: qsTr("Re-run as %1").arg(name)
                        onClicked: scroller.controller.rerunMode(modeId)
                    }
                }
            }
        }
    }
}
