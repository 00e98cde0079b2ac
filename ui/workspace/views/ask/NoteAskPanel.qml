import QtQuick
import Zub.Common
import Zub.Workspace

// The note view's small chat about the open note. Answers show without note citations.
Rectangle {
    id: panel
    required property NoteAskPanelController controller

    readonly property real formHeight: 40
    readonly property real maxHeight: 320

    objectName: "noteAskPanel"
    implicitHeight: Math.min(maxHeight, 24 + area.wanted + 10 + formHeight)
    radius: Theme.radiusCard
    color: Theme.glass(0.55)
    border.width: 1
    border.color: Theme.hairline
    transform: Translate { id: shift }

    Rise { id: appear; target: panel; shift: shift; duration: 250; distance: 6 }
    // Each opening fades in and takes the keyboard.
    onVisibleChanged: if (visible) opened()
    Component.onCompleted: if (visible) opened()
    function opened() {
        appear.start()
        field.forceActiveFocus()
    }

    Item {
        id: area
        // The messages' own height, at least 60 px.
        readonly property real wanted: Math.max(60, messages.contentHeight)
        x: 12
        y: 12
        width: parent.width - 24
        height: panel.height - 24 - 10 - panel.formHeight

        ConversationList {
            id: messages
            objectName: "noteAskMessages"
            anchors.fill: parent
            messages: panel.controller.messages
            waiting: panel.controller.waiting
            waitingText: "Thinking..."
            spacing: 10
            bubbleWidth: 0.88
            bubbleRadius: 13
            assistantColor: Theme.ink(0.04)
            pixelSize: 14
        }

        Text {
            textFormat: Text.PlainText
            objectName: "noteAskHint"
            visible: panel.controller.showHint
            anchors.centerIn: parent
            width: parent.width - 24
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Ask about this recording — “what did I decide?”, “list the numbers I mentioned”, “draft this as an email”"
            font.family: Theme.fontFamily
            font.pixelSize: 13
            color: Theme.textFaint
        }
    }

    Connections {
        target: panel.controller
        function onConversationsChanged() { messages.scrollToEnd() }
    }

    // The question form.
    Rectangle {
        id: form
        x: 12
        y: panel.height - 12 - height
        width: parent.width - 24
        height: panel.formHeight
        radius: Theme.radiusPill
        color: Theme.surface
        border.width: 1
        border.color: Theme.ink(0.08)

        LimitCaption {
            anchors.bottom: parent.top
            anchors.bottomMargin: 4
            x: 14
            limit: TextLimits.question
            length: field.length
        }

        TextInput {
            id: field
            objectName: "noteAskField"
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.right: send.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            clip: true
            text: panel.controller.question
            onTextEdited: panel.controller.question = text
            maximumLength: TextLimits.question
            onAccepted: panel.controller.askNote()
            // Escape drops the question and leaves the field; the note stays open.
            Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Escape }
            Keys.onEscapePressed: {
                panel.controller.question = ""
                form.forceActiveFocus()
            }
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.textPrimary
            selectByMouse: true

            Text {
                textFormat: Text.PlainText
                objectName: "noteAskPlaceholder"
                visible: field.text === ""
                anchors.verticalCenter: parent.verticalCenter
                text: "Ask this recording..."
                font: field.font
                color: Theme.textPlaceholder
            }
        }

        SendButton {
            id: send
            objectName: "noteAskSend"
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 32
            active: panel.controller.canSend
            onClicked: panel.controller.askNote()
        }
    }
}
