pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The layout both screens share: a card centred in the window with the title, the error box,
// the form (given by the screen), the divider, "Continue with Google" and the footer line.
Rectangle {
    id: page
    color: Theme.authBackground

    required property var controller
    property string footerText
    property string footerLinkText
    property string footerRoute
    default property alias form: formColumn.data

    // The card's shadow (-1px 0 6.1px -1px, black at 25 %): rings of falling opacity around
    // the card's outline shrunk by one pixel and moved one pixel left. Plain rectangles draw
    // the same on every scene-graph backend.
    Repeater {
        model: 7
        Rectangle {
            required property int index
            readonly property real grow: index - 1
            x: card.x - 1 - grow
            y: card.y - grow
            width: card.width + 2 * grow
            height: card.height + 2 * grow
            radius: card.radius + grow
            color: "transparent"
            border.width: 1
            border.color: Theme.ink(0.25 * Math.pow(1 - index / 7, 2) * 0.45)
        }
    }

    Rectangle {
        id: card
        objectName: "card"
        anchors.centerIn: parent
        width: Math.min(400, page.width - 32)
        height: content.implicitHeight + 80
        radius: 21
        color: Theme.surface
        border.width: 2
        border.color: Theme.cardBorder

        ColumnLayout {
            id: content
            anchors.fill: parent
            anchors.topMargin: 40
            anchors.bottomMargin: 40
            anchors.leftMargin: 36
            anchors.rightMargin: 36
            spacing: 20

            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: "zub."
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 32
                font.bold: true
                color: Theme.textPrimary
            }

            Rectangle {
                objectName: "errorBox"
                Layout.fillWidth: true
                visible: page.controller.error !== ""
                implicitHeight: errorText.implicitHeight + 20
                radius: 12
                color: Theme.dangerWash
                border.width: 1
                border.color: Theme.dangerBorder
                Text {
                    textFormat: Text.PlainText
                    id: errorText
                    objectName: "errorText"
                    anchors.fill: parent
                    anchors.margins: 10
                    anchors.leftMargin: 14
                    anchors.rightMargin: 14
                    verticalAlignment: Text.AlignVCenter
                    text: page.controller.error
                    color: Theme.danger
                    font.pixelSize: 14
                    wrapMode: Text.Wrap
                }
            }

            ColumnLayout {
                id: formColumn
                Layout.fillWidth: true
                spacing: 12
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.line }
                Text { textFormat: Text.PlainText; text: "or"; color: Theme.textMuted; font.pixelSize: 13 }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: Theme.line }
            }

            Button {
                id: googleButton
                objectName: "googleButton"
                Layout.fillWidth: true
                implicitHeight: 44
                hoverEnabled: true
                onClicked: page.controller.continueWithGoogle()
                // Enter presses it as Space does.
                Keys.onReturnPressed: googleButton.clicked()
                Keys.onEnterPressed: googleButton.clicked()
                Accessible.name: "Continue with Google"
                Accessible.onPressAction: googleButton.clicked()
                background: Rectangle {
                    radius: 12
                    color: googleButton.hovered ? Theme.surfaceHover : Theme.surface
                    border.width: googleButton.visualFocus ? 2 : 1
                    border.color: googleButton.visualFocus ? Theme.focusRing : Theme.line
                }
                contentItem: Item {
                    implicitHeight: 20
                    Row {
                        anchors.centerIn: parent
                        spacing: 10
                        GoogleMark {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18
                            height: 18
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Continue with Google"
                            color: Theme.textPrimary
                            font.pixelSize: 15
                            font.weight: Font.Medium
                        }
                    }
                }
            }

            Row {
                Layout.alignment: Qt.AlignHCenter
                spacing: 4
                Text {
                    textFormat: Text.PlainText
                    text: page.footerText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    color: Theme.textSubtle
                    font.pixelSize: 14
                }
                Text {
                    textFormat: Text.PlainText
                    objectName: "footerLink"
                    activeFocusOnTab: true
                    Keys.onReturnPressed: page.controller.navigate(page.footerRoute)
                    Keys.onEnterPressed: page.controller.navigate(page.footerRoute)
                    Keys.onSpacePressed: page.controller.navigate(page.footerRoute)
                    Accessible.role: Accessible.Link
                    Accessible.name: text
                    Accessible.onPressAction: page.controller.navigate(page.footerRoute)
                    text: page.footerLinkText
                    color: Theme.textPrimary
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    font.underline: linkArea.containsMouse
                    MouseArea {
                        id: linkArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.controller.navigate(page.footerRoute)
                    }
                    FocusRing { radius: 4 }
                }
            }
        }
    }
}
