import QtQuick
import QtTest
import Velmor.Enums 1.0
import "qrc:/qml/Velmor/Dialogs"

TestCase {
    id: testCase
    name: "DialogPairDongle"
    width: 1200
    height: 688
    visible: true
    when: windowShown

    Component { id: dialogComponent; DlgPairDongle {} }

    SignalSpy { id: ticks; signalName: "triggered" }

    property var dialog: null

    // The dongle alone, open for firmware only. The pairing job that the dialog asks of the device
    // bus is recorded in App.calls as "tryPairKestrinDongle()".
    function init() {
        Backend.reset()
        Backend.plugHeadset({ dongle: true, fwOnly: true })
        App.setUiModel(Backend.kestrinModel)
        dialog = createTemporaryObject(dialogComponent, testCase)
        ticks.clear()
        ticks.target = child("confirmTimer")
        App.clearCalls()
        openDialog()
    }

    function cleanup() {
        if (dialog && dialog.visible) {
            dialog.close()
            tryCompare(dialog, "visible", false)
        }
        App.setUiModel(null)
    }

    function openDialog() {
        dialog.open()
        tryCompare(dialog, "opened", true)
    }

    function child(name) {
        const item = findChild(dialog, name)
        verify(item, name)
        return item
    }

    function title() { return child("labelTitle").text }
    function text() { return child("labelText").text }

    // The headset now answers through the dongle: the bus finds the dongle with its headset.
    function pairHeadset() { Backend.plugHeadset({ dongle: true }) }

    function comparePage(titleText, bodyText, continueText, cancelShown) {
        compare(title(), titleText)
        compare(text(), bodyText)
        compare(child("labelText").visible, true)
        compare(child("progressBar").visible, false)
        compare(child("continueButton").text, continueText)
        compare(child("continueButton").visible, true)
        compare(child("continueButton").enabled, true)
        compare(child("cancelButton").visible, cancelShown)
    }

    function test_fullPassWithoutHeadsetEndsInError() {
        compare(App.calls, ["setSimulationAllowed(true)"])
        compare(child("image").visible, false)
        comparePage("Pair Dongle", "Verify that the headset is powered on and unplugged and that the dongle is connected to the PC, then click Confirm.", "Confirm", true)
        keyClick(Qt.Key_Return)
        comparePage("Pair Dongle", "Confirm the status indicator on the dongle is blinking.", "Confirm", true)
        compare(App.calls, ["setSimulationAllowed(true)", "tryPairKestrinDongle()"])
        keyClick(Qt.Key_Enter)
        comparePage("Pair Dongle", "Triple-tap the power button on the headset.", "Confirm", true)
        compare(App.calls.length, 3)

        dialog.timeout = 3
        mouseClick(child("continueButton"))
        compare(App.calls, ["setSimulationAllowed(true)", "tryPairKestrinDongle()", "tryPairKestrinDongle()", "tryPairKestrinDongle()"])
        const bar = child("progressBar")
        compare(bar.visible, true)
        compare(child("labelText").visible, false)
        compare(bar.value, 0)
        compare(bar.to, 3)
        compare(child("continueButton").visible, false)
        compare(child("cancelButton").visible, false)
        keyClick(Qt.Key_Return)
        compare(App.calls.length, 4)

        const values = []
        bar.valueChanged.connect(() => values.push(bar.value))
        child("confirmTimer").interval = 10
        tryCompare(child("labelTitle"), "text", "Dongle Pairing Failed", 5000)
        // Full after three ticks; the fourth shows the failure.
        compare(values, [1, 2, 3])
        compare(ticks.count, 4)
        comparePage("Dongle Pairing Failed", "Dongle pairing unsuccessful. Please try again.", "Try Again", true)
        compare(child("image").source, App.theme.resourcesPath + "images/dialog/error.svg")
        keyClick(Qt.Key_Return)
        compare(title(), "Pair Dongle")
        compare(child("image").visible, false)
        compare(child("progressBar").visible, false)
    }

    function test_headsetShowingUpWhileWaiting_data() {
        return [ { tag: "Return", mouse: false }, { tag: "mouse", mouse: true } ]
    }

    function test_headsetShowingUpWhileWaiting(data) {
        for (let i = 0; i < 3; ++i) {
            if (data.mouse)
                mouseClick(child("continueButton"))
            else
                keyClick(Qt.Key_Return)
        }
        compare(child("progressBar").visible, true)
        pairHeadset()
        ticks.wait(5000)
        comparePage("Dongle Pairing Complete", "Dongle pairing successful.", "Close", false)
        compare(child("image").source, App.theme.resourcesPath + "images/dialog/success.svg")
        compare(child("progressBar").value, 30)
        compare(child("confirmTimer").running, false)
        App.clearCalls()
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(App.calls, ["setSimulationAllowed(false)"])
    }

    function test_alreadyPairedGoesStraightToSuccess_data() {
        return [ { tag: "on the first page", confirms: 1 }, { tag: "on the blink page", confirms: 2 } ]
    }

    function test_alreadyPairedGoesStraightToSuccess(data) {
        if (data.confirms === 2)
            keyClick(Qt.Key_Return)
        pairHeadset()
        keyClick(Qt.Key_Return)
        compare(title(), "Dongle Pairing Complete")
        compare(App.calls.filter(c => c === "tryPairKestrinDongle()").length, data.confirms - 1)
    }

    // By keys, or by clicks on Confirm, which leave the keyboard focus on the button that the
    // wait hides and turns off.
    function test_escapeWhileWaitingClosesAndStopsTheWait_data() {
        return [ { tag: "Return", mouse: false }, { tag: "mouse", mouse: true } ]
    }

    function test_escapeWhileWaitingClosesAndStopsTheWait(data) {
        for (let i = 0; i < 3; ++i) {
            if (data.mouse)
                mouseClick(child("continueButton"))
            else
                keyClick(Qt.Key_Return)
        }
        const timer = child("confirmTimer")
        verify(timer.running)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(timer.running, false)
        compare(App.calls[App.calls.length - 1], "setSimulationAllowed(false)")

        openDialog()
        compare(title(), "Pair Dongle")
        compare(text(), "Verify that the headset is powered on and unplugged and that the dongle is connected to the PC, then click Confirm.")
        compare(child("continueButton").visible, true)
        compare(child("cancelButton").visible, true)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Return)
        child("progressBar").value = 12
        keyClick(Qt.Key_Return)
        compare(child("progressBar").value, 0)
    }

    function test_cancelCloses() {
        mouseClick(child("cancelButton"))
        tryCompare(dialog, "visible", false)
        compare(App.calls, ["setSimulationAllowed(true)", "setSimulationAllowed(false)"])
    }

    // A headset on its cable that becomes current ends the dialog at any step, stopping the wait;
    // the simulated headset standing in for an unplugged dongle does not.
    function test_anotherDeviceEndsTheDialog_data() {
        return [ { tag: "first page", confirms: 0 }, { tag: "blink page", confirms: 1 },
                 { tag: "waiting", confirms: 3 } ]
    }

    function test_anotherDeviceEndsTheDialog(data) {
        for (let i = 0; i < data.confirms; ++i)
            keyClick(Qt.Key_Return)
        // The simulated headset stands in for the unplugged dongle.
        Backend.simulateHeadset()
        verify(dialog.visible)
        Backend.plugHeadset({ dongle: true, fwOnly: true })
        verify(dialog.visible)
        // A headset on its cable.
        Backend.plugHeadset()
        tryCompare(dialog, "visible", false)
        compare(child("confirmTimer").running, false)
        compare(App.calls[App.calls.length - 1], "setSimulationAllowed(false)")
    }
}
