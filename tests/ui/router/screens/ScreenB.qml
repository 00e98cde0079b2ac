import QtQuick

Item {
    objectName: "screenB"
    anchors.fill: parent
}
