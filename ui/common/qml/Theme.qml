pragma Singleton
import QtQuick
import Zub.Common

// The main screen's visual language in one place.
QtObject {
    readonly property color accent: "#E8503A"
    readonly property color accentFaint: Qt.rgba(232 / 255, 80 / 255, 58 / 255, 0.06)
    readonly property color accentTint: Qt.rgba(232 / 255, 80 / 255, 58 / 255, 0.08)
    readonly property color textPrimary: "#1a1a1a"
    readonly property color textBody: "#2a2a2a"
    readonly property color textSecondary: "#777777"
    readonly property color textFaint: "#aaaaaa"
    readonly property color hairline: Qt.rgba(0, 0, 0, 0.04)
    readonly property color backgroundTop: "#F6F5F1"
    readonly property color backgroundBottom: "#EDECEA"

    readonly property int radiusPill: 100
    readonly property int radiusCard: 14
    readonly property int radiusSidebar: 18
    readonly property int radiusItem: 10

    // The first of the stack that is installed, else the system's interface font.
    readonly property string fontFamily: {
        const wanted = ["SF Pro Text", "system-ui"];
        const installed = Qt.fontFamilies();
        for (const name of wanted) {
            if (installed.indexOf(name) >= 0)
                return name;
        }
        return Qt.application.font.family;
    }

    // The duration of an animation of `duration` ms: instant while the desktop asks for
    // reduced motion (reading Motion.reduced here makes every binding follow it).
    function ms(duration) {
        return Motion.reduced ? 0 : duration;
    }

    // cubic-bezier(0.32, 0.72, 0, 1)
    readonly property var standardCurve: [0.32, 0.72, 0, 1, 1, 1]
}
