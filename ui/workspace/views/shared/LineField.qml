import QtQuick
import Zub.Common
import Zub.Workspace

// A one-line text field on a white ground whose grey outline turns accent-coloured while it
// has the focus, with a grey placeholder and an optional icon at its left.
Rectangle {
    id: field
    property alias text: input.text
    property alias input: input
    property string placeholder
    // What a screen reader calls the field; the placeholder alone vanishes once typed over.
    property string accessibleName: placeholder.replace(/(\.\.\.|…)$/, "")
    property string icon
    property int fontSize: 14
    // The longest text the field takes; once reached, a caption under it says so.
    property int maximumLength: -1
    // The line of controls (ArrowKeys) the field heads: Down from it reaches the first.
    property string arrowGroup

    // The user changed the text (not a binding); Escape drops it, as an empty text.
    signal edited(string text)
    signal accepted()
    // After Escape has dropped the text; the keyboard then leaves the field.
    signal escaped()

    implicitHeight: 42
    radius: Theme.radiusItem
    color: Theme.surface
    border.width: 1
    border.color: input.activeFocus ? Theme.accent : Theme.fieldBorder

    Image {
        id: glyph
        visible: field.icon !== ""
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        sourceSize.width: 32
        sourceSize.height: 32
        source: field.icon
    }

    TextInput {
        id: input
        anchors.left: glyph.visible ? glyph.right : parent.left
        anchors.leftMargin: glyph.visible ? 8 : 14
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        font.family: Theme.fontFamily
        font.pixelSize: field.fontSize
        color: Theme.textPrimary
        selectByMouse: true
        clip: true
        activeFocusOnTab: true
        ArrowKeys.group: field.arrowGroup
        Accessible.role: Accessible.EditableText
        Accessible.name: field.accessibleName
        Accessible.description: field.placeholder
        maximumLength: field.maximumLength >= 0 ? field.maximumLength : 32767
        onTextEdited: field.edited(text)
        onAccepted: field.accepted()
        // Escape cancels the edit and does nothing else: the field claims it before the
        // screen's own Escape rule can run.
        Keys.onShortcutOverride: event => { event.accepted = event.key === Qt.Key_Escape }
        Keys.onEscapePressed: event => {
            event.accepted = true
            if (input.text !== "")
                field.edited("")
            field.escaped()
            // The next Escape is the screen's again. A field that Escape closed has already
            // given the keyboard back.
            if (input.activeFocus)
                field.forceActiveFocus()
        }

        Text {
            textFormat: Text.PlainText
            visible: !input.text
            text: field.placeholder
            font: input.font
            color: Theme.textFaint
        }
    }

    LimitCaption {
        visible: field.maximumLength >= 0 && length >= limit
        anchors.top: parent.bottom
        anchors.topMargin: 3
        anchors.left: parent.left
        anchors.leftMargin: 10
        limit: field.maximumLength
        length: input.length
    }

    TapHandler {
        onTapped: input.forceActiveFocus()
    }
}
