import QtQuick
import Zub.Common
import Zub.Workspace

// The one Markdown display of the main screen. Raw HTML shows as text; only kept absolute
// links open (in the system browser).
TextEdit {
    id: view
    property string markdown
    // Replaces the renderer, e.g. by one that draws links and paragraph text itself.
    property MarkdownText renderer: MarkdownText {}

    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    textFormat: TextEdit.RichText
    font.family: Theme.fontFamily
    font.pixelSize: 15
    color: Theme.textBody
    text: renderer.richText
    // Read as text, not offered as a field to type in; its name is the text without markup.
    Accessible.role: Accessible.StaticText
    Accessible.name: getText(0, length)

    Binding { target: view.renderer; property: "markdown"; value: view.markdown }
    Binding { target: view.renderer; property: "bodyPixelSize"; value: view.font.pixelSize }
    Binding { target: view.renderer; property: "document"; value: view.textDocument }

    onLinkActivated: link => view.renderer.activateLink(link)

    HoverHandler {
        cursorShape: view.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
