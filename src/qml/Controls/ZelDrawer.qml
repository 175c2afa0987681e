import QtQuick
import Velmor
import QtQuick.Templates as T

// A side panel that slides in from the right edge of the window. Users set y, width and height.
ZelPopup {
    id: control

    // How far the drawer has slid in: 0 just beyond the window's right edge, 1 fully in.
    property real fraction: 0

    QtObject {
        id: internal

        // Whether the dimming of another popup lies above the drawer. The overlay holds the
        // items of the open popups only, each popup's dimming just before its own item, in the
        // order they were opened, which is their stacking order.
        readonly property bool covered: {
            const overlay = control.parent
            const own = control.contentItem ? control.contentItem.parent : null
            if (!overlay || !own || !control.visible)
                return false
            const items = overlay.children
            let above = false
            for (let i = 0; i < items.length; ++i) {
                if (items[i] === own)
                    above = true
                else if (above && items[i].objectName === "popupDimmerLayer" && items[i].visible)
                    return true
            }
            return false
        }
    }

    parent: T.Overlay.overlay
    x: (parent ? parent.width : 0) - control.fraction * (App.theme.windowBorderWidth + control.width)

    // A dimmed popup opened above the drawer (a dialog it asked for) dims the drawer as well,
    // and a click on that dimming reaches nothing below it: the drawer too keeps open then.
    // Qt hands a release outside to every open popup, so the drawer itself has to decline.
    closePolicy: internal.covered ? T.Popup.CloseOnEscape
                                  : T.Popup.CloseOnReleaseOutside | T.Popup.CloseOnEscape
    focus: true

    enter: Transition {
        NumberAnimation {
            property: "fraction"
            to: 1
            duration: App.animationsEnabled ? 400 : 0
            easing.type: Easing.OutQuad
        }
    }

    exit: Transition {
        NumberAnimation {
            property: "fraction"
            to: 0
            duration: App.animationsEnabled ? 400 : 0
            easing.type: Easing.InQuad
        }
    }
}
