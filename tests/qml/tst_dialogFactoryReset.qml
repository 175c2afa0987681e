import QtQuick
import QtTest
import Velmor.Enums 1.0
import "qrc:/qml/Velmor/Dialogs"
import "qrc:/qml/Velmor/Widgets"

TestCase {
    id: testCase
    name: "DialogFactoryReset"
    width: 1200
    height: 688
    visible: true
    when: windowShown

    Component { id: dialogComponent; DlgFactoryReset {} }

    // The Settings page that opens the dialog, over a headset with a firmware update offered.
    Component { id: settingsPageComponent; WidgetKesTabProductSettings { width: 1100; height: 688 } }

    property var dialog: null
    property var events: []

    function init() {
        Backend.reset()
        App.clearCalls()
        events = []
        dialog = createTemporaryObject(dialogComponent, testCase)
        dialog.positiveClicked.connect(() => App.record("positiveClicked"))
        dialog.open()
        tryCompare(dialog, "opened", true)
    }

    function cleanup() {
        App.setUiModel(null)
        App.setAppMediator(null)
        App.setNotificationsMediator(null)
    }

    function child(name) {
        const item = findChild(dialog, name)
        verify(item, name)
        return item
    }

    function test_cancelAndEscapeBeforeConfirmOnlyClose_data() {
        return [ { tag: "Cancel", escape: false }, { tag: "Escape", escape: true } ]
    }

    function test_cancelAndEscapeBeforeConfirmOnlyClose(data) {
        compare(child("labelTitle").text, "Factory Reset")
        compare(child("labelText").text, "This will remove all personal configurations. This cannot be reversed.")
        compare(child("progressBar").visible, false)
        if (data.escape)
            keyClick(Qt.Key_Escape)
        else
            mouseClick(child("cancelButton"))
        tryCompare(dialog, "visible", false)
        compare(App.calls, [])
    }

    function test_countdownAfterConfirm() {
        const timer = child("confirmTimer")
        compare(timer.interval, 1000)
        mouseClick(child("confirmButton"))
        compare(App.calls, ["setSimulationAllowed(true)", "positiveClicked"])
        const bar = child("progressBar")
        compare(bar.visible, true)
        compare(bar.from, 0)
        compare(bar.to, 15)
        compare(bar.value, 0)
        compare(child("buttonRow").visible, false)
        compare(child("buttonRow").enabled, false)
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_Return)
        compare(dialog.opened, true)

        // The steps themselves, faster than in real time.
        bar.valueChanged.connect(() => events.push("value " + bar.value))
        dialog.aboutToHide.connect(() => events.push("closing at " + bar.value))
        timer.interval = 10
        tryCompare(dialog, "visible", false, 5000)
        const expected = []
        for (let v = 1; v <= 15; ++v)
            expected.push("value " + v)
        expected.push("closing at 15")
        compare(events, expected)
        compare(App.calls, ["setSimulationAllowed(true)", "positiveClicked", "setSimulationAllowed(false)"])
        compare(timer.running, false)

        // Opened again: the question, not the bar.
        dialog.open()
        tryCompare(dialog, "opened", true)
        compare(child("progressBar").visible, false)
        compare(child("buttonRow").visible, true)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
    }

    // The firmware card of the notifications drawer presses the page's firmware button; the title
    // bar's bell stays usable over a dialog. A countdown under way is not ended by it: the reset
    // runs on, and no firmware update starts over a resetting headset.
    function test_firmwareRequestLeavesTheCountdownRunning() {
        dialog.close()
        tryCompare(dialog, "visible", false)
        // A headset at 1.0.0 while 2.0.0 is offered and stored.
        Backend.setFirmwareInstallable(true)
        Backend.offerFirmware(UIKestrinModel.Kestrin_2, "2.0.0")
        Backend.plugHeadset({ fwVersion: "1.0.0" })
        const fw = Backend.kestrinModel.fwMediator
        tryCompare(fw, "hasFwUpdate", true)
        App.setUiModel(Backend.kestrinModel)
        App.setAppMediator(Backend.appMediator)
        App.setNotificationsMediator(Backend.notificationsMediator)
        const page = createTemporaryObject(settingsPageComponent, testCase)
        verify(page)
        const loader = findChild(page, "popupLoader")
        mouseClick(findChild(page, "resetButton"))
        const reset = loader.item
        tryCompare(reset, "opened", true)
        mouseClick(findChild(reset, "confirmButton"))
        verify(findChild(reset, "confirmTimer").running)
        // The headset is told to reset.
        tryVerify(() => Backend.headsetCalls("factoryReset").length === 1)
        App.clearCalls()

        page.startFwUpdate()
        verify(loader.item === reset, "the reset dialog is kept")
        compare(reset.opened, true)
        verify(findChild(reset, "confirmTimer").running)
        compare(App.calls, [])
        verify(!Backend.appMediator.isClosingBlocked())

        // Once the dialog has gone, the request opens the firmware dialog.
        findChild(reset, "confirmTimer").interval = 10
        tryCompare(reset, "visible", false, 5000)
        page.startFwUpdate()
        verify(String(loader.item).startsWith("DlgKesFwUpdate"), String(loader.item))
        tryCompare(loader.item, "opened", true)
        loader.item.close()
        tryCompare(loader.item, "visible", false)
    }

    function test_destroyedDuringCountdownWithdrawsTheAllowance() {
        mouseClick(child("confirmButton"))
        dialog.destroy()
        tryCompare(App, "calls", ["setSimulationAllowed(true)", "positiveClicked", "setSimulationAllowed(false)"])
    }
}
