import QtQuick
import Zub.Common

// `pulse`: opacity 1 → 0.4 and size 100 % → 85 % at mid-cycle, repeated while the target is
// shown in a shown window (never while it or the window is hidden, so nothing runs out of
// sight). With reduced motion it stands still.
SequentialAnimation {
    id: animation
    property Item target
    property int period: 1500

    running: target !== null && target.visible && target.Window.window !== null && target.Window.window.visible
             && !Motion.reduced
    loops: Animation.Infinite
    onRunningChanged: if (!running && target) { target.opacity = 1; target.scale = 1 }

    ParallelAnimation {
        NumberAnimation { target: animation.target; property: "opacity"; to: 0.4; duration: animation.period / 2; easing.type: Easing.InOutSine }
        NumberAnimation { target: animation.target; property: "scale"; to: 0.85; duration: animation.period / 2; easing.type: Easing.InOutSine }
    }
    ParallelAnimation {
        NumberAnimation { target: animation.target; property: "opacity"; to: 1; duration: animation.period / 2; easing.type: Easing.InOutSine }
        NumberAnimation { target: animation.target; property: "scale"; to: 1; duration: animation.period / 2; easing.type: Easing.InOutSine }
    }
}
