import QtQuick

Item {
    objectName: "screenA"
    property QtObject controller: QtObject { objectName: "controllerA" }
}
