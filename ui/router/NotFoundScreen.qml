import QtQuick

// Shown for the not-found route, and whenever a screen is missing from this build.
Item {
    id: root
    objectName: "notFoundScreen"
    anchors.fill: parent

    readonly property string title: "404: This page could not be found."

    SystemPalette { id: colours }

    Row {
        anchors.centerIn: parent
        spacing: 20

        Text {
            text: "404"
            font.pixelSize: 24
            font.weight: Font.Medium
            color: colours.windowText
        }
        Rectangle {
            width: 1
            height: 49
            color: colours.windowText
            opacity: 0.3
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "This page could not be found."
            font.pixelSize: 14
            color: colours.windowText
        }
    }
}
