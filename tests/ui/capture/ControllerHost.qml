import QtQuick
import Zub.Capture

Item {
    id: host
    required property var context
    width: 400
    height: 200

    property alias capture: capture

    CaptureController {
        id: capture
        objectName: "capture"
        context: host.context
    }

    // A focused text field: window keys reach the controller whichever control has focus.
    TextInput {
        objectName: "field"
        width: 200
        height: 30
        focus: true
    }
}
