pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import Zub.Workspace

// The home dashboard: greeting and capture controls, recent notes, the Today card with the
// digest, throwbacks and the recording key's hint.
Item {
    id: home
    required property ViewContext context
    readonly property Workspace workspace: context.workspace
    readonly property bool narrow: context.narrowLayout
    readonly property HomeController controller: controller

    objectName: "homeDashboard"
    onVisibleChanged: if (visible) controller.refreshGreeting()

    HomeController {
        id: controller
        context: home.context
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: scroller.width
            spacing: 28

            // Header.
            Item {
                width: parent.width
                height: 52
                Column {
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    Text {
                        textFormat: Text.PlainText
                        objectName: "greeting"
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        text: controller.greeting
                        font: Theme.heading
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "sessionsLine"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        text: controller.sessionsText
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.textSecondary
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    ModePicker {
                        anchors.verticalCenter: parent.verticalCenter
                        context: home.context
                    }
                    Item {
                        width: 48
                        height: 48
                        Rectangle {
                            anchors.centerIn: parent
                            width: 50
                            height: 50
                            radius: 25
                            color: Theme.accentMuted
                            scale: record.scale
                        }
                        Rectangle {
                            id: record
                            objectName: "startRecording"
                            activeFocusOnTab: true
                            Keys.onReturnPressed: controller.startRecording()
                            Keys.onEnterPressed: controller.startRecording()
                            Keys.onSpacePressed: controller.startRecording()
                            Accessible.onPressAction: controller.startRecording()
                            Accessible.role: Accessible.Button
                            Accessible.name: "Start recording"
                            anchors.centerIn: parent
                            width: 44
                            height: 44
                            radius: 22
                            color: Theme.accent
                            scale: recordHover.hovered ? 1.08 : 1
                            Behavior on scale { NumberAnimation { duration: Theme.ms(150) } }
                            MicGlyph { anchors.centerIn: parent }
                            HoverHandler { id: recordHover; cursorShape: Qt.PointingHandCursor }
                            MouseArea { anchors.fill: parent; onClicked: controller.startRecording() }
                            FocusRing { radius: 25 }
                        }
                    }
                }
            }

            // Recent.
            Column {
                width: parent.width
                spacing: 12
                visible: !controller.showEmptyState
                Item {
                    width: parent.width
                    height: 20
                    Text {
                        textFormat: Text.PlainText
                        text: "Recent"
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "seeAll"
                        activeFocusOnTab: true
                        Keys.onReturnPressed: home.context.navigation.show(ViewId.Sessions)
                        Keys.onEnterPressed: home.context.navigation.show(ViewId.Sessions)
                        Keys.onSpacePressed: home.context.navigation.show(ViewId.Sessions)
                        Accessible.onPressAction: home.context.navigation.show(ViewId.Sessions)
                        Accessible.role: Accessible.Link
                        Accessible.name: "See all notes"
                        visible: controller.showSeeAll
                        anchors.right: parent.right
                        text: "See all"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: Theme.accent
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: home.context.navigation.show(ViewId.Sessions) }
                        FocusRing { radius: 4 }
                    }
                }
                Grid {
                    id: cards
                    objectName: "recentCards"
                    Accessible.role: Accessible.List
                    Accessible.name: "Recent notes"
                    readonly property int cols: home.narrow ? 1 : 2
                    readonly property real cellWidth: (width - (cols - 1) * spacing) / cols
                    width: parent.width
                    columns: cols
                    spacing: 12

                    Rectangle {
                        id: recordingCard
                        objectName: "recordingCard"
                        visible: controller.showRecordingCard
                        width: cards.cellWidth
                        height: 96
                        radius: Theme.radiusCard
                        color: Theme.accentWash
                        border.width: 1
                        border.color: Theme.accentSoft
                        Column {
                            x: 16
                            y: 14
                            spacing: 6
                            Row {
                                spacing: 8
                                Rectangle { id: recDot; width: 8; height: 8; radius: 4; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                                Pulse { target: recDot }
                                Text { textFormat: Text.PlainText; text: "Recording..."; font.family: Theme.fontFamily; font.pixelSize: 14; font.weight: Font.DemiBold; color: Theme.accent }
                            }
                            Text { textFormat: Text.PlainText; text: "Listening now"; font.family: Theme.fontFamily; font.pixelSize: 13; color: Theme.textSecondary }
                            Text { textFormat: Text.PlainText; text: "Just now"; font.family: Theme.fontFamily; font.pixelSize: 11; color: Theme.textFaint }
                        }
                    }
                    Repeater {
                        model: controller.cards
                        delegate: HomeCard {
                            id: card
                            required property var modelData
                            objectName: "card-" + modelData.id
                            Accessible.name: qsTr("Open note “%1”").arg(modelData.title)
                            Accessible.description: modelData.preview + " · " + modelData.date
                            width: cards.cellWidth
                            height: 96
                            fill: Theme.glass(0.6)
                            lift: 2
                            onClicked: controller.openNote(modelData.id)
                            Column {
                                x: 16
                                y: 12
                                width: parent.width - 32
                                spacing: 4
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    text: card.modelData.title
                                    elide: Text.ElideRight
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 14
                                    font.weight: Font.DemiBold
                                    color: Theme.textPrimary
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    width: parent.width
                                    height: 34
                                    text: card.modelData.preview
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    font: Theme.caption
                                    color: Theme.textSecondary
                                }
                                Text {
                                    textFormat: Text.PlainText
                                    text: card.modelData.date
                                    font.family: Theme.fontFamily
                                    font.pixelSize: 11
                                    color: Theme.textFaint
                                }
                            }
                        }
                    }
                }
            }

            // Empty state.
            Column {
                objectName: "emptyState"
                visible: controller.showEmptyState
                width: parent.width
                spacing: 8
                Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: "🎙️"; font.pixelSize: 34 }
                Text {
                    textFormat: Text.PlainText
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Capture your first thought"
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.textPrimary
                }
                Flow {
                    id: holdLine
                    objectName: "holdLine"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, implicitRowWidth)
                    readonly property real implicitRowWidth: holdText.implicitWidth + holdCap.implicitWidth + restText.implicitWidth + 2 * spacing
                    spacing: 2
                    Text { textFormat: Text.PlainText; id: holdText; text: "Hold "; font.family: Theme.fontFamily; font.pixelSize: 13; color: Theme.textSecondary; height: 22; verticalAlignment: Text.AlignVCenter }
                    KeyCap { id: holdCap; objectName: "emptyKeyCap"; glyph: controller.hotkeyGlyph }
                    Text {
                        textFormat: Text.PlainText
                        id: restText
                        text: " and start talking — we'll transcribe and organize it for you"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.textSecondary
                        height: 22
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }

            // Today.
            Rectangle {
                objectName: "todayCard"
                width: parent.width
                height: todayColumn.implicitHeight + 40
                radius: Theme.radiusCard
                color: Theme.glass(0.55)
                border.width: 1
                border.color: Theme.hairline
                Column {
                    id: todayColumn
                    x: 20
                    y: 20
                    width: parent.width - 40
                    spacing: 14
                    Item {
                        width: parent.width
                        height: 30
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            Text { textFormat: Text.PlainText; text: "Today"; Accessible.role: Accessible.Heading; Accessible.name: text; font.family: Theme.fontFamily; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.textPrimary }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "todayCount"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                                text: controller.todayCount + " captured"
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                                color: Theme.textSecondary
                            }
                            Text {
                                textFormat: Text.PlainText
                                objectName: "openTodos"
                                activeFocusOnTab: true
                                Keys.onReturnPressed: home.context.navigation.show(ViewId.Todos)
                                Keys.onEnterPressed: home.context.navigation.show(ViewId.Todos)
                                Keys.onSpacePressed: home.context.navigation.show(ViewId.Todos)
                                Accessible.onPressAction: home.context.navigation.show(ViewId.Todos)
                                Accessible.role: Accessible.Link
                                Accessible.name: text
                                visible: controller.openTodos > 0
                                text: controller.openTodosText
                                font.family: Theme.fontFamily
                                font.pixelSize: 13
                                font.weight: Font.Medium
                                color: Theme.accent
                                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: home.context.navigation.show(ViewId.Todos) }
                                FocusRing { radius: 4 }
                            }
                        }
                        Rectangle {
                            objectName: "digestButton"
                            activeFocusOnTab: true
                            Keys.onReturnPressed: if (!controller.digestBusy) controller.reviewDay()
                            Keys.onEnterPressed: if (!controller.digestBusy) controller.reviewDay()
                            Keys.onSpacePressed: if (!controller.digestBusy) controller.reviewDay()
                            Accessible.onPressAction: if (!controller.digestBusy) controller.reviewDay()
                            Accessible.role: Accessible.Button
                            Accessible.name: controller.digestButtonText
                            Accessible.description: controller.digestBusy ? qsTr("Working…") : ""
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: digestLabel.implicitWidth + 28
                            height: 30
                            radius: Theme.radiusPill
                            color: Theme.accentFaint
                            Text {
                                textFormat: Text.PlainText
                                id: digestLabel
                                objectName: "digestButtonText"
                                anchors.centerIn: parent
                                text: controller.digestButtonText
                                font.family: Theme.fontFamily
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: controller.digestBusy ? Theme.textFaint : Theme.accent
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: !controller.digestBusy
                                cursorShape: Qt.PointingHandCursor
                                onClicked: controller.reviewDay()
                            }
                            FocusRing { radius: Theme.radiusPill }
                        }
                    }
                    Text {
                        objectName: "digestWritten"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        visible: controller.digestText !== ""
                        width: parent.width
                        text: controller.digestWrittenText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.caption
                        color: controller.digestStale ? Theme.accent : Theme.textFaint
                    }
                    MarkdownView {
                        id: digest
                        objectName: "digest"
                        visible: controller.digestText !== ""
                        width: parent.width
                        font.pixelSize: 14
                        markdown: controller.digestText
                        onMarkdownChanged: if (markdown !== "") digestFade.restart()
                        transform: Translate { id: digestShift }
                        Rise { id: digestFade; target: digest; shift: digestShift }
                    }
                }
            }

            // Throwbacks.
            Column {
                objectName: "throwbacks"
                visible: controller.throwbacks.length > 0
                width: parent.width
                spacing: 12
                Text { textFormat: Text.PlainText; text: "Remember this?"; Accessible.role: Accessible.Heading; Accessible.name: text; font.family: Theme.fontFamily; font.pixelSize: 15; font.weight: Font.DemiBold; color: Theme.textPrimary }
                Grid {
                    id: throwbackGrid
                    readonly property int cols: home.narrow || controller.throwbacks.length === 1 ? 1 : 2
                    readonly property real cellWidth: (width - (cols - 1) * spacing) / cols
                    width: parent.width
                    columns: cols
                    spacing: 12
                    Repeater {
                        model: controller.throwbacks
                        delegate: HomeCard {
                            id: throwback
                            required property var modelData
                            objectName: "throwback-" + modelData.id
                            Accessible.name: qsTr("Open note “%1”").arg(modelData.title)
                            Accessible.description: modelData.label + " · " + modelData.preview
                            width: throwbackGrid.cellWidth
                            height: 88
                            fill: Theme.glass(0.45)
                            lift: 1
                            onClicked: controller.openNote(modelData.id)
                            Column {
                                x: 16
                                y: 12
                                width: parent.width - 32
                                spacing: 3
                                Text { textFormat: Text.PlainText; text: throwback.modelData.label; font.family: Theme.fontFamily; font.pixelSize: 11; font.weight: Font.Medium; color: Theme.accent }
                                Text { textFormat: Text.PlainText; width: parent.width; text: throwback.modelData.title; elide: Text.ElideRight; font.family: Theme.fontFamily; font.pixelSize: 14; font.weight: Font.DemiBold; color: Theme.textPrimary }
                                Text { textFormat: Text.PlainText; width: parent.width; text: throwback.modelData.preview; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight; font.family: Theme.fontFamily; font.pixelSize: 12; color: Theme.textSecondary }
                            }
                        }
                    }
                }
            }

            // The recording key's hint, wide layout only.
            Row {
                objectName: "hintBar"
                visible: !home.narrow
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                KeyCap { glyph: controller.hotkeyGlyph }
                Text {
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "hold to talk · double-tap to record · tap to stop"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: controller.hotkeyGlyph + " " + text
                    font: Theme.caption
                    color: Theme.textFaint
                }
            }
        }
    }
}
