import QtQuick
import QtTest

import "qrc:/qml/Velmor/Controls"

Item {
    id: root

    width: 500
    height: 400

    Component {
        id: menuComponent

        ZelMenuList { }
    }

    SignalSpy {
        id: clickedSpy

        signalName: "itemClicked"
    }

    TestCase {
        name: "ZelMenuList"
        when: windowShown

        // A warning (binding loop, type error, missing image) is a fault of the control.
        function init() {
            failOnWarning(/.?/)
        }

        function createMenu(properties) {
            const menu = createTemporaryObject(menuComponent, root, properties || {})
            verify(menu)
            clickedSpy.clear()
            clickedSpy.target = menu
            return menu
        }

        function rows(menu) {
            const result = []
            const column = findChild(menu.contentItem, "rows")
            verify(column, "the rows' column")
            const children = column.children
            for (let i = 0; i < children.length; ++i) {
                if (children[i].text !== undefined)
                    result.push(children[i])
            }
            return result
        }

        function openMenu(menu) {
            menu.popup(root, 20, 20)
            tryCompare(menu, "opened", true)
            waitForItemPolished(menu.contentItem)
        }

        function test_emptyMenuIsPaddingsOnly() {
            const menu = createMenu()
            compare(menu.implicitWidth, 320)
            compare(menu.implicitHeight, 2 * App.theme.controlRadius)
            compare(menu.background.color, App.theme.colorPresetActive)
            compare(menu.background.border.color, App.theme.colorButtonPressed)
            compare(menu.background.radius, App.theme.controlRadius)
        }

        function test_rows() {
            const menu = createMenu({ menuItems: ["Load", "Save", "Reset"] })
            openMenu(menu)
            const items = rows(menu)
            compare(items.length, 3)
            compare(items[0].text, "Load")
            compare(items[2].text, "Reset")
            compare(items[1].y, App.theme.controlButtonHeight)
            compare(items[0].width, menu.width - 2)
            compare(items[0].height, App.theme.controlButtonHeight)
            compare(menu.implicitHeight, 3 * App.theme.controlButtonHeight + 2 * App.theme.controlRadius)
            compare(items[0].font.pixelSize, App.theme.fontSizeTitle)
            verify(items[0].font.bold)
            compare(items[0].contentItem.color, App.theme.colorButton)
        }

        function test_rowHoverColour() {
            const menu = createMenu({ menuItems: ["Load", "Save"] })
            openMenu(menu)
            const items = rows(menu)
            compare(items[0].background.color, App.theme.colorPresetActive)
            mouseMove(items[0])
            tryCompare(items[0], "hovered", true)
            compare(items[0].background.color, App.theme.colorPresetHovered)
            compare(items[1].background.color, App.theme.colorPresetActive)
        }

        function test_clickReportsIndexAfterClosing() {
            const menu = createMenu({ menuItems: ["Load", "Save", "Reset"] })
            openMenu(menu)
            let visibleWhenReported = true
            menu.itemClicked.connect(function() { visibleWhenReported = menu.visible })
            mouseClick(rows(menu)[2])
            compare(clickedSpy.count, 1)
            compare(clickedSpy.signalArguments[0][0], 2)
            verify(!visibleWhenReported, "the menu has closed before it reports the click")
        }

        // Opened at the pointer near an edge of the window, the menu keeps its size and moves
        // inside the window, so every row can still be clicked.
        function test_openedNearAnEdgeStaysWhole_data() {
            return [
                { tag: "room enough", x: 20, y: 20 },
                { tag: "right edge", x: 480, y: 20 },
                { tag: "bottom edge", x: 20, y: 380 },
                { tag: "bottom-right corner", x: 495, y: 395 },
            ]
        }

        function test_openedNearAnEdgeStaysWhole(data) {
            const menu = createMenu({ menuItems: ["1.0.1", "1.0.2", "1.0.3", "1.0.4"] })
            menu.popup(root, data.x, data.y)
            tryCompare(menu, "opened", true)
            compare(menu.width, 320)
            compare(menu.height, 4 * App.theme.controlButtonHeight + 2 * App.theme.controlRadius)
            const topLeft = menu.contentItem.mapToItem(root, -menu.leftPadding, -menu.topPadding)
            verify(topLeft.x >= 0 && topLeft.x + menu.width <= root.width, "across: " + topLeft.x)
            verify(topLeft.y >= 0 && topLeft.y + menu.height <= root.height, "down: " + topLeft.y)
            if (data.tag === "room enough") {
                compare(topLeft.x, data.x)
                compare(topLeft.y, data.y)
            }
            mouseClick(rows(menu)[3])
            compare(clickedSpy.count, 1)
            compare(clickedSpy.signalArguments[0][0], 3)
        }

        // A list longer than the window holds (rollback versions come from a server) keeps every
        // row within reach: the menu stays inside the window and its rows scroll under the
        // wheel, down to the last one, which is the one that leaves a rollback.
        function test_longListScrollsToItsLastRow() {
            const names = []
            for (let i = 0; i < 30; ++i)
                names.push("Rollback firmware to 1.0." + i)
            names.push("Install the latest firmware")
            const menu = createMenu({ menuItems: names })
            openMenu(menu)
            const topLeft = menu.contentItem.mapToItem(root, -menu.leftPadding, -menu.topPadding)
            verify(topLeft.y >= 0 && topLeft.y + menu.height <= root.height, "inside: " + topLeft.y)
            const last = rows(menu)[names.length - 1]
            const lastInside = () => {
                const y = last.mapToItem(root, 0, 0).y
                const menuTop = menu.contentItem.mapToItem(root, 0, 0).y
                return y >= menuTop && y + last.height <= menuTop + menu.contentItem.height
            }
            verify(!lastInside(), "the last row starts below the menu's end")
            for (let turns = 0; turns < 60 && !lastInside(); ++turns)
                mouseWheel(menu.contentItem, 40, menu.contentItem.height / 2, 0, -120)
            tryVerify(lastInside, 5000, "the wheel brings the last row into the menu")
            mouseClick(last)
            compare(clickedSpy.count, 1)
            compare(clickedSpy.signalArguments[0][0], names.length - 1)
        }

        // Tab walks the rows of such a list down to its last, each row focused in sight, and
        // Space chooses the focused row.
        function test_longListFollowsTheKeyboardFocus() {
            const names = []
            for (let i = 0; i < 30; ++i)
                names.push("Rollback firmware to 1.0." + i)
            names.push("Install the latest firmware")
            const menu = createMenu({ menuItems: names })
            openMenu(menu)
            const all = rows(menu)
            for (let i = 0; i < names.length; ++i) {
                keyClick(Qt.Key_Tab)
                const focused = root.Window.activeFocusItem
                compare(focused, all[i])
                const top = focused.mapToItem(menu.contentItem, 0, 0).y
                verify(top >= 0 && top + focused.height <= menu.contentItem.height,
                       "row " + i + " lies at " + top + " in a menu " + menu.contentItem.height + " high")
            }
            keyClick(Qt.Key_Space)
            compare(clickedSpy.count, 1)
            compare(clickedSpy.signalArguments[0][0], names.length - 1)
        }

        function test_closingReportsNothing_data() {
            return [
                { tag: "escape", escape: true },
                { tag: "press outside", escape: false },
            ]
        }

        function test_closingReportsNothing(data) {
            const menu = createMenu({ menuItems: ["Load", "Save"] })
            openMenu(menu)
            if (data.escape)
                keyClick(Qt.Key_Escape)
            else
                mouseClick(root, root.width - 5, root.height - 5)
            tryCompare(menu, "visible", false)
            compare(clickedSpy.count, 0)
        }
    }
}
