import QtQuick
import QtQuick.Layouts

import "../Items"

// The label of a switch or a check box, in the control's content row: the control's text as the
// title and its hint below, with the control's spacing between it and the indicator's place. It
// fills the width and height the row leaves it, and takes no room at all while both texts are
// empty.
RowLayout {
    id: root

    property alias text: description.text
    property alias hint: description.hint
    // The room between the label and the indicator.
    property real gap: 0
    // The indicator is at the label's left, so the gap comes before the label rather than after.
    property bool indicatorFirst: false

    spacing: 0
    visible: root.text !== "" || root.hint !== ""
    Layout.fillWidth: true
    Layout.fillHeight: true

    Item {
        Layout.preferredWidth: root.gap
        visible: root.indicatorFirst
    }

    ItemDescriptionText {
        id: description

        objectName: "label"
        Layout.fillWidth: true
        Layout.fillHeight: true
    }

    Item {
        Layout.preferredWidth: root.gap
        visible: !root.indicatorFirst
    }
}
