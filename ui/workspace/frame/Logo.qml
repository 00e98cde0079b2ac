import QtQuick
import Zub.Common
import Zub.Workspace

// "zub" with the accent full stop; a click runs `activated`.
Text {
    id: logo
    signal activated()

    objectName: "logo"
    textFormat: Text.StyledText
    text: "zub<font color=\"" + Theme.accent + "\">.</font>"
    font.family: Theme.fontFamily
    font.pixelSize: 20
    font.bold: true
    color: Theme.textPrimary
    activeFocusOnTab: true
    Keys.onReturnPressed: logo.activated()
    Keys.onEnterPressed: logo.activated()
    Keys.onSpacePressed: logo.activated()
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("zub: go to Home")
    Accessible.onPressAction: logo.activated()

    TapHandler {
        gesturePolicy: TapHandler.WithinBounds
        onTapped: logo.activated()
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
    FocusRing {
        radius: 6
    }
}
