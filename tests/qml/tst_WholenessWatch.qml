import QtQuick
import QtTest
import Velmor

// Whether an item is whole (nothing of it on view still loading), and the signal that comes,
// instead of polling, once what held it up changes: a picture's or a loader's status, its
// visibility, its place in the tree.
TestCase {
    id: testCase
    name: "WholenessWatch"
    width: 200
    height: 200
    visible: true
    when: windowShown

    // A picture from another machine stays loading (the test's network holds it) while `held`.
    component HeldPicture: Image {
        property bool held: true

        width: 10
        height: 10
        source: held ? "https://images.example.com/held.png" : ""
    }

    Component {
        id: treeComponent

        Item {
            property alias box: box
            property alias middle: middle
            property alias picture: picture

            Item {
                id: box

                Item {
                    id: middle

                    HeldPicture { id: picture; objectName: "picture" }
                }
            }
        }
    }

    Component {
        id: plainComponent

        Item {
            Rectangle { width: 10; height: 10 }
            Text { text: "plain" }
        }
    }

    // A picture of the module's own, decoded on a thread of its own.
    Component {
        id: decodedComponent

        Item {
            property alias picture: picture

            Image {
                id: picture

                asynchronous: true
                source: Qt.resolvedUrl("data/wide.svg")
            }
        }
    }

    // Built apart; once built, the page brings a picture of its own, still loading.
    Component {
        id: loaderComponent

        Item {
            property alias loader: loader

            Loader {
                id: loader

                asynchronous: true
                sourceComponent: Component {
                    Item {
                        property alias picture: picture

                        Repeater {
                            model: 50
                            Rectangle { width: 2; height: 2 }
                        }
                        HeldPicture { id: picture }
                    }
                }
            }
        }
    }

    Component {
        id: watchComponent

        WholenessWatch {}
    }

    Component {
        id: spyComponent

        SignalSpy { signalName: "progressed" }
    }

    property WholenessWatch watch: null
    property SignalSpy progressed: null

    function init() {
        watch = createTemporaryObject(watchComponent, testCase)
        progressed = createTemporaryObject(spyComponent, testCase, { target: watch })
    }

    function test_whole_data() {
        return [
            { tag: "nothing", tree: null, whole: false },
            { tag: "no picture or loader", tree: plainComponent, whole: true },
            { tag: "a picture loading", tree: treeComponent, whole: false },
            { tag: "a picture loading, hidden", tree: treeComponent, hide: "picture", whole: true },
            { tag: "a picture loading in a hidden item", tree: treeComponent, hide: "box", whole: true },
            { tag: "a picture given up", tree: treeComponent, release: true, whole: true },
            { tag: "a loader loading", tree: loaderComponent, whole: false },
        ]
    }

    function test_whole(data) {
        const tree = data.tree ? createTemporaryObject(data.tree, testCase) : null
        if (data.hide)
            tree[data.hide].visible = false
        if (data.release)
            tree.picture.held = false
        compare(watch.isWhole(tree), data.whole)
        compare(watch.look(tree), data.whole)
    }

    function test_pictureDoneBringsProgress() {
        const tree = createTemporaryObject(decodedComponent, testCase)
        verify(tree.picture.status === Image.Loading, "the picture decodes apart")
        verify(!watch.look(tree))
        progressed.wait(5000)
        compare(tree.picture.status, Image.Ready)
        verify(watch.look(tree))
    }

    // What keeps the item from being whole changes status, visibility or place: the owner is
    // told, once, and finds the item whole when it looks again.
    function test_waitedForChanges_data() {
        return [
            { tag: "given up", change: tree => tree.picture.held = false },
            { tag: "hidden", change: tree => tree.picture.visible = false },
            { tag: "item above hidden", change: tree => tree.box.visible = false },
            { tag: "moved out", change: tree => tree.picture.parent = testCase },
            { tag: "item above moved out", change: tree => tree.middle.parent = testCase },
            { tag: "destroyed", change: tree => tree.picture.destroy() },
            { tag: "item above destroyed", change: tree => tree.box.destroy() },
        ]
    }

    function test_waitedForChanges(data) {
        const tree = createTemporaryObject(treeComponent, testCase)
        verify(!watch.look(tree))
        compare(progressed.count, 0)
        data.change(tree)
        progressed.wait(5000)
        verify(watch.look(tree))
        compare(progressed.count, 1)
    }

    // A loader that finishes brings parts of its own: each look finds what holds the item up
    // now, so a picture that came with the page is waited for in turn.
    function test_partsMadeMeanwhileAreWaitedFor() {
        const tree = createTemporaryObject(loaderComponent, testCase)
        compare(tree.loader.status, Loader.Loading)
        verify(!watch.look(tree))
        progressed.wait(5000)
        compare(tree.loader.status, Loader.Ready)
        verify(!watch.look(tree), "the page's picture still loads")
        tree.loader.item.picture.held = false
        progressed.wait(5000)
        verify(watch.look(tree))
    }

    // One signal per look: changes after it wait for the owner to look again, and a new look
    // replaces what the one before watched, and a signal on its way for it.
    function test_oneSignalPerLook() {
        const first = createTemporaryObject(treeComponent, testCase)
        const second = createTemporaryObject(treeComponent, testCase)
        verify(!watch.look(first))
        verify(!watch.look(second))
        first.picture.held = false
        second.picture.visible = false
        second.picture.held = false
        progressed.wait(5000)
        compare(progressed.count, 1)

        // isWhole watches nothing.
        second.picture.visible = true
        second.picture.held = true
        verify(!watch.isWhole(second))
        second.picture.visible = false
        second.picture.visible = true

        // A look drops the signal on its way for the look before.
        first.picture.held = true
        verify(!watch.look(first))
        first.picture.held = false
        verify(watch.look(first))
        // Signals come in order: once one for a later look has come, a dropped one would have.
        verify(!watch.look(second))
        second.picture.visible = false
        progressed.wait(5000)
        compare(progressed.count, 2)
    }
}
