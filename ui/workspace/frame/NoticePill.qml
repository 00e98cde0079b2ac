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
    // Read out by screen readers as it appears (an alert's showing) and as its text changes
    // (its name), wherever the focus is.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: notice.text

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
                // Said once, as the alert's name.
                Accessible.ignored: true
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, pill.parent ? pill.parent.width - 90 - (action.visible ? action.width + 10 : 0) : implicitWidth)
                elide: Text.ElideRight
                text: pill.notice.text
                font.family: Theme.fontFamily
                font.pixelSize: 13
                color: Theme.textOnDark
            }
            // The notice's action ("Undo"): its own click, which does not also count as a
            // click on the notice.
            Rectangle {
                id: action
                objectName: "noticeAction"
                visible: pill.notice.actionLabel !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: actionLabel.implicitWidth + 20
                height: 26
                radius: Theme.radiusPill
                color: actionArea.containsMouse ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(1, 1, 1, 0.12)
                border.width: activeFocus ? 2 : 0
                border.color: Theme.textOnDark
                activeFocusOnTab: visible
                Keys.onReturnPressed: pill.notice.triggerAction()
                Keys.onEnterPressed: pill.notice.triggerAction()
                Keys.onSpacePressed: pill.notice.triggerAction()
                Accessible.role: Accessible.Button
                Accessible.name: pill.notice.actionLabel
                Accessible.onPressAction: pill.notice.triggerAction()
                Text {
                    id: actionLabel
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: pill.notice.actionLabel
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Theme.textOnDark
                }
                MouseArea {
                    id: actionArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: pill.notice.triggerAction()
                }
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
