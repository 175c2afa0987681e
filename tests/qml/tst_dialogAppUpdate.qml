import QtQuick
import QtTest
import Velmor.Enums 1.0
import "qrc:/qml/Velmor/Dialogs"

TestCase {
    id: testCase
    name: "DialogAppUpdate"
    width: 1200
    height: 688
    visible: true
    when: windowShown

    // The real app mediator; the local update host offers 1.3.0, whose installer it holds until
    // release(), so that the download runs as long as a test needs.
    readonly property var appMediator: Backend.appMediator

    Component { id: dialogComponent; DlgAppUpdate {} }

    SignalSpy { id: ticks; signalName: "triggered" }

    property var dialog: null

    function init() {
        Backend.reset()
        reach(UIAppMediator.CanDownload)
        App.setAppMediator(appMediator)
        App.clearCalls()
        dialog = createTemporaryObject(dialogComponent, testCase)
        ticks.clear()
        ticks.target = timer()
        dialog.open()
        tryCompare(dialog, "opened", true)
    }

    function cleanup() {
        timer().stop()
        App.setAppMediator(null)
    }

    // The update state of the mediator, as the application's check of the local host leaves it.
    function reach(status) {
        switch (status) {
        case UIAppMediator.None:
            Backend.offerApp(App.applicationVersion)
            break
        case UIAppMediator.Checking:
            Backend.offerApp("1.3.0", { descriptor: "held" })
            break
        case UIAppMediator.Failed:
            Backend.offerApp("1.3.0", { descriptor: "serverError" })
            break
        default:
            Backend.offerApp("1.3.0", { installer: status === UIAppMediator.CanDownload ? "held" : "none" })
            break
        }
        Backend.checkApp()
        if (status === UIAppMediator.CanInstall) {
            tryCompare(appMediator, "updateStatus", UIAppMediator.CanDownload)
            // The installer downloaded, as the dialog has it done.
            appMediator.proceedUpdate()
        }
        tryCompare(appMediator, "updateStatus", status)
    }

    // The installer the dialog had downloaded arrives.
    function finishDownload() {
        Backend.release()
        tryCompare(appMediator, "updateStatus", UIAppMediator.CanInstall)
    }

    // A new state of the update reported by the next check (None first, then the state).
    function reportNewOffer() {
        Backend.offerApp("1.4.0")
        Backend.checkApp()
        tryCompare(appMediator, "updateVersion", "1.4.0")
    }

    // The installer's download asked of the local host, once.
    function compareDownloadAsked() {
        compare(appMediator.updateStatus, UIAppMediator.Checking)
        tryVerify(() => Backend.installerRequests() === 1)
    }

    function child(name) {
        const item = findChild(dialog, name)
        verify(item, name)
        return item
    }

    function timer() { return child("updateTimer") }
    function title() { return child("labelTitle").text }
    function text() { return child("labelText").text }
    function icon() { return child("image").source.toString().replace(App.theme.resourcesPath, "") }

    function compareUpdating(progressText) {
        compare(title(), "App Update")
        compare(text(), "Update in progress. Do not close Velmor App during this process.")
        compare(child("progressBlock").visible, true)
        compare(child("labelProgress").text, progressText)
        compare(child("buttonRow").visible, false)
        verify(timer().running)
    }

    function test_intro() {
        compare(dialog.width, 600)
        compare(icon(), "images/dialog/update.svg")
        compare(title(), "App Update")
        compare(text(), "A new version of the Velmor App is available. Download and Install?")
        compare(child("progressBlock").visible, false)
        compare(child("cancelButton").visible, true)
        compare(child("continueButton").text, "Confirm")
        compare(timer().interval, 100)
        compare(timer().running, false)
    }

    function test_cancelAndEscapeCloseTheIntro_data() {
        return [ { tag: "Cancel", escape: false }, { tag: "Escape", escape: true } ]
    }

    function test_cancelAndEscapeCloseTheIntro(data) {
        if (data.escape)
            keyClick(Qt.Key_Escape)
        else
            mouseClick(child("cancelButton"))
        tryCompare(dialog, "visible", false)
        compare(App.calls, [])
        compare(Backend.installerRequests(), 0)
    }

    // The started installer ends the application before the bar's next tick, which would
    // otherwise take the update for failed: this application goes on, so its ticks are slowed.
    function holdTicks() {
        timer().interval = 3600000
    }

    function test_downloadThenInstall() {
        holdTicks()
        keyClick(Qt.Key_Return)
        compareDownloadAsked()
        compareUpdating("Downloading update...")
        // The buttons are hidden: the keys do nothing.
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Escape)
        compare(Backend.installerRequests(), 1)
        compare(Backend.installers, [])
        compare(dialog.opened, true)

        // Once stored, the installer is started at once.
        finishDownload()
        compare(Backend.installers, ["VelmorSetup.exe"])
        compareUpdating("Installing update...")
        compare(timer().progress, 0)

        // A state reported while installing (None first) means the update went through.
        reportNewOffer()
        compare(title(), "App Update Complete")
        compare(text(), "Velmor App has been successfully updated.")
        compare(icon(), "images/dialog/success.svg")
        compare(timer().running, false)
        compare(child("cancelButton").visible, false)
        keyClick(Qt.Key_Escape)
        compare(dialog.opened, true)
        keyClick(Qt.Key_Enter)
        tryCompare(dialog, "visible", false)

        dialog.open()
        tryCompare(dialog, "opened", true)
        compare(title(), "App Update")
        compare(child("cancelButton").visible, true)
    }

    // Confirm clicked with the mouse keeps the keyboard focus on the button that the download
    // then hides; a key pressed meanwhile (Space to stop the music) must not end the update.
    function test_keysOnTheHiddenButtonsDoNothingWhileUpdating_data() {
        return [
            { tag: "Space", key: Qt.Key_Space },
            { tag: "Return", key: Qt.Key_Return },
            { tag: "Escape", key: Qt.Key_Escape },
        ]
    }

    function test_keysOnTheHiddenButtonsDoNothingWhileUpdating(data) {
        holdTicks()
        mouseClick(child("continueButton"))
        compareDownloadAsked()
        compareUpdating("Downloading update...")
        keyClick(data.key)
        compare(Backend.installerRequests(), 1)
        compare(Backend.installers, [])
        compareUpdating("Downloading update...")

        finishDownload()
        compareUpdating("Installing update...")
        keyClick(data.key)
        compare(Backend.installers, ["VelmorSetup.exe"])
        compareUpdating("Installing update...")
        compare(dialog.opened, true)

        // The keys work again on the page that ends the update.
        reportNewOffer()
        compare(title(), "App Update Complete")
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
    }

    function test_installerAlreadyStored() {
        reach(UIAppMediator.CanInstall)
        keyClick(Qt.Key_Return)
        compare(Backend.installers, ["VelmorSetup.exe"])
        compareUpdating("Installing update...")
    }

    // The installer starts and the mediator tells the application to end; this one (a test)
    // goes on, as an application would whose installer did not end it.
    function test_installerThatDoesNotEndTheApplicationFailsAtTheNextTick() {
        reach(UIAppMediator.CanInstall)
        keyClick(Qt.Key_Return)
        compare(Backend.installers, ["VelmorSetup.exe"])
        ticks.wait(5000)
        compare(title(), "App Update Failed")
        compare(timer().running, false)
    }

    function test_confirmWithoutAnOfferFails_data() {
        return [
            { tag: "None", status: UIAppMediator.None },
            { tag: "Checking", status: UIAppMediator.Checking },
            { tag: "Failed", status: UIAppMediator.Failed },
        ]
    }

    function test_confirmWithoutAnOfferFails(data) {
        reach(data.status)
        keyClick(Qt.Key_Return)
        compare(App.calls, [])
        compare(Backend.installerRequests(), 0)
        compare(Backend.installers, [])
        compare(title(), "App Update Failed")
        compare(timer().running, false)
    }

    // The stored installer does not start: the mediator refuses to proceed.
    function test_refusedProceedFails() {
        reach(UIAppMediator.CanInstall)
        Backend.installerStarts = false
        keyClick(Qt.Key_Return)
        compare(Backend.installers, ["VelmorSetup.exe"])
        compare(title(), "App Update Failed")
        compare(timer().running, false)
        compare(App.calls, [])
    }

    function test_failedDownloadEndsInRestart() {
        keyClick(Qt.Key_Return)
        compareDownloadAsked()
        // The download fails; the dialog notices it at its next tick, not at the report.
        let titleAtFailure = ""
        const note = () => {
            if (appMediator.updateStatus === UIAppMediator.Failed)
                titleAtFailure = title()
        }
        appMediator.updateChanged.connect(note)
        Backend.setAppFault("installer", "serverError")
        Backend.release()
        tryCompare(appMediator, "updateStatus", UIAppMediator.Failed)
        appMediator.updateChanged.disconnect(note)
        compare(titleAtFailure, "App Update")
        tryCompare(child("labelTitle"), "text", "App Update Failed", 5000)
        compare(text(), "The app update failed. Verify your internet connection and try again.")
        compare(icon(), "images/dialog/error.svg")
        compare(child("continueButton").text, "Restart App")
        compare(child("cancelButton").visible, false)
        compare(timer().running, false)
        keyClick(Qt.Key_Escape)
        compare(dialog.opened, true)
        App.clearCalls()
        keyClick(Qt.Key_Return)
        compare(App.calls, ["exit(0)"])
    }

    function test_barFillsOverTwoHundredTicksAndStaysFull() {
        keyClick(Qt.Key_Return)
        const bar = child("progressBar")
        compare(bar.value, 0)
        // Each tick fills a two-hundredth (a busy machine may deliver two before the wait ends).
        ticks.wait(5000)
        verify(ticks.count >= 1)
        compare(bar.value, ticks.count / 200)
        timer().interval = 1
        tryCompare(bar, "value", 1, 10000)
        const full = ticks.count
        tryVerify(() => ticks.count >= full + 10, 5000)
        compare(bar.value, 1)
        compareUpdating("Downloading update...")
    }
}
