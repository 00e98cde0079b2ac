import QtQuick
import Zub.Common
import Zub.Workspace

// The Todos view: heading with "Export", the new-todo field, the open todos and the dimmed
// "Done" section. The whole view scrolls as one list.
Item {
    id: view
    required property ViewContext context
    readonly property TodosController controller: controller

    objectName: "todosView"

    TodosController {
        id: controller
        context: view.context
    }

    ListView {
        id: list
        objectName: "openTodoList"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: -1
        spacing: 4
        model: controller.openTodos
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Open todos")

        // The header, rows and footer reach this file's ids from inside their components. Qt 6.4
        // cannot make a list's header or footer from a bound component (pragma ComponentBehavior:
        // Bound), and without one its qmllint takes these ids for unknown names.
        // qmllint disable unqualified
        header: Column {
            width: list.width
            spacing: 20
            bottomPadding: 16

            Item {
                width: parent.width
                height: titles.implicitHeight
                Column {
                    id: titles
                    width: parent.width - (exportButton.visible ? exportButton.width + 12 : 0)
                    spacing: 3
                    Text {
                        textFormat: Text.PlainText
                        text: "Todos"
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        font: Theme.heading
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: "Action items pulled from your recordings"
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                        color: Theme.textSecondary
                    }
                }
                Rectangle {
                    id: exportButton
                    objectName: "exportTodos"
                    visible: controller.hasOpen
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: exportRow.implicitWidth + 24
                    height: 32
                    radius: Theme.radiusItem
                    color: exportHover.hovered ? Theme.glass(0.9) : Theme.glass(0.6)
                    border.width: 1
                    border.color: Theme.hairline
                    activeFocusOnTab: true
                    Keys.onReturnPressed: controller.exportTodos()
                    Keys.onEnterPressed: controller.exportTodos()
                    Keys.onSpacePressed: controller.exportTodos()
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("Export open todos")
                    Accessible.onPressAction: controller.exportTodos()
                    Row {
                        id: exportRow
                        anchors.centerIn: parent
                        spacing: 6
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 14
                            height: 14
                            sourceSize.width: 28
                            sourceSize.height: 28
                            source: "icons/copy-dark.svg"
                        }
                        Text {
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Export"
                            font.family: Theme.fontFamily
                            font.pixelSize: 13
                            font.weight: Font.Medium
                            color: Theme.textBody
                        }
                    }
                    HoverHandler {
                        id: exportHover
                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        onTapped: controller.exportTodos()
                    }
                    FocusRing {}
                }
            }

            LineField {
                objectName: "newTodoField"
                width: parent.width
                placeholder: "Add a todo..."
                accessibleName: qsTr("New todo")
                text: controller.newTodoText
                onEdited: text => controller.newTodoText = text
                onAccepted: controller.addTodo()
            }
        }

        delegate: TodoRow {
            width: list.width
            onToggled: (todoId, done) => controller.toggleTodo(todoId, done)
            onDeleted: todoId => controller.deleteTodo(todoId)
            onSourceOpened: noteId => controller.openSource(noteId)
        }

        footer: Column {
            width: list.width
            topPadding: 4
            spacing: 4

            Text {
                textFormat: Text.PlainText
                objectName: "todosEmpty"
                visible: !controller.hasOpen
                width: parent.width
                topPadding: 40
                bottomPadding: 40
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Nothing on your plate — todos from your recordings land here automatically"
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.textFaint
            }

            SectionLabel {
                textFormat: Text.PlainText
                objectName: "doneCaption"
                visible: controller.hasDone
                topPadding: 20
                bottomPadding: 6
                text: "Done"
            }

            Repeater {
                objectName: "doneTodos"
                model: controller.doneTodos
                delegate: TodoRow {
                    width: list.width
                    onToggled: (todoId, done) => controller.toggleTodo(todoId, done)
                }
            }
        }
        // qmllint enable unqualified
    }
}
