import QtQml

// A component of one of the module's files, made when it is first wanted and kept: a window's
// first frame does not wait for screens, drawers and dialogs (and the modules that they import)
// that it does not show.
QtObject {
    id: root

    // The file's path below the module's folder.
    required property string file
    // Compiled on the engine's loader thread rather than at once: for the screens, whose loader
    // waits for the component anyway, so that a first screen's dozens of files never hold up a
    // frame. Popups stay synchronous: whoever opens one uses it at once.
    property bool asynchronous: false
    // Whether the component is needed: it is made the first time this is true, and kept.
    property bool wanted: false
    // The file's component: null until it is first wanted (or asked for with get()), then this
    // one for good.
    readonly property Component component: store.component

    // The component, made now if it was not yet: for a handler that opens it at once. Bindings
    // read `component`, and say when it is needed with `wanted`.
    function get() {
        if (!store.component)
            store.component = Qt.createComponent(Qt.resolvedUrl("../" + file), asynchronous ? Component.Asynchronous
                                                                    : Component.PreferSynchronous)
        return store.component
    }

    // Whether `component` is this file's component; makes nothing, so that asking about a
    // screen that was never wanted does not load its files.
    function holds(component) {
        return !!component && component === root.component
    }

    onWantedChanged: {
        if (wanted)
            get()
    }
    Component.onCompleted: {
        if (wanted)
            get()
    }

    readonly property Store store: Store {}

    component Store: QtObject {
        property Component component: null
    }
}
