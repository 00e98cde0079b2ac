import QtQuick
import Zub.Workspace

// `pillUp`: from transparent and 20 px lower into place.
ParallelAnimation {
    id: animation
    property Item target
    property Translate shift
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
        from: 20
        to: 0
        duration: Theme.ms(animation.duration)
        easing.type: Easing.Bezier
        easing.bezierCurve: Theme.standardCurve
    }
}
