pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import Zub.Workspace

// The Ask view: a chat over everything the user has recorded. Answers are Markdown whose
// note citations are buttons that open the note.
Item {
    id: view
    required property ViewContext context
    readonly property AskViewController controller: controller

    objectName: "askView"
    // Opening the view puts the cursor in its field (the layer enables and shows its view once
    // shown, in either order; a field that is not visible yet would lose the focus at once).
    readonly property bool open: enabled && visible
    onOpenChanged: if (open) field.forceActiveFocus()

    AskViewController {
        id: controller
        context: view.context
    }

    Column {
        id: heading
        width: parent.width
        spacing: 3
        Text {
            textFormat: Text.PlainText
            objectName: "askHeading"
            Accessible.role: Accessible.Heading
            Accessible.name: text
            text: "Ask"
            font: Theme.heading
            color: Theme.textPrimary
        }
        Text {
            textFormat: Text.PlainText
            objectName: "askSubtitle"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: parent.width
            text: "Ask anything about what you've recorded"
            font: Theme.body
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
    }

    ConversationList {
        id: conversation
        objectName: "askMessages"
        anchors.top: heading.bottom
        anchors.topMargin: 20
        anchors.bottom: form.top
        anchors.bottomMargin: 16
        width: parent.width
        messages: controller.messages
        waiting: controller.waiting
        waitingText: "Reading your notes..."
        spacing: 14
        fadeIn: true
        bubbleWidth: 0.85
        bubbleRadius: 16
        assistantColor: Theme.glass(0.7)
        renderer: Component {
            CitationMarkdownText {
                notes: view.context.workspace.notes
                onCitationActivated: noteId => controller.openCitation(noteId)
            }
        }
    }

    Connections {
        target: controller
        function onWaitingChanged() { conversation.scrollToEnd() }
    }

    // Suggestions while nothing has been asked.
    Column {
        objectName: "askSuggestions"
        visible: controller.messages.count === 0 && !controller.waiting
        anchors.top: conversation.top
        width: parent.width
        spacing: 10

        Text {
            textFormat: Text.PlainText
            text: "Try asking:"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font: Theme.body
            color: Theme.textFaint
        }
        Repeater {
            model: controller.suggestions
            delegate: Rectangle {
                id: suggestion
                required property string modelData
                required property int index
                objectName: "askSuggestion" + index
                // A suggestion fills the field and leaves the cursor there, so Enter sends it.
                activeFocusOnTab: true
                Keys.onReturnPressed: suggestion.use()
                Keys.onEnterPressed: suggestion.use()
                Keys.onSpacePressed: suggestion.use()
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Ask “%1”").arg(modelData)
                Accessible.onPressAction: suggestion.use()
                function use() {
                    controller.useSuggestion(suggestion.modelData)
                    field.forceActiveFocus()
                }
                width: Math.min(suggestionText.implicitWidth + 28, view.width)
                height: 38
                radius: Theme.radiusItem
                color: suggestionHover.hovered ? Theme.glass(0.9) : Theme.glass(0.6)
                border.width: 1
                border.color: Theme.hairline
                Text {
                    textFormat: Text.PlainText
                    id: suggestionText
                    anchors.verticalCenter: parent.verticalCenter
                    x: 14
                    width: parent.width - 28
                    elide: Text.ElideRight
                    text: suggestion.modelData
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.textBody
                }
                HoverHandler { id: suggestionHover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: suggestion.use() }
                FocusRing {}
            }
        }
    }

    // The question form.
    Rectangle {
        id: form
        anchors.bottom: parent.bottom
        width: parent.width
        height: 52
        radius: Theme.radiusPill
        color: Theme.glass(0.8)
        border.width: 1
        border.color: Theme.ink(0.06)

        LimitCaption {
            anchors.bottom: parent.top
            anchors.bottomMargin: 4
            x: 20
            limit: TextLimits.question
            length: field.length
        }

        TextInput {
            id: field
            objectName: "askField"
            activeFocusOnTab: true
            Accessible.role: Accessible.EditableText
            Accessible.name: qsTr("Question")
            Accessible.description: "Ask about your notes..."
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.right: send.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            text: controller.question
            onTextEdited: controller.question = text
            maximumLength: TextLimits.question
            onAccepted: controller.askNotes()
            // Escape drops the question and leaves the field, before the screen's own rule.
            Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Escape }
            Keys.onEscapePressed: {
                controller.question = ""
                form.forceActiveFocus()
            }
            font.family: Theme.fontFamily
            font.pixelSize: 15
            color: Theme.textPrimary
            selectByMouse: true

            Text {
                textFormat: Text.PlainText
                objectName: "askPlaceholder"
                visible: field.text === ""
                anchors.verticalCenter: parent.verticalCenter
                text: "Ask about your notes..."
                font: field.font
                color: Theme.textPlaceholder
            }
        }

        SendButton {
            id: send
            objectName: "askSend"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 36
            active: controller.canSend
            onClicked: controller.askNotes()
        }
    }
}
