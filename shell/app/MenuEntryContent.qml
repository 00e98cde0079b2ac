import QtQuick

// What a menu entry shows: its title on the left, its shortcut on the right.
Item {
    id: content

    property string title
    property string keys
    property font font
    property color titleColor
    property color keysColor

    implicitWidth: titleText.implicitWidth + keysText.implicitWidth + 32
    implicitHeight: Math.max(titleText.implicitHeight, keysText.implicitHeight)

    Text {
        id: titleText
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: content.title
        textFormat: Text.PlainText
        font: content.font
        color: content.titleColor
    }
    Text {
        id: keysText
        objectName: "shortcutOf" + content.title
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: content.keys
        textFormat: Text.PlainText
        font: content.font
        color: content.keysColor
    }
}
