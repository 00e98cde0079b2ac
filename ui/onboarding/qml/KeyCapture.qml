import QtQuick
import Zub.Common
import Zub.Onboarding

// A large key cap that waits for the recording key. While `capturing`, the next accepted key
// press anywhere in the window is reported through `picked` (auto-repeats and keys that
// cannot be the recording key are ignored; a later key replaces an earlier one). Shows
// `glyph`, or "?" while it has none.
Rectangle {
    id: cap
    property bool capturing: true
    property string glyph
    signal picked(string name)
    signal escaped()

    implicitWidth: Math.max(88, label.implicitWidth + 40)
    implicitHeight: 88
    radius: 18
    color: glyph.length > 0 ? Theme.accentTint : "white"
    border.width: 1.5
    border.color: glyph.length > 0 ? Theme.accent : Qt.rgba(0, 0, 0, 0.12)
    Accessible.role: Accessible.StaticText
    Accessible.name: glyph.length > 0 ? glyph : "?"

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 2
        height: 5
        radius: 3
        color: Qt.rgba(0, 0, 0, 0.05)
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: cap.glyph.length > 0 ? cap.glyph : "?"
        textFormat: Text.PlainText
        color: cap.glyph.length > 0 ? Theme.accent : Theme.textFaint
        font.family: Theme.fontFamily
        font.pixelSize: 34
        font.weight: Font.DemiBold
    }
    KeyCaptureArea {
        active: cap.capturing
        onPicked: name => cap.picked(name)
        onEscaped: cap.escaped()
    }
}
