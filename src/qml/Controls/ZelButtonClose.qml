import QtQuick
import Velmor
import QtQuick.Layouts

// The close button of the drawers and the notification cards: the close picture, lit while the
// pointer is over it and not pressed. Its text, "Close", is its accessible name.
ZelButtonIcon {
    id: control

    Layout.preferredWidth: 20
    Layout.preferredHeight: 20
    text: qsTr("Close")
    source: App.theme.resourcesPath + "images/"
            + (control.hovered && !control.pressed ? "close_hovered.svg" : "close_regular.svg")
}
