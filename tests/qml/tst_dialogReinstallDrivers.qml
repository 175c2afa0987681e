import QtQuick
import QtTest
import Velmor.Enums 1.0
import "qrc:/qml/Velmor/Dialogs"

TestCase {
    id: testCase
    name: "DialogReinstallDrivers"
    width: 1200
    height: 688
    visible: true
    when: windowShown

    readonly property var fw: Backend.kestrinModel?.fwMediator

    // Every state the firmware mediator announces, in App.calls among the application's calls
    // ("drStatus 2"): what the dialog asked of it shows there in order.
    Connections {
        target: testCase.fw

        function onDrStatusChanged() { App.record("drStatus " + testCase.fw.drStatus) }
    }

    // As the application does when the allowance ends while the simulated headset stands in for
    // an unplugged one and no other is connected: the stub model (no device) becomes current.
    Connections {
        id: fallBack

        enabled: false
        target: App

        function onCallsChanged() {
            if (App.calls[App.calls.length - 1] === "setSimulationAllowed(false)")
                App.setUiModel(Backend.stubModel)
        }
    }

    Component { id: dialogComponent; DlgReinstallDrivers {} }

    property var dialog: null

    // A headset on its cable; the driver remover runs until the test ends it.
    function init() {
        Backend.reset()
        Backend.plugHeadset()
        App.setUiModel(Backend.kestrinModel)
        dialog = createTemporaryObject(dialogComponent, testCase)
        App.clearCalls()
        openDialog()
    }

    function cleanup() {
        fallBack.enabled = false
        if (dialog && dialog.visible) {
            dialog.close()
            tryCompare(dialog, "visible", false)
        }
        App.setUiModel(null)
    }

    // From the first page: the removal starts (no device of the family is connected).
    function startRemoval() {
        keyClick(Qt.Key_Return)
        compare(fw.drStatus, UIKesFwMediator.DrUninstalling)
        compare(Backend.driverRemovalsStarted(), 1)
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

    // icon: file under images/dialog/ or "" for none; continue: [text, shown, enabled].
    function comparePage(icon, title, text, cont, cancelShown, awaiting) {
        const image = child("image")
        compare(image.visible, icon !== "")
        if (icon !== "")
            compare(image.source, App.theme.resourcesPath + "images/dialog/" + icon)
        compare(child("labelTitle").text, title)
        compare(child("labelText").text, text)
        const button = child("continueButton")
        compare([button.text, button.visible, button.enabled], cont)
        compare(child("cancelButton").visible, cancelShown)
        compare(child("labelHeadset").visible, awaiting)
        compare(child("imageConnection").visible, awaiting)
    }

    function compareFirstPage() {
        comparePage("warning.svg", "Reinstall Audio Driver",
                    "Only use if you are experiencing audio playback issues with your headset on this PC.",
                    ["Confirm", true, true], true, false)
    }

    function test_connectedDeviceMustBeUnplugged() {
        compare(App.calls, ["setSimulationAllowed(true)"])
        compareFirstPage()
        Backend.familyConnected = true
        keyClick(Qt.Key_Return)
        comparePage("warning.svg", "Reinstall Audio Driver", "Please unplug the dongle and headset to continue.",
                    ["Confirm", true, true], true, false)
        // Still plugged in: the state and the page stay.
        keyClick(Qt.Key_Enter)
        compare(App.calls, ["setSimulationAllowed(true)", "drStatus 1", "drStatus 1"])
        compare(child("labelText").text, "Please unplug the dongle and headset to continue.")
        compare(Backend.driverRemovalsStarted(), 0)
    }

    // Confirm clicked with the mouse had the keyboard focus when the page hid and disabled it;
    // Escape, the only way out while the removal runs, must still cancel.
    function test_escapeWhileUninstallingAndTheOutcomeLater_data() {
        return [ { tag: "Return", mouse: false }, { tag: "mouse", mouse: true } ]
    }

    function test_escapeWhileUninstallingAndTheOutcomeLater(data) {
        if (data.mouse)
            mouseClick(child("continueButton"))
        else
            keyClick(Qt.Key_Return)
        comparePage("", "Reinstall Audio Driver", "Reinstalling...", ["", false, false], false, false)
        keyClick(Qt.Key_Return)
        compare(App.calls, ["setSimulationAllowed(true)", "drStatus 2"])
        compare(Backend.driverRemovalsStarted(), 1)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(App.calls, ["setSimulationAllowed(true)", "drStatus 2", "drStatus 0", "setSimulationAllowed(false)"])
        compare(fw.drStatus, UIKesFwMediator.DrNotStarted)
        // The removal goes on and ends while the dialog is closed.
        Backend.endDriverRemoval(5 /* failed */)
        compare(fw.drStatus, UIKesFwMediator.DrFailed)
        openDialog()
        comparePage("error.svg", "Driver Reinstallation Failed", "Please disconnect your Kestrin and try again.",
                    ["Try again", true, true], true, false)
    }

    function test_reconnectCompletes() {
        startRemoval()
        // The removal takes the headset away (the simulated one stands in) and ends.
        Backend.simulateHeadset()
        Backend.endDriverRemoval(2 /* done */)
        compare(fw.drStatus, UIKesFwMediator.DrWaitForDeviceReconnect)
        App.clearCalls()
        comparePage("", "Reinstall Audio Driver", "Connect the headset to complete driver reinstallation.",
                    ["Confirm", true, false], true, true)
        compare(child("labelHeadset").text, "Awaiting Headset Connection")
        compare(child("labelHeadset").color, App.theme.colorTextWarning)
        compare(child("imageConnection").source, App.theme.resourcesPath + "images/cable_warn.svg")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(App.calls, [])

        // A headset is plugged in.
        Backend.plugHeadset()
        compare(fw.drStatus, UIKesFwMediator.DrSuccess)
        comparePage("success.svg", "Audio Driver Reinstalled", "Driver reinstallation successful.",
                    ["Confirm", true, true], false, false)
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        compare(App.calls, ["drStatus 4", "setSimulationAllowed(false)", "drStatus 0"])
        openDialog()
        compareFirstPage()
    }

    function test_confirmOnSuccessAfterTheHeadsetLeft() {
        startRemoval()
        Backend.endDriverRemoval(2 /* done */)
        compare(fw.drStatus, UIKesFwMediator.DrSuccess)
        // The headset leaves; the simulated one stands in.
        Backend.simulateHeadset()
        fallBack.enabled = true
        failOnWarning(/TypeError/)
        mouseClick(child("continueButton"))
        tryCompare(dialog, "visible", false)
        compare(App.calls, ["setSimulationAllowed(true)", "drStatus 2", "drStatus 4", "setSimulationAllowed(false)",
                            "drStatus 0"])
        compare(App.uiModel, Backend.stubModel)
        compare(fw.drStatus, UIKesFwMediator.DrNotStarted)
    }

    // The remover's outcome: failed, or a device of the family connected meanwhile.
    function test_failurePages_data() {
        return [
            { tag: "failed", removal: 5, status: UIKesFwMediator.DrFailed },
            { tag: "device connected", removal: 3, status: UIKesFwMediator.DrDeviceConnected },
        ]
    }

    function test_failurePages(data) {
        startRemoval()
        Backend.endDriverRemoval(data.removal)
        compare(fw.drStatus, data.status)
        comparePage("error.svg", "Driver Reinstallation Failed", "Please disconnect your Kestrin and try again.",
                    ["Try again", true, true], true, false)
        mouseClick(child("continueButton"))
        compare(fw.drStatus, UIKesFwMediator.DrNotStarted)
        compare(dialog.opened, true)
        compareFirstPage()
    }

    // The remover could not run elevated.
    function test_accessDenied() {
        startRemoval()
        Backend.endDriverRemoval(4 /* no elevation */)
        compare(fw.drStatus, UIKesFwMediator.DrAccessDenied)
        comparePage("error.svg", "Driver Reinstallation Failed",
                    "The Velmor App must be opened with administrative priviledges. Re-open the app by right clicking its icon while holding shift and selecting \"Run as Administrator\"",
                    ["Confirm", true, true], false, false)
        keyClick(Qt.Key_Return)
        compare(dialog.opened, true)
        compareFirstPage()
        // Escape cancels on every page, here too with Cancel hidden.
        keyClick(Qt.Key_Return)
        compare(fw.drStatus, UIKesFwMediator.DrUninstalling)
        Backend.endDriverRemoval(4 /* no elevation */)
        compare(fw.drStatus, UIKesFwMediator.DrAccessDenied)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(fw.drStatus, UIKesFwMediator.DrNotStarted)
    }
}
