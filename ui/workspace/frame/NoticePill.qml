import QtQuick
import Zub.Common
import Zub.Workspace

// The transient notice: a dark pill at the bottom centre, above everything; a click
// removes it.
Item {
    id: pill
    required property Notice notice
    property bool recording: false

    objectName: "notice"
    width: Math.min(background.implicitWidth, parent ? parent.width - 32 : background.implicitWidth)
    height: 40
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: recording ? 88 : 32
    visible: notice.visible

    Rectangle {
        id: background
        anchors.fill: parent
        implicitWidth: row.implicitWidth + 36
        radius: Theme.radiusPill
        color: Theme.noticeGround
        opacity: 0
        transform: Translate { id: shift }

        Row {
            id: row
            anchors.centerIn: parent
            spacing: 10
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: Theme.accent
            }
            Text {
                textFormat: Text.PlainText
                objectName: "noticeText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, pill.parent ? pill.parent.width - 90 : implicitWidth)
                elide: Text.ElideRight
                text: pill.notice.text
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.textOnDark
            }
        }
    }

    Rise {
        id: enter
        target: background
        shift: shift
        distance: 20
        duration: 300
    }
    onVisibleChanged: if (visible) enter.restart()
    Connections {
        target: pill.notice
        function onTextChanged() { if (pill.visible) enter.restart() }
    }

    TapHandler {
        gesturePolicy: TapHandler.WithinBounds
        onTapped: pill.notice.dismiss()
    }
}
