import QtQuick
import QtQuick.Window
import QtTest
import "qrc:/qml/Velmor/Items"

// The main window's screen switch: a screen comes on view only once whole (built, its pictures
// loaded), in one frame, the one before staying on view until then; a screen built ahead comes
// in the frame in which it is wanted; a screen that has been on view is never shown again.
TestCase {
    id: testCase
    name: "ItemScreenSwitch"
    width: 400
    height: 300
    visible: true
    when: windowShown

    // A screen whose picture stays loading (held by the test's network) until `ready` is set.
    component TestScreen: Rectangle {
        property bool ready: true
        property int bottomLeftRadius: 0
        property int bottomRightRadius: 0

        color: "steelblue"
        Component.onDestruction: testCase.destroyedScreens.push(objectName)

        Image {
            objectName: "picture"
            width: 10
            height: 10
            source: parent.ready ? "" : "https://images.example.com/held.png"
        }
    }

    Component { id: screenA; TestScreen { objectName: "screenA" } }
    Component { id: screenB; TestScreen { objectName: "screenB" } }
    // Not whole until the test says so.
    Component { id: slowScreen; TestScreen { objectName: "slowScreen"; ready: false } }

    Component {
        id: switchComponent

        ItemScreenSwitch {
            anchors.fill: parent
        }
    }

    // A window not shown yet, which draws no frames: the main window before its first frame.
    Component {
        id: hiddenWindowComponent

        Window {
            property alias screenSwitch: hiddenSwitch

            width: 200
            height: 200
            visible: false

            ItemScreenSwitch {
                id: hiddenSwitch

                anchors.fill: parent
            }
        }
    }

    property var screenSwitch: null
    // One entry per frame, after its layout pass: the screens on view in that frame.
    property var framesOnView: []
    // The screens that the switch has built, in order, and those destroyed since.
    property var built: []
    property var destroyedScreens: []

    function onView(item) {
        let opacity = 1
        for (let node = item; node; node = node.parent) {
            if (!node.visible)
                return false
            opacity *= node.opacity
        }
        return opacity > 0
    }

    function noteFrame() {
        const names = []
        for (const screen of built) {
            if (screen && onView(screen))
                names.push(screen.objectName)
        }
        framesOnView.push(names.join(","))
    }

    function init() {
        framesOnView = []
        built = []
        destroyedScreens = []
        screenSwitch = createTemporaryObject(switchComponent, testCase)
        verify(screenSwitch)
        screenSwitch.screenLoaded.connect(screen => built.push(screen))
        testCase.Window.window.afterAnimating.connect(noteFrame)
    }

    function cleanup() {
        testCase.Window.window.afterAnimating.disconnect(noteFrame)
    }

    // The screens on view over the frames from `from` on, each frame's entry once.
    function viewsSince(from) {
        const views = []
        for (const view of framesOnView.slice(from)) {
            if (views[views.length - 1] !== view)
                views.push(view)
        }
        return views
    }

    // Until a frame shows the screen of that name.
    function waitForScreen(name) {
        tryVerify(() => screenSwitch.item && screenSwitch.item.objectName === name
                  && screenSwitch.status === Loader.Ready
                  && framesOnView[framesOnView.length - 1] === name, 5000, name + " on view")
    }

    function test_firstScreenComesWhole() {
        screenSwitch.wanted = slowScreen
        tryVerify(() => built.length === 1)
        wait(100)
        compare(screenSwitch.item.objectName, "blank", "nothing is on view while the first screen is not whole")
        compare(screenSwitch.status, Loader.Loading)
        verify(!onView(built[0]))
        built[0].ready = true
        waitForScreen("slowScreen")
        verify(onView(built[0]))
        compare(viewsSince(0).filter(view => view !== "").length, 1)
    }

    function test_nextScreenComesWholeInOneFrame() {
        screenSwitch.wanted = screenA
        waitForScreen("screenA")
        const first = screenSwitch.item
        const from = framesOnView.length
        screenSwitch.wanted = slowScreen
        tryVerify(() => built.length === 2)
        wait(100)
        compare(screenSwitch.item, first, "the screen before stays on view")
        compare(screenSwitch.status, Loader.Loading)
        verify(screenSwitch.switching)
        verify(onView(first))
        verify(!onView(built[1]))
        built[1].ready = true
        waitForScreen("slowScreen")
        verify(!screenSwitch.switching)
        // Every frame showed one screen: the old one up to the frame in which the new one came.
        compare(viewsSince(from), ["screenA", "slowScreen"])
        // The screen before is gone.
        tryCompare(testCase, "destroyedScreens", ["screenA"])
    }

    function test_preparedScreenComesInTheFrameItIsWanted() {
        screenSwitch.wanted = screenA
        screenSwitch.prepared = screenB
        waitForScreen("screenA")
        tryVerify(() => built.length === 2)
        const prepared = built.find(screen => screen.objectName === "screenB")
        verify(prepared)
        verify(!onView(prepared))
        const from = framesOnView.length
        screenSwitch.wanted = screenB
        tryVerify(() => framesOnView.length > from, 5000, "a frame comes")
        compare(screenSwitch.item, prepared, "the screen built ahead is the one shown")
        compare(screenSwitch.status, Loader.Ready)
        compare(viewsSince(from), ["screenB"], "no frame went by with the old screen")
        compare(built.length, 2)
    }

    function test_shownScreenStartsAfreshWhenWantedAgain_data() {
        return [
            { tag: "after the other was shown", waitForOther: true },
            { tag: "before the other was whole", waitForOther: false },
            { tag: "before the other was whole, not kept", waitForOther: false, keep: false },
        ]
    }

    function test_shownScreenStartsAfreshWhenWantedAgain(data) {
        screenSwitch.keepReplaced = data.keep !== false
        screenSwitch.wanted = screenA
        waitForScreen("screenA")
        const first = screenSwitch.item
        screenSwitch.wanted = data.waitForOther ? screenB : slowScreen
        if (data.waitForOther)
            waitForScreen("screenB")
        else
            tryVerify(() => built.length === 2)
        screenSwitch.wanted = screenA
        tryVerify(() => screenSwitch.item && screenSwitch.item !== first
                  && screenSwitch.item.objectName === "screenA", 5000, "a new screenA")
        compare(screenSwitch.status, Loader.Ready)
        tryVerify(() => destroyedScreens.includes("screenA"), 5000, "the first screenA destroyed")
    }

    // A screen whose data has gone leaves at once: the area stays empty until the next is whole.
    function test_replacedScreenLeavesAtOnceWhenNotKept() {
        screenSwitch.wanted = screenA
        waitForScreen("screenA")
        const from = framesOnView.length
        screenSwitch.keepReplaced = false
        screenSwitch.wanted = slowScreen
        compare(screenSwitch.item.objectName, "blank")
        tryVerify(() => built.length === 2)
        tryVerify(() => framesOnView.length > from + 1)
        compare(viewsSince(from), [""])
        built[1].ready = true
        waitForScreen("slowScreen")
        compare(viewsSince(from), ["", "slowScreen"])
    }

    // A screen wanted, and prepared, while its component still compiles, then left for another
    // before it has compiled: the other is built once and stays, the first is prepared once it
    // has compiled, and comes when wanted again.
    function test_screenLeftWhileCompiling() {
        const names = []
        screenSwitch.screenLoaded.connect(screen => names.push(screen.objectName))
        const compiling = Qt.createComponent(Qt.resolvedUrl("data/CompiledApartScreen.qml"), Component.Asynchronous)
        // The loader thread can finish so small a file in the moment before the engine looks at
        // it (a busy machine may hold this thread there): then nothing is left to wait for.
        if (compiling.status !== Component.Loading)
            skip("the component compiled before it could be wanted")
        screenSwitch.prepared = compiling
        screenSwitch.wanted = compiling
        screenSwitch.wanted = screenA
        waitForScreen("screenA")
        tryCompare(compiling, "status", Component.Ready)
        const first = screenSwitch.item
        tryCompare(names, "length", 2)
        wait(200)
        compare(screenSwitch.item, first)
        compare(names.slice().sort(), ["compiledApart", "screenA"], "screenA built once, the prepared screen once compiled")
        screenSwitch.wanted = compiling
        waitForScreen("compiledApart")
        compare(names.length, 2, "the prepared screen comes")
    }

    // The timers below `object` that are running and repeat.
    function repeatingTimers(object) {
        let found = []
        if (object instanceof Timer && object.running && object.repeat)
            found.push(object)
        const children = object.data ?? []
        for (let i = 0; i < children.length; ++i)
            found = found.concat(repeatingTimers(children[i]))
        return found
    }

    // In a window that draws no frames, a screen waiting for its picture comes as soon as the
    // picture's status changes, with nothing looking at it again and again meanwhile.
    function test_screenComesUponItsPictureInAHiddenWindow() {
        const window = createTemporaryObject(hiddenWindowComponent, testCase)
        const hidden = window.screenSwitch
        const screens = []
        hidden.screenLoaded.connect(screen => screens.push(screen))
        hidden.wanted = slowScreen
        tryVerify(() => screens.length === 1)
        verify(hidden.switching)
        compare(hidden.item.objectName, "blank")
        compare(repeatingTimers(hidden), [], "no timer polls the screen")
        screens[0].ready = true
        tryCompare(hidden, "item", screens[0], 5000, "the screen comes once its picture is given up")
        verify(!hidden.switching)
        compare(hidden.status, Loader.Ready)
    }

    function test_screensGetTheBottomRadius() {
        screenSwitch.screenRadius = 8
        screenSwitch.wanted = screenA
        waitForScreen("screenA")
        compare(screenSwitch.item.bottomLeftRadius, 8)
        compare(screenSwitch.item.bottomRightRadius, 8)
        screenSwitch.screenRadius = 0
        compare(screenSwitch.item.bottomLeftRadius, 0)
    }

    function test_screenOnViewHoldsTheFocus() {
        screenSwitch.focus = true
        screenSwitch.wanted = screenA
        waitForScreen("screenA")
        verify(screenSwitch.item.activeFocus || screenSwitch.item.parent.activeFocus)
        screenSwitch.wanted = screenB
        waitForScreen("screenB")
        verify(screenSwitch.item.parent.activeFocus)
    }
}
