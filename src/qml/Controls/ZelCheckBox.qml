import QtQuick
import Velmor
import QtQuick.Layouts
import QtQuick.Templates as T

// Check box drawn with two theme images, labelled by a title and a hint. It has no disabled
// image: a disabled check box shows its state through the label's disabled colour.
T.CheckBox {
    id: control

    property string hint: ""

    // Typed, so that it is compiled ahead of time: the image's binding runs in the interpreter,
    // which must not look up an enum of the Qt namespace (see ZelFocusRing).
    function fullyChecked(): bool {
        return control.checkState === Qt.Checked
    }

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    spacing: 16

    indicator: ZelVectorImage {
        x: control.mirrored && control.text !== "" ? control.width - width - control.rightPadding
                                                   : control.leftPadding
        y: control.topPadding
        width: 20
        height: 20
        // A partially checked box shows the unchecked image.
        source: App.theme.resourcesPath + "images/checkbox/" + (control.fullyChecked() ? "on.svg" : "off.svg")

        ZelFocusRing {
            control: control
            innerRadius: 4
        }
    }

    // The row places its parts for either direction itself, so it is never mirrored again.
    // The image is sized explicitly: its own implicit size is 0 until it has loaded.
    contentItem: RowLayout {
        spacing: 0
        LayoutMirroring.enabled: false

        Item {
            Layout.preferredWidth: control.indicator ? control.indicator.width : 0
            Layout.preferredHeight: control.indicator ? control.indicator.height : 0
            visible: !control.mirrored
        }

        ZelControlLabel {
            text: control.text
            hint: control.hint
            gap: control.spacing
            indicatorFirst: !control.mirrored
        }

        Item {
            Layout.preferredWidth: control.indicator ? control.indicator.width : 0
            Layout.preferredHeight: control.indicator ? control.indicator.height : 0
            visible: control.mirrored
        }
    }
}
