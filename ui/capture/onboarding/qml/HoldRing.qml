import QtQuick
import Zub.Common

// The hold test's ring: a faint track and an accent arc from twelve o'clock. A fall back to
// empty glides over 0.3 s; every other change shows at once.
Item {
    id: ring
    property real progress: 0
    property bool done: false
    property string glyph
    readonly property color arcColor: done ? "#34a853" : Theme.accent
    property real shown: 0

    width: 120
    height: 120
    onProgressChanged: {
        if (progress === 0 && shown > 0) {
            glide.restart()
        } else {
            glide.stop()
            shown = progress
        }
    }
    onShownChanged: canvas.requestPaint()
    onDoneChanged: canvas.requestPaint()

    NumberAnimation {
        id: glide
        target: ring
        property: "shown"
        to: 0
        duration: Theme.ms(300)
        easing.type: Easing.OutCubic
    }
    Canvas {
        id: canvas
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = 5
            ctx.strokeStyle = Qt.rgba(0, 0, 0, 0.07)
            ctx.beginPath()
            ctx.arc(60, 60, 44, 0, 2 * Math.PI)
            ctx.stroke()
            if (ring.shown <= 0)
                return
            ctx.strokeStyle = ring.arcColor
            ctx.lineCap = "round"
            ctx.beginPath()
            ctx.arc(60, 60, 44, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * ring.shown)
            ctx.stroke()
        }
    }
    Text {
        anchors.centerIn: parent
        text: ring.done ? "✓" : ring.glyph
        textFormat: Text.PlainText
        color: ring.done ? "#34a853" : Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: ring.done ? 38 : 28
        font.weight: Font.DemiBold
    }
}
