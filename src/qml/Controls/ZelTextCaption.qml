import QtQuick
import Velmor

// Caption in the display family. Keeps its colour when disabled; users override it.
Text {
    color: App.theme.colorTextHighlighted
    font.family: App.theme.fontFamilyCaption
    font.pixelSize: App.theme.fontSizeCaptionSmall

    // The display face's space is as wide as a letter (0.56 em), which reads as a double space
    // between words; this brings it to about 0.3 em, at any pixel size a caller sets. Set, not
    // bound: the font is one value, so a binding of one of its parts to another would loop.
    function fitWordSpacing() {
        font.wordSpacing = -0.26 * font.pixelSize
    }

    onFontChanged: fitWordSpacing()
    Component.onCompleted: fitWordSpacing()
}
