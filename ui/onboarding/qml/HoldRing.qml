import QtQuick
import QtQuick.Shapes
import Zub.Common

// The hold test's ring: a faint track and an accent arc from twelve o'clock. A fall back to
// empty glides over 0.3 s; every other change shows at once.
Item {
    id: ring
    property real progress: 0
    property bool done: false
    property string glyph
    readonly property color arcColor: done ? Theme.success : Theme.accent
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

    NumberAnimation {
        id: glide
        target: ring
        property: "shown"
        to: 0
        duration: Theme.ms(300)
        easing.type: Easing.OutCubic
    }
    // Drawn as shapes rather than painted: the software scene graph strokes paths directly,
    // where a canvas would keep images and textures of its own.
    Shape {
        anchors.fill: parent
        antialiasing: true
        ShapePath {
            strokeColor: Qt.rgba(0, 0, 0, 0.07)
            strokeWidth: 5
            fillColor: "transparent"
            PathAngleArc { centerX: 60; centerY: 60; radiusX: 44; radiusY: 44; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            strokeColor: ring.shown > 0 ? ring.arcColor : "transparent"
            strokeWidth: 5
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 60; centerY: 60; radiusX: 44; radiusY: 44
                startAngle: -90
                sweepAngle: 360 * Math.min(ring.shown, 1)
            }
        }
    }
    Text {
        anchors.centerIn: parent
        text: ring.done ? "✓" : ring.glyph
        textFormat: Text.PlainText
        color: ring.done ? Theme.success : Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: ring.done ? 38 : 28
        font.weight: Font.DemiBold
    }
}
