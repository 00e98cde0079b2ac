import QtQuick
import Zub.Common

// A white microphone on an accent ground: capsule, cradle and stand, drawn at 16 × 20.
Item {
    id: glyph
    property color color: Theme.textOnDark
    property color ground: Theme.accent
    width: 16
    height: 20

    Rectangle {
        x: 1; y: 4; width: 14; height: 12; radius: 7
        color: "transparent"
        border.width: 1.6
        border.color: glyph.color
        // Only the lower half of the ring forms the cradle.
        Rectangle { x: 0; y: 0; width: parent.width; height: 6; color: glyph.ground }
    }
    Rectangle { x: 4; y: 0; width: 8; height: 13; radius: 4; color: glyph.color }
    Rectangle { x: 7.2; y: 16; width: 1.6; height: 2.6; color: glyph.color }
    Rectangle { x: 4; y: 18.4; width: 8; height: 1.6; radius: 0.8; color: glyph.color }
}
