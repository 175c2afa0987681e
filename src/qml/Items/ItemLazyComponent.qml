import QtQml

// A component of one of the module's files, made when it is first needed and kept: a window's
// first frame does not wait for screens, drawers and dialogs (and the modules that they import)
// that it does not show.
QtObject {
    // The file's path below the module's folder.
    required property string file
    // Compiled on the engine's loader thread rather than at once: for the screens, whose loader
    // waits for the component anyway, so that a first screen's dozens of files never hold up a
    // frame. Popups stay synchronous: whoever opens one uses it at once.
    property bool asynchronous: false
    // Holds the component without notifying anyone, so that get() may run in a binding.
    readonly property var store: ({})

    function get() {
        if (!store.component)
            store.component = Qt.createComponent(Qt.resolvedUrl("../" + file), asynchronous ? Component.Asynchronous
                                                                    : Component.PreferSynchronous)
        return store.component
    }

    // Whether `component` is this file's component; makes nothing, so that asking about a
    // screen that was never wanted does not load its files.
    function holds(component) {
        return !!component && store.component === component
    }
}
