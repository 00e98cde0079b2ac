import QtQuick
import Zub.Common

// Small upper-case heading of a section.
Text {
    font.family: Theme.fontFamily
    font.pixelSize: 11
    font.weight: Font.DemiBold
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.44
    color: Theme.textFaint
}
