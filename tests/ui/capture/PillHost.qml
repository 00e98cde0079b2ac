import QtQuick
import Zub.Capture

Rectangle {
    id: host
    required property RecordingController recorder
    property bool reducedMotion: false
    width: 520
    height: 140
    color: "#f4f1ec"

    RecordingPill {
        recorder: host.recorder
        reducedMotion: host.reducedMotion
    }
}
