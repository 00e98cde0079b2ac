pragma ComponentBehavior: Bound
import QtQuick
import Zub.Common
import Zub.Workspace

// The one Markdown display of the main screen. Raw HTML shows as text; only kept absolute
// links open (in the system browser). Each link of the text is also a control of its own for
// the keyboard (Tab reaches it, Enter or Space opens it) and a link for screen readers.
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
    Binding { target: view.renderer; property: "linkColor"; value: Theme.accent }
    Binding { target: view.renderer; property: "document"; value: view.textDocument }

    onLinkActivated: link => view.renderer.activateLink(link)

    HoverHandler {
        cursorShape: view.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }

    DocumentLinks {
        id: links
        document: view.textDocument
    }

    // Where a span of the text is drawn; `layout` only makes the binding read it again when
    // the text is laid out anew.
    function spanAt(position: int, layout: real): rect {
        return view.positionToRectangle(position)
    }

    Repeater {
        model: links.links
        delegate: Item {
            id: link
            required property var modelData
            readonly property rect first: view.spanAt(modelData.start, view.contentWidth + view.contentHeight + view.width)
            readonly property rect last: view.spanAt(modelData.end, view.contentWidth + view.contentHeight + view.width)
            objectName: "link-" + modelData.address
            // A link broken over two lines is marked on its first.
            x: first.x
            y: first.y
            width: Math.max(1, last.y === first.y ? last.x - first.x : view.width - first.x)
            height: first.height
            activeFocusOnTab: true
            Keys.onReturnPressed: view.renderer.activateLink(link.modelData.address)
            Keys.onEnterPressed: view.renderer.activateLink(link.modelData.address)
            Keys.onSpacePressed: view.renderer.activateLink(link.modelData.address)
            Accessible.role: Accessible.Link
            Accessible.name: view.renderer.linkName(modelData.address, modelData.text)
            Accessible.onPressAction: view.renderer.activateLink(link.modelData.address)
            FocusRing { radius: 4; inset: -2 }
        }
    }
}
