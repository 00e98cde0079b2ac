import QtQuick
import Zub.Common
import Zub.Workspace

// The messages of a conversation, oldest first, with the waiting line under the last one.
// It scrolls without a scroll bar and glides to its end whenever the conversation or the
// waiting flag changes (the owner calls scrollToEnd for changes it alone sees).
// (Not a bound component file: the list view makes its footer outside this file's context.)
ListView {
    id: list
    property AskMessageModel messages
    property bool waiting: false
    property string waitingText
    // New messages fade in (not the ones already there when the list is built).
    property bool fadeIn: false
    // Bubble width as a share of the list's width, corner radius and assistant ground.
    property real bubbleWidth: 0.85
    property real bubbleRadius: 16
    property color assistantColor
    property int pixelSize: 15
    // Makes the MarkdownText of each answer; none: the plain Markdown display.
    property Component renderer: null

    // Messages from this row on are new and fade in.
    property int firstNew: 0

    model: messages
    Accessible.role: Accessible.List
    Accessible.name: qsTr("Conversation")
    clip: true
    currentIndex: -1
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 400

    Component.onCompleted: {
        firstNew = count
        positionViewAtEnd()
    }
    onCountChanged: scrollToEnd()
    onWaitingChanged: scrollToEnd()

    function scrollToEnd() {
        // Qt 6.4's qmllint takes Qt.callLater, a function, for a property of unknown type.
        Qt.callLater(list.glideToEnd) // qmllint disable type
    }
    function glideToEnd() {
        const end = Math.max(originY, originY + contentHeight - height)
        // Hidden, it jumps: a view nobody sees runs no animation.
        if (!visible || Theme.ms(300) === 0) {
            glide.stop()
            positionViewAtEnd()
            return
        }
        if (Math.abs(end - contentY) < 1)
            return
        glide.from = contentY
        glide.to = end
        glide.restart()
    }

    NumberAnimation {
        id: glide
        target: list
        property: "contentY"
        duration: Theme.ms(300)
        easing.type: Easing.Bezier
        easing.bezierCurve: Theme.standardCurve
        // Heights still settling during the glide (a long answer laid out) are caught here.
        onFinished: list.positionViewAtEnd()
    }

    // The header, rows and footer reach this file's ids from inside their components. Qt 6.4
    // cannot make a list's header or footer from a bound component (pragma ComponentBehavior:
    // Bound), and without one its qmllint takes these ids for unknown names.
    // qmllint disable unqualified
    delegate: AskBubble {
        id: message
        required property int index
        width: ListView.view.width
        maxWidth: Math.floor(list.bubbleWidth * list.width)
        radius: list.bubbleRadius
        assistantColor: list.assistantColor
        pixelSize: list.pixelSize
        renderer: list.renderer && !fromUser ? list.renderer.createObject(message) : null
        transform: Translate { id: shift }

        Rise { id: appear; target: message; shift: shift }
        Component.onCompleted: {
            if (list.fadeIn && index >= list.firstNew) {
                list.firstNew = index + 1
                appear.start()
            }
        }
    }

    footer: Item {
        width: ListView.view.width
        height: list.waiting ? waitingLine.height + list.spacing : 0
        WaitingLine {
            id: waitingLine
            objectName: "conversationWaiting"
            y: list.spacing
            visible: list.waiting
            text: list.waitingText
        }
    }
    // qmllint enable unqualified
}
