pragma ComponentBehavior: Bound
import QtQuick

// A rectangle with a radius of its own for each corner, for the places that round only some
// corners (Qt Quick's Rectangle has one radius for all four). It needs no shaders. A radius is
// limited to half the shorter side.
//
// Where the shape allows, one Rectangle draws it whole, rounded at every corner and reaching
// beyond each side whose two corners are square, where a clip at the item's edge cuts it
// straight: those corners come out square. That holds when the rounded corners share one radius
// and every square corner lies on such a side, with no border (a side beyond the clip would lose
// it), which is how the screens round their corners. Any other shape is drawn in quarters, each
// showing the matching corner of a full-size Rectangle and clipping the rest. Quarters meet inside
// the item, and at a fractional scale (150 %) the seam can fall on the middle of a screen pixel,
// which neither clip then covers: a line of what lies below shows through.
Item {
    id: root

    property color color: "transparent"
    property real radius: 0
    property real topLeftRadius: root.radius
    property real topRightRadius: root.radius
    property real bottomLeftRadius: root.radius
    property real bottomRightRadius: root.radius
    property real borderWidth: 0
    property color borderColor: "transparent"

    QtObject {
        id: internal

        readonly property real splitX: Math.round(root.width / 2)
        readonly property real splitY: Math.round(root.height / 2)
        readonly property real maxRadius: Math.max(0, Math.min(root.width, root.height) / 2)

        readonly property real topLeft: bounded(root.topLeftRadius)
        readonly property real topRight: bounded(root.topRightRadius)
        readonly property real bottomLeft: bounded(root.bottomLeftRadius)
        readonly property real bottomRight: bounded(root.bottomRightRadius)
        readonly property real largest: Math.max(topLeft, topRight, bottomLeft, bottomRight)

        // The sides whose two corners are square.
        readonly property bool squareTop: topLeft === 0 && topRight === 0
        readonly property bool squareBottom: bottomLeft === 0 && bottomRight === 0
        readonly property bool squareLeft: topLeft === 0 && bottomLeft === 0
        readonly property bool squareRight: topRight === 0 && bottomRight === 0

        // One Rectangle draws the shape (see above).
        readonly property bool whole: {
            const corners = [[topLeft, squareTop || squareLeft], [topRight, squareTop || squareRight],
                             [bottomLeft, squareBottom || squareLeft], [bottomRight, squareBottom || squareRight]]
            if (corners.every(([corner]) => corner === largest))
                return true
            return root.borderWidth <= 0
                && corners.every(([corner, onSquareSide]) => corner === 0 ? onSquareSide : corner === largest)
        }

        function bounded(radius: real): real {
            return Math.min(Math.max(0, radius), maxRadius)
        }
    }

    // The whole shape. A side reaches beyond the item by the radius, so that its corners lie
    // outside the clip.
    Item {
        anchors.fill: parent
        visible: internal.whole
        clip: internal.largest > 0
              && (internal.squareTop || internal.squareBottom || internal.squareLeft || internal.squareRight)

        Rectangle {
            readonly property real beyond: internal.largest

            x: internal.squareLeft ? -beyond : 0
            y: internal.squareTop ? -beyond : 0
            width: root.width - x + (internal.squareRight ? beyond : 0)
            height: root.height - y + (internal.squareBottom ? beyond : 0)
            radius: internal.largest
            color: root.color
            border.width: root.borderWidth
            border.color: root.borderColor
        }
    }

    component Quarter: Item {
        id: quarter

        property real cornerRadius: 0
        property bool atRight: false
        property bool atBottom: false

        visible: !internal.whole
        x: quarter.atRight ? internal.splitX : 0
        y: quarter.atBottom ? internal.splitY : 0
        width: quarter.atRight ? root.width - internal.splitX : internal.splitX
        height: quarter.atBottom ? root.height - internal.splitY : internal.splitY
        clip: true

        Rectangle {
            x: -quarter.x
            y: -quarter.y
            width: root.width
            height: root.height
            radius: internal.bounded(quarter.cornerRadius)
            color: root.color
            border.width: root.borderWidth
            border.color: root.borderColor
        }
    }

    Quarter { cornerRadius: root.topLeftRadius }
    Quarter { cornerRadius: root.topRightRadius; atRight: true }
    Quarter { cornerRadius: root.bottomLeftRadius; atBottom: true }
    Quarter { cornerRadius: root.bottomRightRadius; atRight: true; atBottom: true }
}
