import QtQuick
import Velmor
import QtQuick.Layouts
import QtQuick.Templates as T

// The room of a screen's pages. A page lays itself out in the room it is given down to the size
// it needs; on a small or scaled screen the room can be smaller than that, and the page then
// scrolls inside it instead of being cut off: by the wheel (with Shift, or a sideways wheel,
// across), by the two bars at the room's edges, and by the keyboard, which brings the control it
// reaches into sight. Where the page fits, nothing scrolls, and the room looks as if it were not
// there.
Flickable {
    id: root

    // The page shown, whose implicit size is the size it needs.
    property Item page: null
    // Room kept around a control brought into sight, for its focus ring.
    property real focusMargin: 8

    // The layout that lays the page out, whose least size is the page's: a page's implicit size
    // is the size it prefers, and its tiles take their content's height only as they fill it.
    readonly property Item pageLayout: {
        const shown = page instanceof Loader ? page.item : page
        if (!shown)
            return null
        if (root.isLayout(shown))
            return shown
        for (let i = 0; i < shown.children.length; ++i) {
            if (root.isLayout(shown.children[i]))
                return shown.children[i]
        }
        return null
    }
    readonly property real neededWidth: pageLayout ? pageLayout.Layout.minimumWidth : 0
    readonly property real neededHeight: pageLayout ? pageLayout.Layout.minimumHeight : 0

    contentWidth: Math.max(width, neededWidth)
    contentHeight: Math.max(height, neededHeight)
    clip: contentWidth > width || contentHeight > height
    // Moved by the wheel, the bars and the keyboard only: a drag belongs to the page's own
    // controls (the sliders, the dial).
    interactive: false
    boundsBehavior: Flickable.StopAtBounds

    // A new page, or a page that now fits, starts from its top-left corner.
    onPageChanged: {
        contentX = 0
        contentY = 0
    }
    onContentWidthChanged: contentX = clampX(contentX)
    onContentHeightChanged: contentY = clampY(contentY)
    onWidthChanged: contentX = clampX(contentX)
    onHeightChanged: contentY = clampY(contentY)

    function clampX(x: real): real {
        return Math.max(0, Math.min(x, contentWidth - width))
    }

    function clampY(y: real): real {
        return Math.max(0, Math.min(y, contentHeight - height))
    }

    // Brings the item, a part of the page, wholly into sight where it can be. An item larger than
    // the room stays where it is while a part of it shows (a band slider that a click has just
    // focused must not move under the pointer); out of sight, it shows its top-left part.
    function bringIntoSight(item: Item) {
        const box = item.mapToItem(root.contentItem, 0, 0, item.width, item.height)
        contentX = clampX(sightStart(box.x, box.width, contentX, width))
        contentY = clampY(sightStart(box.y, box.height, contentY, height))
    }

    // Where the room's side of `length` starts, now at `start`, so that the span of `size` from
    // `from` is in sight along it.
    function sightStart(from: real, size: real, start: real, length: real): real {
        if (size + 2 * focusMargin > length) {
            const partlyInSight = from + size > start && from < start + length
            return partlyInSight ? start : from - focusMargin
        }
        if (from + size + focusMargin > start + length)
            start = from + size + focusMargin - length
        if (from - focusMargin < start)
            start = from - focusMargin
        return start
    }

    function isLayout(item: Item): bool {
        return item instanceof ColumnLayout || item instanceof RowLayout || item instanceof GridLayout
    }

    function holds(item: Item): bool {
        for (let parentItem = item; parentItem; parentItem = parentItem.parent) {
            if (parentItem === root.contentItem)
                return true
        }
        return false
    }

    // The keyboard's way through the page: the control that takes the focus is brought into
    // sight, as far as the room allows.
    Connections {
        target: root.Window.window

        function onActiveFocusItemChanged() {
            const focused = root.Window.window ? root.Window.window.activeFocusItem : null
            if (focused && root.holds(focused))
                root.bringIntoSight(focused)
        }
    }

    // One notch of the wheel (120) moves three lines of about 20 pixels.
    function wheelAcross(delta: real) {
        contentX = clampX(contentX - delta / 2)
    }

    function wheelDown(delta: real) {
        contentY = clampY(contentY - delta / 2)
    }

    // The wheel over the page, where no control below took it: up and down, or across with
    // Shift. A wheel handler takes the wheel of its own orientation only (vertical unless told):
    // a sideways wheel (a tilting wheel, a touchpad's sideways swipe) has the second one.
    WheelHandler {
        target: null
        enabled: root.contentWidth > root.width || root.contentHeight > root.height
        onWheel: (event) => {
            if ((event.modifiers & Qt.ShiftModifier) && event.angleDelta.x === 0)
                root.wheelAcross(event.angleDelta.y)
            else
                root.wheelDown(event.angleDelta.y)
        }
    }

    WheelHandler {
        target: null
        orientation: Qt.Horizontal
        enabled: root.contentWidth > root.width
        onWheel: (event) => root.wheelAcross(event.angleDelta.x)
    }

    component Bar: T.ScrollBar {
        id: bar

        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 2
        minimumSize: 0.1
        policy: size < 1 ? T.ScrollBar.AlwaysOn : T.ScrollBar.AlwaysOff
        visible: size < 1

        contentItem: Rectangle {
            implicitWidth: 6
            implicitHeight: 6
            radius: 3
            color: bar.pressed ? App.theme.colorTextHighlighted
                 : bar.hovered ? App.theme.colorText
                 : App.theme.colorPresetHovered
        }
    }

    // The bars lie over the room's right and bottom edges (children of the room itself, not of
    // the page that moves), each as long as the room's side and moving the page when dragged.
    Bar {
        objectName: "verticalBar"
        parent: root
        orientation: Qt.Vertical
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        size: root.visibleArea.heightRatio
        position: root.visibleArea.yPosition
        onPositionChanged: {
            if (pressed)
                root.contentY = root.clampY(position * root.contentHeight)
        }
    }

    Bar {
        objectName: "horizontalBar"
        parent: root
        orientation: Qt.Horizontal
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        size: root.visibleArea.widthRatio
        position: root.visibleArea.xPosition
        onPositionChanged: {
            if (pressed)
                root.contentX = root.clampX(position * root.contentWidth)
        }
    }
}
