import QtQuick

// Creates a popup on demand and keeps it: loading the same component again returns the same
// instance, loading another one destroys the previous instance, and closing destroys nothing.
// Shown while its popup is.
Loader {
    // The popup held, read through its own members: a popup of the templates or a platform file
    // dialog, two kinds that share no type (a Loader declares `item` a plain object). Its owner
    // knows which one it holds and casts it to that type.
    readonly property var popup: item

    visible: popup ? popup.visible : false

    // The popup of the given component, created when it is not held yet.
    function load(dlg: Component): QtObject {
        sourceComponent = dlg
        return item
    }

    // Opens the popup of `dlg` and gives it the active keyboard focus, so that its own keys
    // apply and no key reaches what lies below it, a drawer under a dialog included. A popup
    // that names the control to focus first (its forceFocus()) has that control focused; any
    // other takes the focus itself and hands it on as its own items ask. A platform file dialog
    // is a window of its own and takes the focus itself. A popup already open stays as it is,
    // its focus included. `fill`, when given, is called with the popup before it opens (an open
    // one too), to set what it shows. Untyped, as `fill` may be left out: the lint stops reading
    // a caller that leaves out an argument of a typed function.
    function open(dlg, fill) {
        const held = load(dlg)
        if (!held)
            return held
        if (fill)
            fill(held)
        if (held.opened)
            return held
        held.open()
        if (typeof held.forceFocus === "function")
            held.forceFocus()
        else if (typeof held.forceActiveFocus === "function")
            held.forceActiveFocus()
        return held
    }

    // As open(), but the popup takes the keyboard focus itself and focuses none of its
    // controls: for a box whose confirming button must not be one Space away (one that destroys
    // what the user made). Its keys still apply at once. A reused popup is a focus scope that
    // would give the focus back to the control that had it last: a dialog lets go of it as it
    // closes (ZelDialogBox), so that every opening starts unfocused.
    function openUnfocused(dlg: Component): QtObject {
        // Read through the popup's own members, whichever kind it is.
        load(dlg)
        const held = popup
        if (!held || held.opened)
            return held
        held.open()
        if (typeof held.forceActiveFocus === "function")
            held.forceActiveFocus()
        return held
    }
}
