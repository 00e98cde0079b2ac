import QtQuick
import Zub.Common
import Zub.Workspace

// One message of a conversation. The user's words are plain text in a near-black bubble on
// the right; the assistant's answer is Markdown in a light bubble on the left.
Item {
    id: bubble
    required property bool fromUser
    required property string text
    // The widest a bubble may be.
    property real maxWidth: width
    property real radius: 16
    property color assistantColor: Theme.glass(0.7)
    property int pixelSize: 15
    // Draws the assistant's Markdown when set; the Ask view's own draws citation buttons.
    property MarkdownText renderer: null

    readonly property real padX: 14
    readonly property real padY: 10
    readonly property real innerMax: Math.max(0, maxWidth - 2 * padX)
    readonly property Item content: fromUser ? userText : answer

    implicitHeight: content.height + 2 * padY
    Accessible.role: Accessible.ListItem
    Accessible.name: fromUser ? qsTr("You asked: %1").arg(text) : qsTr("Answer")

    BubbleShape {
        objectName: bubble.fromUser ? "userBubble" : "assistantBubble"
        x: bubble.fromUser ? bubble.width - width : 0
        width: bubble.content.width + 2 * bubble.padX
        height: bubble.height
        radius: bubble.radius
        tailOnRight: bubble.fromUser
        color: bubble.fromUser ? Theme.buttonDark : bubble.assistantColor
    }

    Text {
        id: userText
        objectName: "userText"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        visible: bubble.fromUser
        x: bubble.width - width - bubble.padX
        y: bubble.padY
        width: Math.min(implicitWidth, bubble.innerMax)
        text: bubble.fromUser ? bubble.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: bubble.pixelSize
        color: Theme.textOnDark
    }

    MarkdownView {
        id: answer
        objectName: "answerText"
        visible: !bubble.fromUser
        x: bubble.padX
        y: bubble.padY
        width: Math.min(Math.ceil(implicitWidth), bubble.innerMax)
        markdown: bubble.fromUser ? "" : bubble.text
        font.pixelSize: bubble.pixelSize
    }
    Binding { target: answer; property: "renderer"; value: bubble.renderer; when: bubble.renderer !== null }
}
