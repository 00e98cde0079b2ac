import QtQuick
import Zub.Common
import Zub.Workspace

// One view of the view table drawn over the home view. It always exists; hidden, it is
// transparent, 12 px lower, takes no input and, once faded out, is not drawn at all. Its
// content is the view's own QML file; a view without one shows its title only.
Item {
    id: layer
    required property string viewKey
    required property string title
    required property string source
    required property ViewContext context
    property bool shown: false
    property bool narrow: false

    objectName: "layer-" + viewKey
    opacity: shown ? 1 : 0
    // Visible from the moment it is shown, not from the fade's first frame: a view puts the
    // keyboard in its field as it opens, and the screen takes the focus back from anything
    // hidden, so keys typed right after the view's shortcut would otherwise go nowhere.
    visible: shown || opacity > 0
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

        // A view not built yet shows its title; a built one draws its own heading, which
        // scrolls with it.
        Text {
            id: heading
            objectName: "layerTitle"
            visible: layer.source === ""
            textFormat: Text.PlainText
            text: layer.title
            font: Theme.heading
            color: Theme.textPrimary
        }

        Loader {
            anchors.fill: parent
            objectName: "layerContent"
            Component.onCompleted: if (layer.source !== "") setSource(layer.source, { context: layer.context })
        }
    }
}
