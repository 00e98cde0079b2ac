import QtQuick
import Zub.Common

// A small accent dot that pulses while it can be seen.
Rectangle {
    id: dot
    property color tint: Theme.accent
    width: 8
    height: 8
    radius: 4
    color: tint
    Pulse { target: dot; period: 1200 }
}
