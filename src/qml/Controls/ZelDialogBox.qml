import QtQuick
import Velmor
import QtQuick.Layouts

// The body the dialogs share: a title block (an optional 16 × 16 icon before the bold title,
// then the text), and a button row with the dialog's own leading items, a filler, the negative
// action and the positive action at the right end, with an optional block between the two (a
// progress bar, for example). Enter and Return click the positive button while the button row is
// shown, wherever the keyboard focus is in the dialog (Cancel included: the positive button is the
// default button, as on most desktops); Space clicks the focused button itself. Escape clicks the
// negative one where escapeClicksNegative is set (elsewhere the close policy decides); a click on
// a disabled button does nothing. The dialog decides what the buttons do through
// positiveButtonClicked() and negativeButtonClicked().
ZelPopupDialog {
    id: root

    property alias imageSource: image.source
    property alias title: labelTitle.text
    property alias text: labelText.text
    property alias textFormat: labelText.textFormat
    property alias positiveText: positiveButton.text
    property alias negativeText: negativeButton.text
    // Whether the negative button is shown; a hidden one can still be clicked by Escape.
    property bool hasNegative: true
    property bool escapeClicksNegative: false
    // A text wrapped at the frame's inner width (600 less the padding on either side) instead of
    // a text that widens the dialog.
    property bool wrapText: false
    property bool showText: true
    property real headerMaximumWidth: Infinity
    // Whether Enter, Return and Escape act at all.
    property bool keysEnabled: true
    // Items below the text, inside the title block (an input, for example).
    property alias headerData: header.data
    // Items between the title block and the button row, shown while bodyShown is set.
    property alias bodyData: body.data
    property bool bodyShown: false
    // Buttons between the negative and the positive one, shown while extraButtonsShown is set.
    property alias extraButtonData: extraButtons.data
    property bool extraButtonsShown: false
    // Items at the left end of the button row (a connection state, for example).
    property alias leadingButtonData: leading.data

    readonly property alias buttonRow: buttonRow
    readonly property alias positiveButton: positiveButton
    readonly property alias negativeButton: negativeButton

    signal positiveButtonClicked()
    signal negativeButtonClicked()

    focus: true

    // The next opening starts with no control focused, as the first did: the popup is a focus
    // scope, and would hand the focus back to the control that had it last (a confirming button
    // reached by Tab would then be one Space away at every later opening). An opener that wants
    // a control focused asks for it once the dialog is open.
    onClosed: mainLayout.focus = true

    QtObject {
        id: internal

        // Enter and Return mean the default button, whichever control of the dialog has the
        // focus; a button that has the focus answers Space on its own.
        function clickDefaultButton() {
            if (buttonRow.visible)
                positiveButton.click()
        }

        // A focused button of the row that turns off or is hidden (a page that changes the
        // buttons, a click that started a step) must not keep the keyboard focus: a disabled
        // one hands it to the popup itself, where the dialog's keys no longer reach (Escape would
        // not cancel a driver removal under way), and a hidden one would still be clicked by
        // Space. The content takes it back, so the keys go on working.
        function reclaimKeyboardFocus() {
            const focused = mainLayout.Window.activeFocusItem
            if (root.visible && focused && (holdsContent(focused) || isOffButton(focused)))
                mainLayout.forceActiveFocus()
        }

        // Whether `focused` is the popup itself or its content item, left with the focus of a
        // button that was turned off.
        function holdsContent(focused: Item): bool {
            for (let item = mainLayout.parent; item; item = item.parent) {
                if (item === focused)
                    return true
                if (item === root.contentItem.parent)
                    break
            }
            return false
        }

        // Whether `focused` is a control of the dialog that is off or hidden.
        function isOffButton(focused: Item): bool {
            for (let item = focused; item; item = item.parent) {
                if (item === mainLayout)
                    return !focused.enabled || !isShown(focused)
            }
            return false
        }

        function isShown(item: Item): bool {
            for (; item && item !== mainLayout; item = item.parent) {
                if (!item.visible)
                    return false
            }
            return true
        }
    }

    // The popup's one child: it fills the content item, and its implicit size is the content's.
    ColumnLayout {
        id: mainLayout

        anchors.fill: parent
        spacing: 32
        focus: true

        Keys.enabled: root.keysEnabled
        Keys.onEnterPressed: internal.clickDefaultButton()
        Keys.onReturnPressed: internal.clickDefaultButton()
        Keys.onEscapePressed: (event) => {
            if (root.escapeClicksNegative)
                negativeButton.click()
            else
                event.accepted = false
        }

        ColumnLayout {
            id: header

            spacing: 16
            Layout.preferredWidth: root.wrapText ? 552 : -1
            Layout.maximumWidth: root.headerMaximumWidth

            RowLayout {
                spacing: App.theme.layoutRowSpacingSmall

                ZelVectorImage {
                    id: image

                    objectName: "image"
                    visible: String(source) !== ""
                    width: 16
                    height: 16
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                }

                ZelTextCaption {
                    id: labelTitle

                    objectName: "labelTitle"
                    font.pixelSize: App.theme.fontSizeTitle
                    font.bold: true
                }
            }

            ZelText {
                id: labelText

                objectName: "labelText"
                visible: root.showText
                color: App.theme.colorTextHighlighted
                font.pixelSize: App.theme.fontSizeTitle
                wrapMode: root.wrapText ? ZelText.WordWrap : ZelText.NoWrap
                Layout.fillWidth: root.wrapText
                Accessible.role: Accessible.StaticText
                // A screen reader reads the words, not the markup of a styled text.
                Accessible.name: textFormat === Text.StyledText ? text.replace(/<[^>]*>/g, " ") : text
            }
        }

        ColumnLayout {
            id: body

            spacing: 0
            visible: root.bodyShown
            Layout.fillWidth: true
        }

        RowLayout {
            id: buttonRow

            spacing: App.theme.layoutRowSpacingSmall

            onVisibleChanged: internal.reclaimKeyboardFocus()

            RowLayout {
                id: leading

                spacing: App.theme.layoutRowSpacingSmall
            }

            Item {
                Layout.fillWidth: true
            }

            ZelButtonHidden {
                id: negativeButton

                objectName: "cancelButton"
                visible: root.hasNegative
                text: qsTr("Cancel")
                onClicked: root.negativeButtonClicked()
                onEnabledChanged: internal.reclaimKeyboardFocus()
                onVisibleChanged: internal.reclaimKeyboardFocus()
            }

            RowLayout {
                id: extraButtons

                spacing: App.theme.layoutRowSpacingSmall
                visible: root.extraButtonsShown
            }

            ZelButton {
                id: positiveButton

                objectName: "confirmButton"
                text: qsTr("Confirm")
                onClicked: root.positiveButtonClicked()
                onEnabledChanged: internal.reclaimKeyboardFocus()
                onVisibleChanged: internal.reclaimKeyboardFocus()
            }
        }
    }
}
