pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import QtQuick.Shapes

// The four-coloured G drawn as a ring of arcs with a blue bar, sized by the parent.
Item {
    id: mark
    implicitWidth: 18
    implicitHeight: 18

    readonly property real stroke: width * 0.2
    readonly property real ringRadius: (width - stroke) / 2
    readonly property real cx: width / 2
    readonly property real cy: height / 2

    component Arc: ShapePath {
        id: arc
        required property color tint
        required property real from
        required property real sweep
        strokeColor: tint
        strokeWidth: mark.stroke
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        PathAngleArc {
            centerX: mark.cx
            centerY: mark.cy
            radiusX: mark.ringRadius
            radiusY: mark.ringRadius
            startAngle: arc.from
            sweepAngle: arc.sweep
            moveToStart: true
        }
    }

    Shape {
        anchors.fill: parent
        antialiasing: true
        layer.enabled: true
        layer.samples: 4

        Arc { tint: Theme.googleRed; from: -42; sweep: -118 }
        Arc { tint: Theme.googleYellow; from: -160; sweep: -42 }
        Arc { tint: Theme.googleGreen; from: -202; sweep: -116 }
        Arc { tint: Theme.googleBlue; from: -318; sweep: -42 }
        ShapePath {
            strokeColor: "transparent"
            fillColor: Theme.googleBlue
            startX: mark.cx
            startY: mark.cy - mark.stroke / 2
            PathLine { x: mark.width; y: mark.cy - mark.stroke / 2 }
            PathLine { x: mark.width; y: mark.cy + mark.stroke / 2 }
            PathLine { x: mark.cx; y: mark.cy + mark.stroke / 2 }
            PathLine { x: mark.cx; y: mark.cy - mark.stroke / 2 }
        }
    }
}
