import QtQuick
import Zub.Common

// Small upper-case heading of a section.
Text {
    textFormat: Text.PlainText
    font: Theme.label
    color: Theme.textFaint
}
