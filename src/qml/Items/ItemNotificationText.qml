import QtQuick
import Velmor
import QtQuick.Layouts

import "../Controls"
import "WebAddress.js" as WebAddress

// The card of a text notification or of an update notice: the "New" mark, the date, a close
// button, the wrapped message, and an Update or Open button where they apply. It knows nothing
// of the notifications model: its user binds the properties and reacts to the signals.
Rectangle {
    id: root

    // The message as received; the card shows at most `internal.shownLength` characters of it.
    property string text: ""
    property string link: ""
    property alias isNew: itemNew.visible
    property bool isUpdate: false
    // Already formatted by the user of the card.
    property alias date: dateLabel.text

    signal hide()
    signal updateClicked()

    QtObject {
        id: internal

        readonly property bool canOpenLink: WebAddress.isWebAddress(root.link)
        // A card is a few lines in a narrow drawer. Wrapping one long word costs Qt time that grows
        // with the square of its length: a feed item of one unbroken megabyte froze the window
        // for minutes. Beyond this the message is cut and ends in an ellipsis.
        readonly property int shownLength: 2000
        readonly property string shownText: {
            const text = root.text
            if (text.length <= internal.shownLength)
                return text
            let end = internal.shownLength
            // Never half a character: a surrogate pair stays whole or goes whole.
            const code = text.charCodeAt(end - 1)
            if (code >= 0xD800 && code <= 0xDBFF)
                end -= 1
            return text.slice(0, end) + "\u2026"
        }
    }

    implicitWidth: mainLayout.implicitWidth + mainLayout.anchors.leftMargin + mainLayout.anchors.rightMargin
    implicitHeight: mainLayout.implicitHeight + mainLayout.anchors.topMargin + mainLayout.anchors.bottomMargin
    color: App.theme.colorPresetActive
    border.width: 1
    border.color: App.theme.colorPresetHovered
    radius: 12

    ColumnLayout {
        id: mainLayout

        anchors.fill: parent
        anchors.margins: 12

        RowLayout {
            Layout.fillWidth: true

            ItemNew {
                id: itemNew
                objectName: "itemNew"
            }

            ZelText {
                id: dateLabel
                objectName: "dateLabel"

                font.pixelSize: App.theme.fontSizeCaptionSmall
            }

            Item {
                Layout.fillWidth: true
            }

            ZelButtonClose {
                id: closeBtn
                objectName: "closeBtn"

                onClicked: root.hide()
            }
        }

        ZelText {
            id: label
            objectName: "label"

            Layout.fillWidth: true
            text: internal.shownText
            // At word boundaries where possible, else anywhere.
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        ZelButton {
            objectName: "updateBtn"

            Layout.alignment: Qt.AlignRight
            visible: root.isUpdate
            text: qsTr("Update")

            onClicked: root.updateClicked()
        }

        ZelButton {
            objectName: "openBtn"

            Layout.alignment: Qt.AlignRight
            visible: internal.canOpenLink
            text: qsTr("Open")

            onClicked: Qt.openUrlExternally(root.link.trim())
        }
    }
}
