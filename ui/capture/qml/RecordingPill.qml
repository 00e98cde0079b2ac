pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Zub.Capture

// The floating recording control: timer, level bars, pause/resume and stop. All state is
// the recorder's; this file only draws it.
Rectangle {
    id: pill

    // Null until the capture controller has been built.
    property RecordingController recorder: null
    readonly property bool paused: recorder?.paused ?? false
    // The narrow layout sits lower and packs its items closer.
    property bool narrow: false
    property real safeAreaBottom: 0
    // The desktop asks for reduced motion: the pill appears in place and the bars jump.
    property bool reducedMotion: false
    readonly property real riseDistance: 20

    readonly property color accent: Theme.accent
    readonly property real bottomMargin: narrow ? 20 + safeAreaBottom : 32

    objectName: "recordingPill"
    // The recording's state, read out by screen readers as the pill appears and as a pause
    // or resume changes its name; the pause button's glyph says it to the eye as well.
    Accessible.role: Accessible.AlertMessage
    Accessible.name: paused ? qsTr("Recording paused") : qsTr("Recording")
    visible: recorder?.recording ?? false
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: bottomMargin
    z: 1000
    width: content.implicitWidth + 2 * 14
    height: 48
    radius: height / 2
    color: Theme.glass(0.86)
    border.color: Theme.ink(0.08)
    border.width: 1

    // "pillUp": rises into place when it appears.
    transform: Translate { id: rise; objectName: "pillRise" }
    onVisibleChanged: if (visible && !reducedMotion) pillUp.restart()
    ParallelAnimation {
        id: pillUp
        objectName: "pillUp"
        NumberAnimation { target: rise; property: "y"; from: pill.riseDistance; to: 0; duration: 400; easing.type: Easing.OutCubic }
        NumberAnimation { target: pill; property: "opacity"; from: 0; to: 1; duration: 400; easing.type: Easing.OutCubic }
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: pill.narrow ? 10 : 12

        // Tabular digits: every digit gets the width of the widest one.
        Row {
            id: timer
            objectName: "recordingTimer"
            readonly property string text: pill.recorder?.timerText ?? ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(38, implicitWidth)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            TextMetrics { id: digit; font: timerFont.font; text: "0" }
            Text { textFormat: Text.PlainText; id: timerFont; visible: false; font.pixelSize: 14; font.weight: Font.DemiBold; text: "" }
            Repeater {
                model: timer.text.length
                Text {
                    textFormat: Text.PlainText
                    required property int index
                    readonly property string glyph: timer.text.charAt(index)
                    width: glyph === ":" ? implicitWidth : digit.advanceWidth
                    horizontalAlignment: Text.AlignHCenter
                    Accessible.ignored: true
                    font: timerFont.font
                    color: pill.paused ? Theme.textSecondary : pill.accent
                    text: glyph
                }
            }
        }

        Row {
            objectName: "levelBars"
            anchors.verticalCenter: parent.verticalCenter
            height: 24
            spacing: 2
            Repeater {
                model: 16
                Rectangle {
                    required property int index
                    anchors.verticalCenter: parent.verticalCenter
                    width: 2.5
                    height: pill.recorder?.barHeights[index] ?? 3
                    radius: width / 2
                    color: pill.accent
                    opacity: pill.recorder?.barOpacity ?? 0.35
                    Behavior on height { enabled: !pill.reducedMotion; NumberAnimation { duration: 80; easing.type: Easing.OutQuad } }
                    Behavior on opacity { enabled: !pill.reducedMotion; NumberAnimation { duration: 150 } }
                }
            }
        }

        AbstractButton {
            id: pauseButton
            objectName: "pauseButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            text: pill.paused ? qsTr("Resume recording") : qsTr("Pause recording")
            Accessible.name: text
            // A screen reader's press: Qt 6.4 does not click an AbstractButton for it.
            Accessible.onPressAction: clicked()
            onClicked: pill.paused ? pill.recorder.resumeRecording() : pill.recorder.pauseRecording()
            background: Rectangle {
                radius: width / 2
                color: pauseButton.hovered ? Theme.ink(0.10) : Theme.ink(0.05)
            }
            contentItem: Item {
                // Two bars, or a play triangle while paused.
                Row {
                    visible: !pill.paused
                    anchors.centerIn: parent
                    spacing: 3
                    Repeater {
                        model: 2
                        Rectangle { width: 3; height: 11; radius: 1; color: Theme.textStrong }
                    }
                }
                Shape {
                    visible: pill.paused
                    anchors.centerIn: parent
                    width: 10
                    height: 12
                    antialiasing: true
                    ShapePath {
                        fillColor: Theme.textStrong
                        strokeColor: "transparent"
                        startX: 1; startY: 0
                        PathLine { x: 10; y: 6 }
                        PathLine { x: 1; y: 12 }
                        PathLine { x: 1; y: 0 }
                    }
                }
            }
        }

        AbstractButton {
            id: stopButton
            objectName: "stopButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 30
            height: 30
            text: qsTr("Stop recording")
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: pill.recorder.stopRecording()
            background: Rectangle {
                radius: width / 2
                color: stopButton.hovered ? Qt.darker(pill.accent, 1.1) : pill.accent
            }
            contentItem: Item {
                Rectangle { anchors.centerIn: parent; width: 10; height: 10; radius: 2; color: Theme.surface }
            }
        }
    }
}
