import QtQuick
import QtQuick.Layouts

import Velmor

// The microphone's noise-removal level, as the Sound and Microphone pages both offer it: the
// title (named after the headset model) with its hint, and the Off/Low/High buttons. The owner
// drives `level` from its setting and writes the setting in `onLevelClicked`.
ColumnLayout {
    id: root

    // The headset model, UIKestrinModel's kestrinType: the first model calls it noise suppression.
    property int kestrinType: UIKestrinModel.None
    // The selected level, 0 (Off) to 2 (High); any other value selects no button.
    property int level: -1

    // Only a user's click emits it, with the level clicked.
    signal levelClicked(int level)

    ItemDescriptionText {
        objectName: "noiseRemovalTitle"
        text: root.kestrinType === UIKestrinModel.Kestrin_1
              ? qsTr("Noise Suppression") : qsTr("DAMPRA - AI Noise Removal")
        hint: qsTr("Enhances voice clarity by removing background noise from the microphone signal.")
        Layout.fillWidth: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    ItemButtonGroup {
        objectName: "micFilterGroup"
        model: [qsTr("Off"), qsTr("Low"), qsTr("High")]
        Layout.fillWidth: true

        onClicked: root.levelClicked(currentIndex)

        Binding on currentIndex {
            value: root.level
        }
    }
}
