pragma ComponentBehavior: Bound
import QtQuick
import Velmor

// A place that shows one screen at a time and switches between them without ever showing one
// half-built. A new screen is built apart, unseen (opacity 0: laid out, and its pictures loading,
// as if shown), while the one before stays on view; once it is whole (built, the pages and
// pictures it shows loaded, laid out) it takes the old one's place in one frame. A screen that
// is likely to be wanted next (`prepared`) is built unseen ahead of time, so that it comes in
// the very frame in which it is wanted. It holds the keyboard focus with the screen on view.
//
// Read like a Loader: `item` is the screen on view (an empty item while there is none), and
// `status` is Loader.Ready once that is the screen wanted.
FocusScope {
    id: root

    // The screen to show.
    property Component wanted: null
    // A screen to build unseen ahead of time, or null.
    property Component prepared: null
    // The bottom corners' radius of every screen that has them.
    property int screenRadius: 0
    // Whether the screen on view stays there, once another is wanted, until that one is whole.
    // While false it leaves at once, and the area is empty until the next is whole: for a screen
    // whose data has gone (a device's screen once its device is removed).
    property bool keepReplaced: true

    readonly property Item item: shown && shown.onView ? shown.item as Item : blank
    // The component of the screen on view, or null.
    readonly property Component shownComponent: shown ? shown.sourceComponent : null
    readonly property int status: shown && !shown.retired && shown.sourceComponent === wanted ? Loader.Ready
                                                                                              : Loader.Loading
    // True while a screen waits to be whole before it comes on view.
    readonly property bool switching: pending !== null

    // Each new screen once built, before it is on view, for the owner to wire it up.
    signal screenLoaded(Item screen)

    // False while `item`, or a part of it on view, is still being built or laid out: a loader
    // still loading, a picture still decoding.
    function isWhole(item) {
        return pendingWatch.isWhole(item)
    }

    // The place whose screen is on view (null before the first), and the one that builds the
    // next.
    property ScreenLoader shown: null
    property ScreenLoader pending: null

    // `framed`: called in a frame of the window, after its layout pass and before it is drawn, so
    // that the screen that comes is whole as drawn. A window that draws nothing (hidden) switches
    // at once.
    function update(framed) {
        const window = root.Window.window
        if (shown && !shown.retired && shown.sourceComponent === wanted) {
            pending = null
            prepareIn(other(shown))
            return
        }
        // Once another screen is wanted, the one on view goes, even should its kind be wanted
        // again before the other is whole: a screen starts afresh each time.
        if (shown && shown.sourceComponent !== wanted)
            shown.retired = true
        // A place not on view: at the start (none on view), the one that has the wanted screen
        // already (prepared), if one has.
        const next = shown ? other(shown) : placeB.sourceComponent === wanted ? placeB : placeA
        // A screen still compiling waits in an empty place: it is given once compiled.
        const given = compiled(wanted) ? wanted : null
        if (next.sourceComponent !== given)
            next.sourceComponent = given
        pending = next
        // Nothing on view yet (the start): the other place prepares meanwhile.
        if (!shown)
            prepareIn(other(next))
        // Not whole yet: looked at again once what it waits for has changed (pendingWatch).
        const built = next.sourceComponent === wanted && next.status === Loader.Ready
        if (!pendingWatch.look(built ? next.item as Item : null))
            return
        // Whole, but the switch waits for a frame: one is asked for, since a screen built ahead
        // may change nothing that would bring one.
        if (!framed && window && window.visible) {
            window.update()
            return
        }
        shown = next
        pending = null
        prepareIn(other(shown))
    }

    function other(place) {
        return place === placeA ? placeB : placeA
    }

    // Whether a loader may be given the component. A Loader given a component that is still
    // compiling (made with Component.Asynchronous) and then another one stays subscribed to the
    // first (Qt 6.4): once that compiles, the loader starts its current screen over and drops
    // the build under way unfinished, which leaks it. So a place is only ever given a compiled
    // component; the switch looks again once a wanted or prepared component has compiled.
    function compiled(component) {
        return !component || component.status !== Component.Loading
    }

    // Gives `place` (not on view) the prepared screen, or empties it. A screen that has been on
    // view is never prepared again: the next of its kind is a new one.
    function prepareIn(place) {
        if (place.retired) {
            place.sourceComponent = null
            place.retired = false
        }
        const screen = prepared !== wanted && compiled(prepared) ? prepared : null
        if (place.sourceComponent !== screen)
            place.sourceComponent = screen
    }

    onWantedChanged: update(false)
    onPreparedChanged: update(false)
    Component.onCompleted: update(false)

    // A wanted or prepared screen that was still compiling can now be given to its place.
    Connections {
        target: root.wanted

        function onStatusChanged() {
            root.update(false)
        }
    }

    Connections {
        target: root.prepared

        function onStatusChanged() {
            root.update(false)
        }
    }

    // The screen waiting is looked at again as soon as a loader or picture that held it up
    // changes status: a picture decodes on a thread of its own and says so only that way.
    WholenessWatch {
        id: pendingWatch

        onProgressed: {
            if (root.pending)
                root.update(false)
        }
    }

    // Each frame drawn while a screen waits: one that is whole comes in it, as drawn. The frame
    // that a picture's decoding brings may come before the watch's signal does.
    Connections {
        target: root.Window.window
        enabled: root.pending !== null

        function onAfterAnimating() {
            if (root.pending)
                root.update(true)
        }
    }

    Connections {
        target: root.Window.window

        // A window that stops drawing takes a whole screen at once, rather than waiting for a
        // frame that does not come.
        function onVisibleChanged() {
            if (root.pending)
                root.update(false)
        }
    }

    ScreenLoader { id: placeA }
    ScreenLoader { id: placeB }
    // What the area shows while no screen is on view.
    Item { id: blank; objectName: "blank"; anchors.fill: parent }

    // One of the two places of a screen: on view, or building the next one unseen.
    component ScreenLoader: Loader {
        // Set once another screen is wanted while this one is on view: it is replaced, never
        // shown again.
        property bool retired: false
        readonly property bool onView: root.shown === this && (!retired || root.keepReplaced)

        // A screen, above all the headset screen, is built a piece per frame: the window keeps
        // drawing (and answering) while it comes up.
        asynchronous: true
        anchors.fill: parent
        // Laid out, and its pictures loading, as if on view: the screen on view, the next one,
        // or the one prepared.
        visible: status !== Loader.Null
        opacity: onView ? 1 : 0
        enabled: onView
        focus: onView

        onLoaded: {
            const screen = item
            if (screen.bottomLeftRadius !== undefined) {
                screen.bottomLeftRadius = Qt.binding(() => root.screenRadius)
                screen.bottomRightRadius = Qt.binding(() => root.screenRadius)
            }
            root.screenLoaded(screen)
        }
        onStatusChanged: {
            if (root.pending === this)
                root.update(false)
        }
    }
}
