import QtQuick
import QtTest
import Velmor.Enums 1.0
import "qrc:/qml/Velmor/Dialogs"

TestCase {
    id: testCase
    name: "DialogKesFwUpdate"
    width: 1200
    height: 688
    visible: true
    when: windowShown

    readonly property var appMediator: Backend.appMediator
    readonly property var fw: Backend.kestrinModel?.fwMediator
    // The headset's status as the real status mediator gives it: until the headset's battery
    // has been read after it connected, the level is no reading.
    readonly property var headsetStatus: Backend.kestrinModel?.statusMediator

    Component { id: dialogComponent; DlgKesFwUpdate {} }

    SignalSpy { id: alertSpy; signalName: "alertRequested" }

    property var dialog: null
    // Whether the app mediator's closing block was held at each of App's calls.
    property var blockedAtCalls: []

    Connections {
        target: App

        function onCallsChanged() {
            if (App.calls.length > 0)
                testCase.blockedAtCalls.push(testCase.appMediator.isClosingBlocked())
        }
    }

    // A real dongle with its headset behind it; versions differ from the offered one, 2.0.0,
    // which the local host serves and the updater has stored. Firmware can be installed here: the
    // real updater runs over the scripted chip library.
    function init() {
        Backend.reset()
        Backend.setFirmwareInstallable(true)
        Backend.offerFirmware(UIKestrinModel.Kestrin_2, "2.0.0")
        plugDongle({ fwVersion: "1.0.0", dongleFwVersion: "1.0.0" })
        App.setUiModel(Backend.kestrinModel)
        App.setAppMediator(appMediator)
        dialog = createTemporaryObject(dialogComponent, testCase)
        App.clearCalls()
        blockedAtCalls = []
        alertSpy.clear()
        alertSpy.target = dialog
    }

    function cleanup() {
        if (dialog && dialog.visible) {
            dialog.close()
            tryCompare(dialog, "visible", false)
        }
        App.setUiModel(null)
        App.setAppMediator(null)
    }

    // The dongle with its headset (`state`: the headset's values, as Backend.plugHeadset takes
    // them), once its firmware offer and battery level are known.
    function plugDongle(state) {
        const options = Object.assign({ dongle: true, battery: 100 }, state || {})
        Backend.plugHeadset(options)
        tryCompare(fw, "availableFw", "2.0.0")
        if (!options.fwOnly && !options.batteryUnread)
            tryCompare(headsetStatus, "statusRead", true)
    }

    // The headset on its cable takes the dongle's place.
    function plugHeadset(version) {
        Backend.plugHeadset({ fwVersion: version || "1.0.0", battery: 100 })
        tryCompare(headsetStatus, "statusRead", true)
    }

    // An install that the mediator has started: the updater is transferring the image.
    function compareInstalling(image) {
        compare(App.calls, ["fwUpdater(" + image + ")"])
        compare(fw.status, UIKesFwMediator.Updating)
        tryVerify(() => Backend.firmwareTransferring(), 5000, "the transfer has started")
    }

    // The chip library reports the end of the update.
    function finishInstall() {
        tryVerify(() => Backend.firmwareTransferring(), 5000, "the transfer has started")
        Backend.firmwareDone()
        tryCompare(fw, "status", UIKesFwMediator.Success)
    }

    function failInstall() {
        tryVerify(() => Backend.firmwareTransferring(), 5000, "the transfer has started")
        Backend.firmwareFailed()
        tryCompare(fw, "status", UIKesFwMediator.Failed)
    }

    // The rollback list names 1.5.0, and the user chooses it in the version rows' menu. The list
    // is asked for when the device is ready.
    function chooseRollback(state) {
        Backend.offerRollback(UIKestrinModel.Kestrin_2, ["1.5.0"])
        plugDongle(state)
        tryVerify(() => Backend.rollbackVersions(UIKestrinModel.Kestrin_2).length === 1, 5000, "the list has come")
        compare(fw.getRollbackFwVersions(), ["Rollback firmware to 1.5.0", "Install the latest firmware"])
        fw.setRollbackFwIndex(0)
        verify(fw.isRollback)
        tryCompare(fw, "availableFw", "1.5.0")
        App.clearCalls()
    }

    function openDialog() {
        dialog.open()
        tryCompare(dialog, "opened", true)
    }

    function child(name) {
        const item = findChild(dialog.contentItem, name)
        verify(item, name)
        return item
    }

    function title() { return child("labelTitle").text }
    function text() { return child("labelText").text }
    function icon() { return child("image").source.toString().replace(App.theme.resourcesPath, "") }

    function compareConnection(connected, device) {
        const label = child("labelConnection")
        verify(label.visible)
        compare(label.text, connected ? device + " Connected" : "Awaiting " + device + " Connection")
        compare(label.color, connected ? App.theme.colorTextSuccess : App.theme.colorTextWarning)
        compare(child("imageConnection").source.toString(),
                App.theme.resourcesPath + "images/" + (connected ? "cable.svg" : "cable_warn.svg"))
        compare(child("continueButton").enabled, connected)
    }

    function test_showingHoldsTheClosingBlockAndAllowsSimulation() {
        openDialog()
        // The closing block is held before the simulated headset is allowed.
        compare(App.calls, ["setSimulationAllowed(true)"])
        compare(blockedAtCalls, [true])
        verify(appMediator.isClosingBlocked())
        compare(title(), "Firmware Update")
        compare(icon(), "images/dialog/update.svg")
        compare(dialog.width, 600)
        App.clearCalls()
        blockedAtCalls = []
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        // And released before the allowance ends.
        compare(App.calls, ["setSimulationAllowed(false)"])
        compare(blockedAtCalls, [false])
        verify(!appMediator.isClosingBlocked())
    }

    function test_destroyedWhileShownReleasesTheClosingBlock() {
        openDialog()
        verify(appMediator.isClosingBlocked())
        dialog.destroy()
        tryVerify(() => !appMediator.isClosingBlocked())
        compare(App.calls[App.calls.length - 1], "setSimulationAllowed(false)")
        dialog = null
    }

    function test_updateOfDongleThenHeadset() {
        openDialog()
        compareConnection(true, "Dongle")
        compare(child("dontHaveDongleButton").visible, true)
        compare(child("dontHaveDongleButton").enabled, false)
        compare(child("cancelButton").text, "Cancel")
        compare(child("continueButton").text, "Confirm")
        App.clearCalls()

        keyClick(Qt.Key_Return)
        // The dongle's own image.
        compareInstalling("ps_dongle.bin")
        compare(title(), "Updating Dongle")
        compare(text(), "Do not disconnect the dongle during this process.")
        compare(child("progressBar").visible, true)
        compare(child("buttonRow").visible, false)
        Backend.firmwareProgress(25)
        tryVerify(() => fw.progress > 0.2)
        compare(child("progressBar").value, fw.progress)
        // No way out while installing.
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_Return)
        compare(dialog.opened, true)
        compare(title(), "Updating Dongle")
        compare(App.calls, ["fwUpdater(ps_dongle.bin)"])

        Backend.firmwareReadyToApply()
        tryCompare(fw, "status", UIKesFwMediator.Applying)
        compare(alertSpy.count, 0)
        finishInstall()
        compare(alertSpy.count, 1)
        compare(title(), "Connect Headset")
        compare(text(), "Connect your headset via USB cable.")
        compare(child("progressBar").visible, false)
        // Still the dongle: the headset is awaited.
        compareConnection(false, "Headset")
        compare(child("cancelButton").visible, true)
        keyClick(Qt.Key_Return)
        compare(title(), "Connect Headset")

        plugHeadset()
        compareConnection(true, "Headset")
        compare(child("cancelButton").visible, false)
        keyClick(Qt.Key_Escape)
        compare(dialog.opened, true)

        App.clearCalls()
        keyClick(Qt.Key_Enter)
        // The headset's image, on its cable.
        compareInstalling("ps_headset.bin")
        compare(title(), "Updating Headset")
        compare(text(), "Do not disconnect the headset during this process")
        finishInstall()
        compare(alertSpy.count, 2)
        compare(title(), "Firmware Update Complete")
        compare(text(), "Firmware successfully updated.")
        compare(icon(), "images/dialog/success.svg")
        compare(child("cancelButton").visible, false)
        compare(child("continueButton").text, "Confirm")
        keyClick(Qt.Key_Escape)
        compare(dialog.opened, true)
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        verify(!appMediator.isClosingBlocked())
    }

    function test_matchingVersionsSkipTheirHalf() {
        // Skipping a half checks no battery.
        plugDongle({ fwVersion: "2.0.0", dongleFwVersion: "2.0.0", battery: 5 })
        compare(headsetStatus.batteryPercentage, 5)
        openDialog()
        App.clearCalls()
        keyClick(Qt.Key_Return)
        compare(title(), "Connect Headset")
        plugHeadset("2.0.0")
        keyClick(Qt.Key_Return)
        compare(title(), "Firmware Update Complete")
        compare(App.calls, [])
        compare(alertSpy.count, 0)
    }

    function test_headsetWithoutDongle() {
        plugHeadset()
        openDialog()
        compareConnection(false, "Dongle")
        App.clearCalls()
        keyClick(Qt.Key_Return)
        compare(title(), "Firmware Update")
        const skip = child("dontHaveDongleButton")
        verify(skip.enabled)
        mouseClick(skip)
        compare(title(), "Skipping Dongle Update")
        compare(text(), "<b>Note</b>: If using a dongle in the future, dongle and headset firmware must match.")
        compare(child("labelConnection").visible, false)
        compare(child("continueButton").text, "Confirm")
        compare(child("continueButton").enabled, true)
        compare(child("cancelButton").visible, true)
        keyClick(Qt.Key_Return)
        compare(title(), "Connect Headset")
        compare(text(), "This option allows you to update your headphones if you're not using a dongle. To proceed, plug in your headset and click Confirm.")
        compareConnection(true, "Headset")
        compare(child("cancelButton").visible, false)
        keyClick(Qt.Key_Return)
        compareInstalling("ps_headset.bin")
        compare(title(), "Updating Headset")
        // The clicked "I'm not using the dongle." keeps the keyboard focus while hidden: Space
        // must not take the dialog back to its buttons, Cancel among them, during the install.
        keyClick(Qt.Key_Space)
        compare(title(), "Updating Headset")
        compare(child("buttonRow").visible, false)
        compare(child("progressBar").visible, true)
        verify(appMediator.isClosingBlocked())
    }

    function test_batteryThreshold_data() {
        return [
            { tag: "20 passes", battery: 20, low: false },
            { tag: "19 stops", battery: 19, low: true },
            { tag: "19 stops a rollback", battery: 19, low: true, rollback: true },
            { tag: "firmware-only device passes", battery: 0, low: false, fwOnly: true },
            // Just connected: the 0 is no reading, and the updater checks the level itself.
            { tag: "battery not read yet passes", battery: 80, low: false, unread: true },
        ]
    }

    function test_batteryThreshold(data) {
        const state = { fwVersion: "1.0.0", dongleFwVersion: "1.0.0", battery: data.battery, fwOnly: !!data.fwOnly,
                        batteryUnread: !!data.unread }
        if (data.rollback)
            chooseRollback(state)
        else
            plugDongle(state)
        if (data.unread) {
            compare(headsetStatus.statusRead, false)
            compare(headsetStatus.batteryPercentage, 0)
        } else if (!data.fwOnly) {
            compare(headsetStatus.batteryPercentage, data.battery)
        }
        openDialog()
        App.clearCalls()
        keyClick(Qt.Key_Return)
        if (!data.low) {
            compareInstalling("ps_dongle.bin")
            return
        }
        compare(App.calls, [])
        compare(title(), "Low Battery Warning")
        compare(text(), "Please ensure that your device is charged to 20% or more before initiating the firmware update.")
        compare(icon(), "images/dialog/error.svg")
        compare(child("continueButton").visible, false)
        compare(child("cancelButton").text, "Confirm")
        keyClick(Qt.Key_Return)
        compare(dialog.opened, true)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        compare(alertSpy.count, 0)

        // The next showing starts afresh.
        openDialog()
        compare(title(), data.rollback ? "Firmware Rollback" : "Firmware Update")
        compare(child("cancelButton").text, "Cancel")
        compare(child("continueButton").text, "Confirm")
        compare(child("continueButton").visible, true)
    }

    function test_failures_data() {
        return [
            // No chip library: the updater refuses to start.
            { tag: "refused start", startFails: true },
            { tag: "failed install", startFails: false },
        ]
    }

    function test_failures(data) {
        Backend.setFirmwareLibraryAvailable(!data.startFails)
        openDialog()
        App.clearCalls()
        keyClick(Qt.Key_Return)
        compare(App.calls, ["fwUpdater(ps_dongle.bin)"])
        if (data.startFails) {
            compare(fw.status, UIKesFwMediator.Starting)
        } else {
            compare(title(), "Updating Dongle")
            failInstall()
        }
        compare(alertSpy.count, data.startFails ? 0 : 1)
        compare(title(), "Firmware Update Failed")
        compare(text(), "The firmware update process has failed. Unplug both the dongle and headset and try again.")
        compare(icon(), "images/dialog/error.svg")
        compare(child("continueButton").text, "Try Again")
        compare(child("cancelButton").visible, true)
        keyClick(Qt.Key_Return)
        compare(title(), "Firmware Update")
        compare(child("continueButton").text, "Confirm")
        // A second install that fails again is a new change of the mediator's status.
        if (!data.startFails) {
            App.clearCalls()
            keyClick(Qt.Key_Return)
            compareInstalling("ps_dongle.bin")
            failInstall()
            compare(alertSpy.count, 2)
            compare(title(), "Firmware Update Failed")
        }
        mouseClick(child("cancelButton"))
        tryCompare(dialog, "visible", false)
    }

    // Where firmware cannot be installed the dialog says so from the start, offers nothing that
    // cannot work and gives no advice that cannot help.
    function test_cannotInstallHere() {
        Backend.setFirmwareInstallable(false)
        // The mediator says it once, as the dialog is made.
        dialog = createTemporaryObject(dialogComponent, testCase)
        alertSpy.target = dialog
        openDialog()
        const plain = "Firmware cannot be installed on this system: the firmware update tool is not available here. The downloaded firmware is kept."
        compare(text(), plain)
        compare(child("continueButton").enabled, false)
        compare(findChild(dialog, "dontHaveDongleButton").visible, false)
        App.clearCalls()
        keyClick(Qt.Key_Return)
        compare(App.calls.filter(call => call.startsWith("fwUpdater")).length, 0)
        // An install started elsewhere fails.
        compare(fw.installFw(false), UIKesFwMediator.Started)
        tryVerify(() => Backend.firmwareTransferring(), 5000)
        failInstall()
        compare(title(), "Firmware Update Failed")
        compare(text(), plain)
        verify(text().indexOf("Unplug") < 0)
        compare(child("continueButton").visible, false)
        mouseClick(child("cancelButton"))
        tryCompare(dialog, "visible", false)
    }

    function test_rollbackTexts() {
        chooseRollback({ fwVersion: "1.0.0", dongleFwVersion: "1.0.0" })
        openDialog()
        compare(title(), "Firmware Rollback")
        verify(text().startsWith("This process will revert your firmware to a previous version"))
        App.clearCalls()
        keyClick(Qt.Key_Return)
        compareInstalling("ps_dongle.bin")
        compare(title(), "Dongle Firmware Rollback")
        compare(text(), "Reverting dongle firmware. Do not disconnect the dongle during this process.")
        finishInstall()
        compare(title(), "Connect Headset")
        compare(text(), "Connect your headset via USB cable.")
        plugHeadset()
        App.clearCalls()
        keyClick(Qt.Key_Return)
        compareInstalling("ps_headset.bin")
        compare(title(), "Headset Firmware Rollback")
        compare(text(), "Reverting headset firmware. Do not unplug the headset during this process.")
        finishInstall()
        compare(title(), "Rollback Complete")
        compare(text(), "Firmware successfully reverted to a previous version.")
        // Titles follow the mode live: the latest firmware chosen again.
        fw.setRollbackFwIndex(1)
        compare(fw.isRollback, false)
        compare(title(), "Firmware Update Complete")
    }

    function test_lostDeviceWhileWaiting() {
        openDialog()
        compareConnection(true, "Dongle")
        // The simulated headset takes the lost dongle's place.
        Backend.simulateHeadset()
        compareConnection(false, "Dongle")
        compare(child("dontHaveDongleButton").enabled, true)
        plugDongle({ fwVersion: "1.0.0", dongleFwVersion: "1.0.0" })
        compareConnection(true, "Dongle")
    }

    // Confirm clicked with the mouse turns off while the updated dongle restarts; Escape must
    // still cancel on the headset step that follows.
    function test_escapeCancelsAfterTheClickedConfirmTurnedOff() {
        openDialog()
        mouseClick(child("continueButton"))
        compare(title(), "Updating Dongle")
        tryVerify(() => Backend.firmwareTransferring(), 5000)
        // The dongle restarts into its new image: the simulated headset stands in meanwhile.
        Backend.simulateHeadset()
        finishInstall()
        compare(title(), "Connect Headset")
        compareConnection(false, "Headset")
        compare(child("cancelButton").visible, true)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        verify(!appMediator.isClosingBlocked())
    }

    // Cancel, reached by Tab, turns off as the headset connects; Return must still confirm.
    function test_returnConfirmsAfterTheFocusedCancelTurnedOff() {
        plugDongle({ fwVersion: "1.0.0", dongleFwVersion: "2.0.0" })
        openDialog()
        keyClick(Qt.Key_Return)
        compare(title(), "Connect Headset")
        const cancel = child("cancelButton")
        for (let i = 0; i < 4 && !cancel.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(cancel.activeFocus)
        plugHeadset()
        compare(cancel.visible, false)
        App.clearCalls()
        keyClick(Qt.Key_Return)
        compareInstalling("ps_headset.bin")
        compare(title(), "Updating Headset")
    }

    function test_accessibleNameHasNoMarkup() {
        openDialog()
        const name = child("labelText").Accessible.name
        verify(name.indexOf("<") < 0 && name.indexOf(">") < 0, name)
        verify(name.indexOf("not plugged in.   Note : Stop all audio") > 0, name)
    }
}
