import QtQuick
import QtQuick.Layouts

import Velmor

import "../Controls"
import "../Dialogs"
import "../Items"

// The equalizer page: the six built-in and four custom presets, one gain slider per band of the
// current custom preset, and resetting, loading, saving and renaming a custom preset.
Item {
    id: root

    implicitWidth: mainLayout.implicitWidth
    implicitHeight: mainLayout.implicitHeight
    enabled: internal.isFullHw

    QtObject {
        id: internal

        readonly property UIKestrinModel uiModel: App.uiModel as UIKestrinModel
        // Null-safe: the screen may outlive the headset model by a moment when the main window
        // switches to another screen.
        readonly property UIKesSettingsMediator settingsMediator: uiModel ? uiModel.settingsMediator : null
        readonly property UIKesEqBandsModel eqBandsModel: settingsMediator ? settingsMediator.eqBandsModel : null
        readonly property StringListModel customEqsNamesModel: settingsMediator ? settingsMediator.customEqsNamesModel
                                                                                : null
        readonly property bool isHardware: uiModel !== null && uiModel.category === UIModel.Hardware
        readonly property int currentEqIndex: settingsMediator ? settingsMediator.currentEqIndex : 0
        readonly property bool isFullHw: isHardware && uiModel.fwMediator !== null && !uiModel.fwMediator.isFwOnly
        readonly property bool isEqCustom: eqBandsModel ? eqBandsModel.isEqCustom : false

        readonly property list<string> builtInPresets: ["Velmor", "Treble Boost", "Bass Boost", "Immersive",
            "Competition", "Footsteps"]
        readonly property int firstBuiltInIndex: 1
        readonly property int firstCustomIndex: 7
        // A preset button's paddings around its label.
        readonly property int presetPadding: 24

        readonly property string imagesPath: App.theme.resourcesPath + "images/dialog/"
        readonly property bool isMacOS: Qt.platform.os === "osx"

        // Each dialog is filled before it opens (an open one is filled again).
        function showMessage(image: string, title: string, text: string) {
            const box = messageLoader.load(messageComponent) as DlgMessageBox
            box.imageSource = imagesPath + image
            box.title = title
            box.text = text
            messageLoader.open(messageComponent)
        }

        function openRename(row: int, eqName: string, customName: string) {
            const dialog = renameLoader.load(renameComponent) as DlgRenameEq
            dialog.index = row
            dialog.eqName = eqName
            dialog.customEqName = customName
            renameLoader.open(renameComponent)
        }

        function openLoadDialog() {
            fileDialogLoader.open(openFileComponent.get())
        }

        function openSaveDialog() {
            // The macOS dialog keeps its last folder and name; a fresh one proposes the name.
            if (isMacOS)
                fileDialogLoader.sourceComponent = undefined
            const dialog = fileDialogLoader.load(saveFileComponent.get()) as ItemEqSaveFileDialog
            // A preset not named yet is proposed under its label, as an empty name cannot be saved.
            dialog.defaultName = settingsMediator.getCurrentEqName() || "EQ " + (currentEqIndex - firstCustomIndex + 1)
            fileDialogLoader.open(saveFileComponent.get())
        }

        function loadFile(url: url) {
            if (!settingsMediator)
                return
            if (settingsMediator.loadEqFromFile(url))
                showMessage("success.svg", qsTr("Load Complete"), qsTr("File successfully loaded."))
            else
                showMessage("warning.svg", qsTr("Load Failed"), qsTr("Failed to load file."))
        }

        function saveFile(url: url, folder: url) {
            if (!settingsMediator)
                return
            if (settingsMediator.saveEqToFile(url, folder))
                showMessage("success.svg", qsTr("Saving Complete"), qsTr("File successfully saved."))
            else
                showMessage("error.svg", qsTr("Saving Failed"), qsTr("Failed to save file."))
        }
    }

    ColumnLayout {
        id: mainLayout

        anchors.fill: parent
        spacing: 0

        RowLayout {
            enabled: internal.isEqCustom
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 20
            Layout.bottomMargin: 24
            Layout.fillWidth: true

            ZelTextCaption {
                text: qsTr("Equalizer")
                color: App.theme.colorTextPreset
                font.pixelSize: App.theme.fontSizeCaptionLarge
                font.bold: true
            }

            Item {
                Layout.fillWidth: true
            }

            RowLayout {
                enabled: internal.isEqCustom
                spacing: 16

                ZelButton {
                    objectName: "resetButton"
                    text: qsTr("Reset")
                    // Opened with no button focused: a stray Space must not flatten the preset.
                    onClicked: popupLoader.openUnfocused(eqResetComponent)
                }

                ZelButton {
                    objectName: "loadButton"
                    text: qsTr("Load")
                    onClicked: internal.openLoadDialog()
                }

                ZelButton {
                    objectName: "saveButton"
                    text: qsTr("Save")
                    onClicked: internal.openSaveDialog()
                }
            }
        }

        RowLayout {
            spacing: 24
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                spacing: 8
                Layout.minimumWidth: builtInList.implicitWidth
                Layout.maximumWidth: 240
                Layout.preferredWidth: 240
                Layout.fillWidth: true
                Layout.fillHeight: true

                ZelTextCaption {
                    text: qsTr("Presets")
                }

                // The preset buttons stand in plain items that fill the layout's cells, each at a
                // place of its own: a Repeater directly inside a Quick Layout reads freed buttons
                // on Qt 6.4 when its model changes (the custom names are read again on every
                // start of the headset). A cell's size and the buttons' places follow from the
                // model alone, before the buttons are built one by one, so that their arrival
                // changes nothing the page's layouts must take in.
                PresetCell {
                    id: builtInList

                    count: builtInRepeater.count
                    implicitWidth: {
                        let widest = 0
                        for (const name of internal.builtInPresets)
                            widest = Math.max(widest, Math.ceil(presetMetrics.advanceWidth(name)))
                        return widest + internal.presetPadding
                    }

                    Repeater {
                        id: builtInRepeater

                        model: internal.builtInPresets

                        // Unbound: Qt 6.4's Loader cannot build a bound component, so the linter cannot
                        // tell that these ids are this file's own.
                        // qmllint disable unqualified
                        delegate: ZelButtonPreset {
                            required property string modelData
                            required property int index

                            readonly property int eqIndex: index + internal.firstBuiltInIndex

                            objectName: "preset" + eqIndex
                            y: builtInList.rowY(index)
                            width: builtInList.width
                            text: modelData
                            checkable: true
                            checked: internal.currentEqIndex === eqIndex

                            onClicked: {
                                internal.settingsMediator.currentEqIndex = eqIndex
                                checked = Qt.binding(() => internal.currentEqIndex === eqIndex)
                            }
                        }
                        // qmllint enable unqualified
                    }
                }

                Item {
                    Layout.preferredHeight: 4
                }

                ZelTextCaption {
                    text: qsTr("Custom")
                }

                PresetCell {
                    id: customList

                    count: customRepeater.count

                    Repeater {
                        id: customRepeater

                        model: internal.customEqsNamesModel

                        // Unbound: Qt 6.4's Loader cannot build a bound component, so the linter cannot
                        // tell that these ids are this file's own.
                        // qmllint disable unqualified
                        delegate: ZelButtonPreset {
                            required property int index
                            // The row's text, by its edit role: the display role's name is the
                            // button's own "display", its icon mode.
                            required property string edit

                            readonly property int eqIndex: index + internal.firstCustomIndex
                            readonly property string eqName: "EQ " + (index + 1)
                            readonly property string customName: edit

                            objectName: "preset" + eqIndex
                            y: customList.rowY(index)
                            width: customList.width
                            text: customName === "" ? eqName : eqName + " - " + customName
                            checkable: true
                            editable: true
                            checked: internal.currentEqIndex === eqIndex

                            onClicked: {
                                internal.settingsMediator.currentEqIndex = eqIndex
                                checked = Qt.binding(() => internal.currentEqIndex === eqIndex)
                            }
                            onEditClicked: internal.openRename(index, eqName, customName)
                        }
                        // qmllint enable unqualified
                    }
                }

                Item {
                    Layout.fillHeight: true
                }
            }

            RowLayout {
                objectName: "bandArea"
                Layout.preferredWidth: 770
                Layout.fillHeight: true

                ColumnLayout {
                    readonly property real scaleMargin: (App.theme.sliderHandleHeight + topLabel.width) * 0.5
                                                        + App.theme.sliderHandleBorder + App.theme.controlPadding

                    Layout.fillHeight: true
                    Layout.topMargin: scaleMargin
                    Layout.bottomMargin: scaleMargin

                    ZelText {
                        id: topLabel

                        text: "+12"
                    }

                    Item {
                        Layout.fillHeight: true
                    }

                    ZelText {
                        text: "+6"
                    }

                    Item {
                        Layout.fillHeight: true
                    }

                    ZelText {
                        text: "0"
                    }

                    Item {
                        Layout.fillHeight: true
                    }

                    ZelText {
                        text: "-6"
                    }

                    Item {
                        Layout.fillHeight: true
                    }

                    ZelText {
                        text: "-12"
                    }
                }

                // The bands stand in a plain item that fills the layout's cell, for the reason
                // given at the presets. The sliders are spaced evenly: every band but the last
                // takes an equal share of what the last one's slider leaves, with its graduation
                // centred in the gap to the next slider.
                Item {
                    id: bandCell

                    // The widest slider with its labels ("250Hz" is wider than "31Hz"), whose
                    // width every band's slider takes, so that their labels stand evenly too, and
                    // the graduation's width.
                    property real sliderWidth: 0
                    property real graduationWidth: 0

                    function fitBand(slider: real, graduation: real) {
                        sliderWidth = Math.max(sliderWidth, slider)
                        graduationWidth = Math.max(graduationWidth, graduation)
                    }

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // The bands and their labels never meet: narrower than that, the page
                    // scrolls across.
                    Layout.minimumWidth: bandRepeater.count * (sliderWidth + graduationWidth)

                    Repeater {
                        id: bandRepeater

                        model: internal.eqBandsModel

                        // Unbound: Qt 6.4's Loader cannot build a bound component, so the linter cannot
                        // tell that these ids are this file's own.
                        // qmllint disable unqualified
                        delegate: RowLayout {
                            id: bandGroup

                            required property int index
                            required property int freqRole
                            required property int gainRole

                            readonly property bool isNotLastBand: index !== bandRepeater.count - 1

                            readonly property real share: (bandCell.width - bandCell.sliderWidth)
                                                          / Math.max(1, bandRepeater.count - 1)

                            function fit() {
                                bandCell.fitBand(slider.implicitWidth, graduation.implicitWidth)
                            }

                            x: index * share
                            width: isNotLastBand ? share : bandCell.sliderWidth
                            height: bandCell.height
                            spacing: 0

                            Component.onCompleted: fit()

                            ItemEqBandSlider {
                                id: slider

                                objectName: "bandSlider" + bandGroup.index
                                enabled: internal.isEqCustom
                                frequency: bandGroup.freqRole
                                value: bandGroup.gainRole
                                Layout.preferredWidth: bandCell.sliderWidth
                                Layout.fillHeight: true

                                onImplicitWidthChanged: bandGroup.fit()
                                onMoved: {
                                    if (internal.eqBandsModel)
                                        internal.eqBandsModel.setBandGain(bandGroup.index, value)
                                    value = Qt.binding(() => bandGroup.gainRole)
                                }
                            }

                            Item {
                                visible: bandGroup.isNotLastBand
                                Layout.fillWidth: true
                            }

                            ItemEqBandGraduation {
                                id: graduation

                                objectName: "graduation" + bandGroup.index
                                visible: bandGroup.isNotLastBand
                                Layout.fillHeight: true
                            }

                            Item {
                                visible: bandGroup.isNotLastBand
                                Layout.fillWidth: true
                            }
                        }
                        // qmllint enable unqualified
                    }
                }
            }
        }
    }

    // A column of preset buttons in a cell of the presets' layout, as wide as the cell; its
    // height follows from the number of buttons.
    component PresetCell: Item {
        required property int count
        readonly property int spacing: 4

        function rowY(index: int): real {
            return index * (App.theme.controlButtonHeight + spacing)
        }

        implicitHeight: Math.max(0, rowY(count) - spacing)
        Layout.fillWidth: true
        Layout.preferredHeight: implicitHeight
    }

    FontMetrics {
        id: presetMetrics

        font.family: App.theme.fontFamily
        font.pixelSize: App.theme.fontSize
    }

    // The dialogs are declared here rather than named by file, so a renamed dialog or a mistyped
    // signal handler fails as soon as the page loads instead of when the user presses the button.
    // Each loader keeps its dialog: setting the same component again reuses the instance.
    ItemPopupLoader {
        id: popupLoader

        objectName: "popupLoader"
    }

    // The dialogs lie above the page, which is disabled once its headset has left: a click in
    // that moment still reaches them, and finds no headset to act on.
    // Unbound: Qt 6.4's Loader cannot build a bound component, so the linter cannot
    // tell that these ids are this file's own.
    // qmllint disable unqualified
    Component {
        id: eqResetComponent

        DlgConfirmBox {
            title: qsTr("Reset Equalizer")
            text: qsTr("All frequencies will be set to 0 dB")

            onPositiveClicked: {
                if (internal.eqBandsModel)
                    internal.eqBandsModel.resetEq()
            }
        }
    }
    // qmllint enable unqualified

    ItemPopupLoader {
        id: messageLoader

        objectName: "messageLoader"
    }

    Component {
        id: messageComponent

        DlgMessageBox {}
    }

    ItemPopupLoader {
        id: renameLoader

        objectName: "renameLoader"
    }

    // Unbound: Qt 6.4's Loader cannot build a bound component, so the linter cannot
    // tell that these ids are this file's own.
    // qmllint disable unqualified
    Component {
        id: renameComponent

        DlgRenameEq {
            onPositiveClicked: {
                if (internal.settingsMediator)
                    internal.settingsMediator.setCustomEqName(index, customEqName)
            }
        }
    }
    // qmllint enable unqualified

    ItemPopupLoader {
        id: fileDialogLoader

        objectName: "fileDialogLoader"

        // Qt's own file dialog is shown in the window, not in the page: it closes with the page
        // (the headset leaves), or it would stay over the next screen and keep the next page's
        // dialog from opening.
        Component.onDestruction: closeDialog()

        // Each file dialog is cast to its own type only, known by its component: a cast to the
        // other one's type would load that file.
        function closeDialog() {
            if (!item)
                return
            if (openFileComponent.holds(sourceComponent))
                (item as ItemEqOpenFileDialog).close()
            else if (saveFileComponent.holds(sourceComponent))
                (item as ItemEqSaveFileDialog).close()
        }
    }

    // The file dialogs, each made on its first use (QtQuick.Dialogs is loaded then).
    ItemLazyComponent { id: openFileComponent; file: "Items/ItemEqOpenFileDialog.qml" }
    ItemLazyComponent { id: saveFileComponent; file: "Items/ItemEqSaveFileDialog.qml" }

    // The file the user chose: loaded into, or saved from, the current custom preset.
    Connections {
        target: fileDialogLoader.popup

        function onAccepted() {
            if (openFileComponent.holds(fileDialogLoader.sourceComponent)) {
                internal.loadFile((fileDialogLoader.item as ItemEqOpenFileDialog).selectedFile)
                return
            }
            // A typed name may come as a name in the folder shown rather than a file: URL.
            const dialog = fileDialogLoader.item as ItemEqSaveFileDialog
            internal.saveFile(dialog.selectedFile, dialog.currentFolder)
        }
    }
}
