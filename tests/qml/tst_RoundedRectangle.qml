import QtQuick
import QtTest
import "qrc:/qml/Velmor/Controls"

TestCase {
    id: testCase
    name: "RoundedRectangle"
    width: 300
    height: 300
    visible: true
    when: windowShown

    Rectangle { anchors.fill: parent; color: "#000000" }

    Component {
        id: shapeComponent
        RoundedRectangle { x: 10; y: 10; width: 101; height: 61; color: "#ffffff" }
    }

    function test_eachCornerHasItsOwnRadius() {
        const shape = createTemporaryObject(shapeComponent, testCase,
                                            { topLeftRadius: 0, topRightRadius: 20, bottomLeftRadius: 20, bottomRightRadius: 0 })
        waitForRendering(shape)
        const image = grabImage(testCase)
        // Square corners are filled to the very corner pixel; rounded ones leave it empty.
        compare(image.pixel(10, 10), "#ffffff")
        compare(image.pixel(110, 10), "#000000")
        compare(image.pixel(10, 70), "#000000")
        compare(image.pixel(110, 70), "#ffffff")
        // The middle and the edges between corners are filled; nothing outside is.
        compare(image.pixel(60, 40), "#ffffff")
        compare(image.pixel(60, 10), "#ffffff")
        compare(image.pixel(10, 40), "#ffffff")
        compare(image.pixel(112, 40), "#000000")
    }

    function test_radiusSetsAllCorners() {
        const shape = createTemporaryObject(shapeComponent, testCase, { radius: 12 })
        compare(shape.topLeftRadius, 12)
        compare(shape.topRightRadius, 12)
        compare(shape.bottomLeftRadius, 12)
        compare(shape.bottomRightRadius, 12)
        shape.bottomRightRadius = 3
        compare(shape.topLeftRadius, 12)
    }

    // The rectangles that show, each with its radius.
    function shownRectangles(shape) {
        const shown = []
        for (let i = 0; i < shape.children.length; ++i) {
            const part = shape.children[i]
            if (part.visible)
                shown.push(part.children[0])
        }
        return shown
    }

    function test_quartersTileTheItemWithoutGapsOrOverlap() {
        // Two radii: drawn in quarters.
        const shape = createTemporaryObject(shapeComponent, testCase,
                                            { topLeftRadius: 6, topRightRadius: 3, bottomLeftRadius: 3, bottomRightRadius: 6 })
        let area = 0
        const quarters = []
        for (let i = 0; i < shape.children.length; ++i) {
            const q = shape.children[i]
            if (q.clip && q.visible) {
                quarters.push(q)
                area += q.width * q.height
            }
        }
        compare(quarters.length, 4)
        compare(shownRectangles(shape).length, 4)
        compare(area, shape.width * shape.height)
    }

    function test_tooLargeRadiusIsLimitedToHalfTheShorterSide_data() {
        return [
            { tag: "whole", corners: { radius: 100 } },
            { tag: "quarters", corners: { topLeftRadius: 100, topRightRadius: 10, bottomLeftRadius: 10, bottomRightRadius: 100 } },
        ]
    }

    function test_tooLargeRadiusIsLimitedToHalfTheShorterSide(data) {
        const shape = createTemporaryObject(shapeComponent, testCase, data.corners)
        const radii = shownRectangles(shape).map(rectangle => rectangle.radius)
        compare(Math.max(...radii), 30.5)
    }

    // A shape whose rounded corners share one radius and whose square corners lie on square
    // sides is one rectangle, with no seam inside it where a line of what lies below could show
    // at a fractional scale; its corners are as asked.
    function test_roundedSidesAreDrawnWhole_data() {
        return [
            { tag: "bottom corners", corners: [0, 0, 12, 12] },
            { tag: "top corners", corners: [12, 12, 0, 0] },
            { tag: "left corners", corners: [12, 0, 12, 0] },
            { tag: "bottom-right corner", corners: [0, 0, 0, 12] },
            { tag: "all corners", corners: [12, 12, 12, 12] },
            { tag: "no corner", corners: [0, 0, 0, 0] },
        ]
    }

    function test_roundedSidesAreDrawnWhole(data) {
        const [topLeft, topRight, bottomLeft, bottomRight] = data.corners
        const shape = createTemporaryObject(shapeComponent, testCase, { topLeftRadius: topLeft, topRightRadius: topRight,
                                                                         bottomLeftRadius: bottomLeft, bottomRightRadius: bottomRight })
        compare(shownRectangles(shape).length, 1)
        waitForRendering(shape)
        const image = grabImage(testCase)
        const corner = (radius) => radius > 0 ? "#000000" : "#ffffff"
        compare(image.pixel(10, 10), corner(topLeft), "top left")
        compare(image.pixel(110, 10), corner(topRight), "top right")
        compare(image.pixel(10, 70), corner(bottomLeft), "bottom left")
        compare(image.pixel(110, 70), corner(bottomRight), "bottom right")
        // Filled from edge to edge across the middle; nothing outside is.
        for (const [x, y] of [[60, 40], [60, 10], [60, 70], [10, 40], [110, 40]])
            compare(image.pixel(x, y), "#ffffff", x + "," + y)
        for (const [x, y] of [[9, 40], [111, 40], [60, 9], [60, 71]])
            compare(image.pixel(x, y), "#000000", x + "," + y)
    }

    function test_borderFollowsTheOuterEdgeOnly() {
        const shape = createTemporaryObject(shapeComponent, testCase,
                                            { radius: 0, color: "#000000", borderWidth: 2, borderColor: "#ff0000" })
        waitForRendering(shape)
        const image = grabImage(testCase)
        compare(image.pixel(10, 40), "#ff0000")
        compare(image.pixel(60, 11), "#ff0000")
        // No seam where the quarters meet.
        compare(image.pixel(60, 40), "#000000")
        compare(image.pixel(61, 41), "#000000")
    }
}
