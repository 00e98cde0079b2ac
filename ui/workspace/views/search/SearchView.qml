import QtQuick
import Zub.Common
import Zub.Workspace

// The Search view: the field and the notes that match as the user types. The whole view
// scrolls as one list.
Item {
    id: view
    required property ViewContext context
    readonly property SearchController controller: controller

    objectName: "searchView"

    SearchController {
        id: controller
        context: view.context
    }

    ListView {
        id: list
        objectName: "searchResults"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: -1
        spacing: 4
        model: controller.results
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Results")

        // The header, rows and footer reach this file's ids from inside their components. Qt 6.4
        // cannot make a list's header or footer from a bound component (pragma ComponentBehavior:
        // Bound), and without one its qmllint takes these ids for unknown names.
        // qmllint disable unqualified
        header: Column {
            width: list.width
            spacing: 20
            bottomPadding: 16

            Text {
                textFormat: Text.PlainText
                text: "Search"
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font: Theme.heading
                color: Theme.textPrimary
            }
            LineField {
                id: searchField
                objectName: "searchField"
                accessibleName: qsTr("Search your notes")
                width: parent.width
                radius: Theme.radiusPill
                icon: "icons/search-grey.svg"
                placeholder: "Search your notes..."
                text: controller.query
                onEdited: text => controller.query = text
                // Down goes from the field to the results, Up from the first result back.
                arrowGroup: "searchResults"
                // Opening the view puts the cursor here (the layer enables and shows its view
                // once shown, in either order; a field not visible yet would lose the focus).
                readonly property bool viewOpen: view.enabled && view.visible
                onViewOpenChanged: if (viewOpen) input.forceActiveFocus()
            }
        }

        delegate: NoteListRow {
            width: list.width
            arrowGroup: "searchResults"
            onActivated: noteId => controller.openResult(noteId)
        }

        footer: Text {
            objectName: "noResults"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            visible: controller.showNoResults
            width: list.width
            topPadding: 40
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: controller.noResultsText
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.textFaint
        }
        // qmllint enable unqualified
    }
}
