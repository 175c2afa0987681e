import QtQuick
import Velmor

// The keyboard focus mark of a control: a ring in the theme's accent colour just outside the
// item it surrounds, shown while the control has the keyboard focus from the keyboard (Tab,
// Backtab or a shortcut) or from the screen or dialog that gave it on opening, so a keyboard user
// sees where Return or Space will act; never after a click. The window's activation and a popup
// that hands the focus back keep the mark as it was.
Rectangle {
    id: ring

    // A control of the templates, or a text field: untyped, as the two share no type that has
    // focusReason.
    required property var control
    // How far the ring stands outside the item it fills.
    property real spread: 3
    property real innerRadius: App.theme.controlRadius
    // Why the control last took the focus, not counting the window's activation or a popup
    // handing it back. A control first focused by the window's activation had its focus given
    // on opening.
    property int reason: Qt.OtherFocusReason

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -spread
    radius: innerRadius + spread
    color: "transparent"
    border.width: 2
    border.color: App.theme.colorStatusAvailable
    visible: control.activeFocus && ring.shownFor(ring.reason)
    z: 1

    // A press of the pointer on a control that shows the ring (given on opening, say) turns to
    // the pointer: the ring goes, as after any click. Watched only, on the whole control, so the
    // press goes on to the control.
    PointHandler {
        parent: ring.control
        acceptedButtons: Qt.AllButtons
        onActiveChanged: {
            if (active)
                ring.reason = Qt.MouseFocusReason
        }
    }

    Connections {
        target: ring.control

        // Read while the focus comes in, whichever of the two changes comes first (the reason
        // does not change when the focus comes back for the reason it left with): the reason a
        // control loses the focus with says nothing of how it is given back.
        function onActiveFocusChanged() {
            ring.takeReason()
        }

        function onFocusReasonChanged() {
            ring.takeReason()
        }
    }

    function takeReason() {
        const given = control.focusReason
        if (control.activeFocus && ring.takes(given))
            reason = given
    }

    // The reasons are compared in typed functions, which Qt 6.4 compiles ahead of time. What reads
    // the untyped control runs in the interpreter, and the interpreter's first look-up of an enum
    // of the Qt namespace builds the table of all of them: some 4 ms, here at the first focus,
    // elsewhere while the window is built. Compiled code looks an enum up on its own.
    function shownFor(given: int): bool {
        return given === Qt.TabFocusReason || given === Qt.BacktabFocusReason || given === Qt.ShortcutFocusReason
               || given === Qt.OtherFocusReason
    }

    function takes(given: int): bool {
        return given !== Qt.ActiveWindowFocusReason && given !== Qt.PopupFocusReason
    }
}
