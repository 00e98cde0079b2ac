import QtQuick

// From transparent and `distance` px lower into place: a note or digest fading in (6 px),
// the notice rising (20 px).
ParallelAnimation {
    id: animation
    property Item target
    property Translate shift
    property real distance: 6
    property int duration: 300

    NumberAnimation {
        target: animation.target
        property: "opacity"
        from: 0
        to: 1
        duration: Theme.ms(animation.duration)
        easing.type: Easing.Bezier
        easing.bezierCurve: Theme.standardCurve
    }
    NumberAnimation {
        target: animation.shift
        property: "y"
        from: animation.distance
        to: 0
        duration: Theme.ms(animation.duration)
        easing.type: Easing.Bezier
        easing.bezierCurve: Theme.standardCurve
    }
}
