import QtQuick
import Zub.Workspace

// One of the five overlaid views. It always exists; hidden, it is transparent, 12 px lower
// and takes no input. Its content is supplied by the view's own component.
Item {
    id: layer
    required property string view
    required property string title
    property bool shown: false
    property bool narrow: false
    property Component content: null

    objectName: "layer-" + view
    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: shown
    transform: Translate {
        y: layer.shown ? 0 : 12
        Behavior on y {
            NumberAnimation {
                duration: Theme.ms(400)
                easing.type: Easing.Bezier
                easing.bezierCurve: Theme.standardCurve
            }
        }
    }
    Behavior on opacity {
        NumberAnimation {
            duration: Theme.ms(350)
            easing.type: Easing.Bezier
            easing.bezierCurve: Theme.standardCurve
        }
    }

    Item {
        id: inner
        anchors.fill: parent
        anchors.topMargin: layer.narrow ? 68 : 32
        anchors.leftMargin: layer.narrow ? 16 : 32
        anchors.rightMargin: layer.narrow ? 16 : 32
        anchors.bottomMargin: layer.narrow ? 24 : 32

        Text {
            id: heading
            objectName: "layerTitle"
            text: layer.title
            font.family: Theme.fontFamily
            font.pixelSize: 22
            font.weight: 650
            color: Theme.textPrimary
        }

        Loader {
            anchors.top: heading.bottom
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            sourceComponent: layer.content
        }
    }
}
