pragma Singleton
import QtQuick
import Zub.Common

// The one visual language of every screen: colours and tints, text styles, radii, motion.
// Views name what they need from here; no colour or font stack is written anywhere else.
QtObject {
    id: theme

    // Accent and its tints (the accent at growing strength over a light ground). Dark enough
    // to be read as text on its own tint over the window's darkest ground (4.5:1).
    readonly property color accent: "#BC2B16"
    readonly property color accentWash: accentAt(0.04)
    readonly property color accentHaze: accentAt(0.05)
    readonly property color accentFaint: accentAt(0.06)
    readonly property color accentTint: accentAt(0.08)
    readonly property color accentSoft: accentAt(0.12)
    readonly property color accentMuted: accentAt(0.14)

    // Text, darkest first. Every one is read at 4.5:1 on every light ground, the bottom of the
    // window's gradient included, which leaves no room for greys lighter than #6b6b6b.
    readonly property color textPrimary: "#1a1a1a"
    readonly property color textBody: "#2a2a2a"
    readonly property color textStrong: "#444444"
    readonly property color textFolder: "#555555"
    readonly property color textSubtle: "#666666"
    readonly property color textSecondary: "#6b6b6b"
    readonly property color textDim: "#6b6b6b"
    readonly property color textMuted: "#6b6b6b"
    readonly property color textPlaceholder: "#6b6b6b"
    readonly property color textFaint: "#6b6b6b"
    // Only for controls that cannot be used, which need not stand out.
    readonly property color textDisabled: "#bbbbbb"
    readonly property color textOnDark: "white"

    // Grounds and lines.
    readonly property color surface: "white"
    readonly property color surfaceHover: "#F7F7F7"
    readonly property color surfaceSunken: "#F3F2EE"
    readonly property color backgroundTop: "#F6F5F1"
    readonly property color backgroundBottom: "#EDECEA"
    readonly property color authBackground: "#FDFAF7"
    readonly property color onboardingTop: "#FDFCFA"
    readonly property color onboardingBottom: "#F5F4F0"
    readonly property color line: "#E4E5E4"
    // The edge of a text field, which is all that shows where an empty one is: 3:1 on any
    // light ground, the gradient's darkest end included, where a field may sit directly.
    readonly property color fieldBorder: "#868686"
    // The edge of a check box and the track of a switch that is off, which show the control
    // and its state on any light ground, the gradient's darkest end included (3:1).
    readonly property color controlEdge: "#808080"
    readonly property color hairline: ink(0.04)
    readonly property color buttonDark: "#1a1a1a"
    readonly property color buttonDarkHover: "#333333"
    readonly property color noticeGround: Qt.rgba(26 / 255, 26 / 255, 26 / 255, 0.92)
    readonly property color fieldShadow: Qt.rgba(26 / 255, 26 / 255, 26 / 255, 0.08)
    readonly property color drawerGround: Qt.rgba(250 / 255, 249 / 255, 246 / 255, 0.98)
    readonly property color topBarGround: Qt.rgba(246 / 255, 245 / 255, 241 / 255, 0.9)
    readonly property color cardBorder: Qt.rgba(228 / 255, 229 / 255, 228 / 255, 0.93)

    // States.
    readonly property color danger: "#D02222"
    readonly property color dangerWash: "#FEF2F2"
    readonly property color dangerBorder: "#FECACA"
    readonly property color deleteHover: "#d93025"
    readonly property color deleteWash: Qt.rgba(217 / 255, 48 / 255, 37 / 255, 0.1)
    // A glyph, not text: 3:1 on the window's grounds.
    readonly property color success: "#309b4d"
    // The keyboard focus ring of every control.
    readonly property color focusRing: accent

    // The four colours of the Google mark.
    readonly property color googleRed: "#EA4335"
    readonly property color googleYellow: "#FBBC05"
    readonly property color googleGreen: "#34A853"
    readonly property color googleBlue: "#4285F4"

    // Black at `alpha`: shadows, dividers and hover washes over light grounds.
    function ink(alpha) {
        return Qt.rgba(0, 0, 0, alpha);
    }
    // White at `alpha`: the frosted surfaces.
    function glass(alpha) {
        return Qt.rgba(1, 1, 1, alpha);
    }
    function accentAt(alpha) {
        return Qt.rgba(accent.r, accent.g, accent.b, alpha);
    }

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

    // Named text styles: a view's heading, running text, small print and section labels.
    readonly property font heading: Qt.font({ family: fontFamily, pixelSize: 22, weight: 650 })
    readonly property font body: Qt.font({ family: fontFamily, pixelSize: 14 })
    readonly property font caption: Qt.font({ family: fontFamily, pixelSize: 12 })
    readonly property font label: Qt.font({ family: fontFamily, pixelSize: 11, weight: Font.DemiBold, capitalization: Font.AllUppercase, letterSpacing: 0.44 })

    // The duration of an animation of `duration` ms: instant while the desktop asks for
    // reduced motion (reading Motion.reduced here makes every binding follow it).
    function ms(duration) {
        return Motion.reduced ? 0 : duration;
    }

    // cubic-bezier(0.32, 0.72, 0, 1)
    readonly property var standardCurve: [0.32, 0.72, 0, 1, 1, 1]
}
