import QtQuick
import Zub.Common
import Zub.Workspace

// Under a field that stops at a length: says why once the text has reached it.
Text {
    id: caption
    required property int limit
    required property int length

    objectName: "limitCaption"
    visible: length >= limit
    text: TextLimits.reason(limit)
    textFormat: Text.PlainText
    font: Theme.caption
    color: Theme.textSecondary
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
