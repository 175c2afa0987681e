import QtQuick
import QtQuick.Layouts

import Velmor

import "../Controls"
import "../Items"

// The headset's sound settings: game/chat mix, volume limiter, sidetone, ANC and the
// microphone's noise removal. Every control shows a settings-mediator property and writes it
// back on a user change.
Item {
    id: root

    implicitWidth: mainLayout.implicitWidth
    implicitHeight: mainLayout.implicitHeight
    enabled: internal.isHardware

    QtObject {
        id: internal

        readonly property UIKestrinModel uiModel: App.uiModel as UIKestrinModel
        // Null-safe: the screen may outlive the headset model by a moment when the main window
        // switches to another screen.
        readonly property UIKesSettingsMediator settingsMediator: uiModel ? uiModel.settingsMediator : null
        readonly property bool isHardware: uiModel !== null && uiModel.category === UIModel.Hardware
        readonly property int kestrinType: uiModel ? uiModel.kestrinType : UIKestrinModel.None
        readonly property int gameChatMix: settingsMediator ? settingsMediator.gameChatMix : 0
        readonly property bool volumeLimiter: settingsMediator ? settingsMediator.volumeLimiter : false
        readonly property bool sidetone: settingsMediator ? settingsMediator.sidetone : false
        readonly property int sidetoneLevelValue: settingsMediator ? settingsMediator.sidetoneLevel : 0
        readonly property real maxSidetoneLevel: settingsMediator ? settingsMediator.maxSidetoneLevel : 0
        // Shown in per cent of the headset's own range; no range read yet shows 0.
        readonly property int sidetoneLevel: maxSidetoneLevel > 0
                                             ? Math.floor(100 * sidetoneLevelValue / maxSidetoneLevel) : 0
        readonly property list<string> ancModes: settingsMediator ? settingsMediator.ancModes : []
        readonly property int ancIndex: settingsMediator ? settingsMediator.ancIndex : -1
        readonly property int micFilter: settingsMediator ? settingsMediator.micFilter : -1
        readonly property int tileMinimumWidth: 280
        // Room kept above and below a tile's content: a page scrolls rather than cut it.
        readonly property int tilePadding: 24

        // A named function, not an arrow function at the handler, so that the lint checks it.
        function setMicFilter(level: int) {
            settingsMediator.micFilter = level
        }
    }

    ColumnLayout {
        id: mainLayout

        anchors.fill: parent
        spacing: 0

        ZelTextCaption {
            text: qsTr("Sound")
            color: App.theme.colorTextPreset
            font.pixelSize: App.theme.fontSizeCaptionLarge
            font.bold: true
            Layout.margins: 24
        }

        RowLayout {
            spacing: 12
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.topMargin: 16
            Layout.bottomMargin: 16
            Layout.fillHeight: true
            Layout.fillWidth: true

            ItemTile {
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.minimumWidth: internal.tileMinimumWidth
                Layout.minimumHeight: gameChatColumn.implicitHeight + 2 * internal.tilePadding

                ColumnLayout {
                    id: gameChatColumn

                    anchors.centerIn: parent
                    spacing: 16

                    ZelTextTitle {
                        id: gameChatTitle

                        text: qsTr("Game/Chat Mix")
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredHeight: 24
                    }

                    ZelDial {
                        id: gameChatDial

                        objectName: "gameChatDial"
                        leftValueLabel: qsTr("Game")
                        rightValueLabel: qsTr("Chat")
                        stepSize: 1
                        from: 0
                        to: 20
                        value: internal.gameChatMix
                        mode: ZelDial.ModeDual
                        textLimit: 100
                        name: gameChatTitle.text
                        Layout.alignment: Qt.AlignHCenter

                        onMoved: {
                            internal.settingsMediator.gameChatMix = value
                            value = Qt.binding(() => internal.gameChatMix)
                        }
                    }
                }
            }

            ItemTile {
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.minimumWidth: internal.tileMinimumWidth
                Layout.minimumHeight: sidetoneColumn.implicitHeight + 2 * internal.tilePadding

                ColumnLayout {
                    id: sidetoneColumn

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: internal.tilePadding
                    spacing: 48

                    ZelSwitch {
                        id: volumeLimiterSwitch

                        objectName: "volumeLimiterSwitch"
                        text: qsTr("Volume Limiter")
                        hint: qsTr("Limits the maximum headset volume to support safer listening levels.")
                        checked: internal.volumeLimiter
                        visible: internal.kestrinType === UIKestrinModel.Kestrin_1
                        Layout.fillWidth: true

                        onToggled: {
                            internal.settingsMediator.volumeLimiter = checked
                            checked = Qt.binding(() => internal.volumeLimiter)
                        }
                    }

                    ZelSwitch {
                        id: sidetoneSwitch

                        objectName: "sidetoneSwitch"
                        text: qsTr("Sidetone")
                        hint: qsTr("Allows you to hear your own voice through the headset while using the microphone.")
                        checked: internal.sidetone
                        Layout.fillWidth: true

                        onToggled: {
                            internal.settingsMediator.sidetone = checked
                            checked = Qt.binding(() => internal.sidetone)
                        }
                    }

                    ItemHorizontalSlider {
                        id: sidetoneSlider

                        objectName: "sidetoneSlider"
                        enabled: internal.sidetone
                        name: qsTr("Sidetone Level")
                        textValue: String(internal.sidetoneLevel)
                        textFrom: "0"
                        textTo: "100"
                        from: 0
                        to: internal.maxSidetoneLevel
                        value: internal.sidetoneLevelValue
                        Layout.fillWidth: true

                        onMoved: {
                            internal.settingsMediator.sidetoneLevel = value
                            value = Qt.binding(() => internal.sidetoneLevelValue)
                        }
                    }
                }
            }

            ItemTile {
                Layout.fillHeight: true
                Layout.fillWidth: true
                Layout.minimumWidth: internal.tileMinimumWidth
                Layout.minimumHeight: noiseColumn.implicitHeight + 2 * internal.tilePadding

                ColumnLayout {
                    id: noiseColumn

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.margins: internal.tilePadding
                    spacing: 48

                    ColumnLayout {
                        objectName: "ancColumn"
                        visible: internal.kestrinType === UIKestrinModel.Kestrin_2_ANC
                        Layout.fillWidth: true

                        ItemDescriptionText {
                            text: qsTr("Active Noise Cancellation (ANC)")
                            hint: qsTr("Reduces background noise while listening. \nTransparency mode lets outside sounds pass through.")
                            Layout.fillWidth: true
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }

                        ItemButtonGroup {
                            id: ancGroup

                            objectName: "ancGroup"
                            model: internal.ancModes
                            Layout.fillWidth: true

                            onClicked: internal.settingsMediator.ancIndex = currentIndex

                            Binding on currentIndex {
                                value: internal.ancIndex
                            }
                        }
                    }

                    ItemNoiseRemoval {
                        kestrinType: internal.kestrinType
                        level: internal.micFilter
                        Layout.fillWidth: true

                        onLevelClicked: (level) => internal.setMicFilter(level)
                    }
                }
            }
        }
    }
}
