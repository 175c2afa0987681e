import QtQuick
import QtQuick.Templates as T
import QtTest

import "qrc:/qml/Velmor/Items"

// The loader that holds a page's dialog: opening fills the dialog first, then opens it and gives
// it the keyboard focus; an open dialog is filled again but not opened a second time.
Item {
    id: root

    width: 400
    height: 300

    Component {
        id: plainComponent

        T.Popup {
            property string label: ""
            // What the popup showed when it began to open.
            property string shownLabel: ""
            property int showCount: 0

            width: 100
            height: 100
            focus: true

            onAboutToShow: {
                shownLabel = label
                ++showCount
            }
        }
    }

    Component {
        id: namedFocusComponent

        T.Popup {
            function forceFocus() {
                second.forceActiveFocus()
            }

            width: 100
            height: 100

            Column {
                Rectangle {
                    objectName: "first"
                    width: 10
                    height: 10
                    focus: true
                    activeFocusOnTab: true
                }

                Rectangle {
                    id: second

                    objectName: "second"
                    width: 10
                    height: 10
                    activeFocusOnTab: true
                }
            }
        }
    }

    ItemPopupLoader {
        id: loader
    }

    TestCase {
        name: "ItemPopupLoader"
        when: windowShown

        function init() {
            failOnWarning(/.?/)
        }

        function cleanup() {
            loader.sourceComponent = undefined
        }

        function test_fillsBeforeOpening() {
            const popup = loader.open(plainComponent, held => { held.label = "first" })
            verify(popup)
            tryCompare(popup, "opened", true)
            compare(popup.shownLabel, "first")
            verify(popup.activeFocus, "the popup takes the focus")
        }

        function test_openPopupIsFilledAgainNotReopened() {
            const popup = loader.open(plainComponent, held => { held.label = "first" })
            tryCompare(popup, "opened", true)
            verify(loader.open(plainComponent, held => { held.label = "second" }) === popup)
            compare(popup.label, "second")
            compare(popup.showCount, 1)

            popup.close()
            tryCompare(popup, "visible", false)
            verify(loader.open(plainComponent, held => { held.label = "third" }) === popup,
                   "the closed popup is reused")
            tryCompare(popup, "opened", true)
            compare(popup.shownLabel, "third")
            compare(popup.showCount, 2)
        }

        function test_withoutFill() {
            const popup = loader.open(plainComponent)
            verify(popup)
            tryCompare(popup, "opened", true)
            compare(popup.shownLabel, "")
        }

        function test_namedControlTakesTheFocus() {
            const popup = loader.open(namedFocusComponent)
            tryCompare(popup, "opened", true)
            const second = findChild(popup.contentItem, "second")
            verify(second)
            verify(second.activeFocus)
        }
    }
}
