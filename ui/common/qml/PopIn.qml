import QtQuick
import Zub.Common

// `popIn`: from transparent at 90 % size.
ParallelAnimation {
    id: animation
    property Item target
    property int duration: 250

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
        target: animation.target
        property: "scale"
        from: 0.9
        to: 1
        duration: Theme.ms(animation.duration)
        easing.type: Easing.Bezier
        easing.bezierCurve: Theme.standardCurve
    }
}
