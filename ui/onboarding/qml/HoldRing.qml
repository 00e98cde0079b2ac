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
    // The track's middle line, around the centre; the label stays well inside its inner edge.
    readonly property real trackRadius: 44
    readonly property real trackWidth: 5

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
            strokeWidth: ring.trackWidth
            fillColor: "transparent"
            PathAngleArc {
                centerX: ring.width / 2; centerY: ring.height / 2
                radiusX: ring.trackRadius; radiusY: ring.trackRadius
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            strokeColor: ring.shown > 0 ? ring.arcColor : "transparent"
            strokeWidth: ring.trackWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2; centerY: ring.height / 2
                radiusX: ring.trackRadius; radiusY: ring.trackRadius
                startAngle: -90
                sweepAngle: 360 * Math.min(ring.shown, 1)
            }
        }
    }
    Text {
        objectName: "holdRingLabel"
        anchors.centerIn: parent
        // Narrower than the track's inner edge (83 px across), leaving room at the sides for the
        // text's height: a key name longer than two letters ("Shift", "Super") is drawn smaller
        // to stay inside the ring, and a key code too long even at the smallest size
        // ("NumpadMultiply") is cut short.
        width: 60
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 12
        elide: Text.ElideRight
        text: ring.done ? "✓" : ring.glyph
        textFormat: Text.PlainText
        color: ring.done ? Theme.success : Theme.textPrimary
        font.family: Theme.fontFamily
        font.pixelSize: ring.done ? 38 : 28
        font.weight: Font.DemiBold
    }
}
