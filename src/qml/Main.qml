import QtQuick
import QtQuick.Layouts
import Velmor

import "Controls"
import "Items"

// The application window: a rounded, dark window with its own title bar and resize areas. It
// shows one screen at a time, chosen by the consent setting and the current UI model; it owns
// the two drawers, the app-update and licences dialogs and the permission box; it owns the tray
// icon and decides what closing and quitting mean: hide to the tray while that option is on,
// refuse while closing is blocked (a firmware update runs), quit otherwise.
Window {
    id: root

    width: 1200
    height: 656 + App.theme.titleBarSize
    minimumWidth: 1200
    minimumHeight: 688
    // Shown once its title bar is whole (internal.contentShown): it never draws a frame without it.
    visible: false
    title: App.applicationName
    color: App.theme.colorTransparent
    flags: internal.flags

    onClosing: (close) => { close.accepted = internal.closeRequested() }

    QtObject {
        id: internal

        // True while one of the two drawers is shown.
        property bool popupOpened: false
        // True once the application has committed to ending; never reset.
        property bool quitting: false
        readonly property bool legalTermsAccepted: App.appMediator ? App.appMediator.eulaAccepted : false
        // Without a system tray the window would hide with nothing to bring it back: closing
        // then quits, as with the option off (also in the moment before the tray is loaded).
        readonly property bool trayAvailable: trayLoader.item ? (trayLoader.item as ItemTray).available : false
        readonly property bool minimizeToTray: trayAvailable && (App.appMediator ? App.appMediator.minimizeToTray : false)
        // Square where nothing composites the window: its transparent corners would show black.
        readonly property int radius: App.windowCompositing ? 8 : 0
        // The resize areas keep their width when the corners are square.
        readonly property int frameBorderSize: 4
        readonly property int contentMargin: isWindows && root.visibility === Window.Maximized ? frameBorderSize : 0
        readonly property bool isMacOS: Qt.platform.os === "osx"
        readonly property bool isWindows: Qt.platform.os === "windows"
        readonly property int titleBarSize: App.theme.titleBarSize
        // Windows removes the system frame with a native hook and macOS keeps its own; elsewhere
        // the window manager would draw a second title bar above ours, so the window asks for
        // none and moves and resizes itself through the window manager.
        readonly property bool isFrameless: !isWindows && !isMacOS
        // Added, not or-ed, for the reason given at the resize areas (ItemWindowChrome).
        readonly property int flags: isFrameless ? Qt.Window + Qt.FramelessWindowHint : Qt.Window
        readonly property ItemLazyComponent titleBarFile: isMacOS ? titleBarMacOSComponent : titleBarWindowsComponent
        readonly property Component titleBarComponent: titleBarFile ? titleBarFile.component : null

        // The window is shown once the title bar is whole, never without it; the content area below
        // it is empty until its first screen is whole. Neither is ever reset.
        property bool contentShown: false
        property bool titleBarWhole: false
        onTitleBarWholeChanged: if (!mainLoader.switching) showContent()
        function showContent() {
            if (contentShown)
                return
            contentShown = true
            App.windowContentShown()
            root.show()
        }

        function showAppWindow() {
            root.show()
            root.requestActivate()
            root.raise()
        }

        // The quit comes first: the application then closes the window, and the closing
        // handler, finding `quitting` set, lets it close instead of hiding it to the tray.
        function quitApp() {
            if (quitting || isClosingBlocked())
                return
            quitting = true
            Qt.quit()
        }

        function isClosingBlocked() { return App.appMediator ? App.appMediator.isClosingBlocked() : false }

        // A close request: hides the window to the tray while that option is on, is refused while
        // closing is blocked, and otherwise lets the window close. Whether it closes. A named
        // function, not the arrow function at the handler (whose event has no type that the lint
        // knows), so that the lint checks it.
        function closeRequested(): bool {
            if (minimizeToTray && !quitting) {
                root.hide()
                return false
            }
            if (isClosingBlocked())
                return false
            // The last window closes, so the application ends.
            quitting = true
            return true
        }

        // Named functions, not arrow functions at the connections, so that the lint checks them.
        function acceptLegalTerms() {
            App.appMediator.eulaAccepted = true
        }

        function alert() {
            root.alert(0)
        }

        function openAppUpdate() {
            popup2Loader.open(appUpdateDialog.get())
        }

        function titleBarEventHandler(id: int) {
            switch (id) {
            case ZelTitleBar.Close:
                root.close()
                break
            case ZelTitleBar.Maximize:
                frame.toggleMaximized()
                break
            case ZelTitleBar.Minimize:
                root.showMinimized()
                break
            case ZelTitleBar.Settings:
                if (!isClosingBlocked())
                    popupLoader.open(appSettingsComponent.get())
                break
            case ZelTitleBar.Notifications:
                if (!isClosingBlocked())
                    popupLoader.open(notificationsComponent.get())
                break
            case ZelTitleBar.Move:
                frame.startMove()
                break
            }
        }
    }

    Connections {
        target: App

        function onShowAppWindow() { internal.showAppWindow() }
        function onQuitApp() { internal.quitApp() }
        function onRequestInputMonitoring() { permissionsMessageLoader.open(dlgPermissions.get()) }
    }

    // The application's first-frame event: what the first frame does not need waits for it.
    Component.onCompleted: App.watchFirstFrame(root)

    // The title bar is looked at once loaded and set up, then again each time what it waited for
    // (a loader still loading, a picture decoding on a thread of its own) changes status, until
    // it is whole.
    WholenessWatch {
        id: titleBarWatch

        function lookAtTitleBar() {
            if (!internal.titleBarWhole && titleBarLoader.status === Loader.Ready)
                internal.titleBarWhole = titleBarWatch.look(titleBarLoader.item as Item)
        }

        onProgressed: titleBarWatch.lookAtTitleBar()
    }

    Connections {
        target: titleBarLoader

        // After the loader's own handler, which sets the title bar up: that one was connected
        // first, as the loader was made.
        function onLoaded() {
            titleBarWatch.lookAtTitleBar()
        }
    }

    // Once the title bar is whole, the window waits 100 ms at most for the screen being built.
    Timer {
        interval: 100
        running: internal.titleBarWhole && !internal.contentShown
        onTriggered: internal.showContent()
    }

    // The tray icon and its menu come with the application's first-frame event (which also comes
    // should the window draw nothing), built apart from the frame that brings it: loading the
    // platform's tray takes about 17 ms.
    Loader {
        id: trayLoader

        objectName: "trayLoader"
        active: App.firstFrameShown
        asynchronous: true
        source: "Items/ItemTray.qml"
        onLoaded: wire()

        function wire() {
            const tray = item as ItemTray
            tray.shown = Qt.binding(() => internal.minimizeToTray)
            tray.activateRequested.connect(root.requestActivate)
            tray.showRequested.connect(internal.showAppWindow)
            tray.quitRequested.connect(internal.quitApp)
        }
    }

    Rectangle {
        id: mainRect

        objectName: "mainRect"
        anchors.fill: parent
        radius: internal.radius
        color: App.theme.colorPreset
        border.color: App.theme.colorPresetHovered
        border.width: App.theme.windowBorderWidth

        ColumnLayout {
            id: mainLayout

            // Laid out from the start, drawn and used once whole.
            objectName: "mainLayout"
            opacity: internal.contentShown ? 1 : 0
            enabled: internal.contentShown
            anchors.fill: parent
            // On whole pixels of the screen: on a scaled one, a content area starting mid-pixel
            // leaves a pixel column between the side menu's and the page's clips unpainted.
            anchors.margins: Math.ceil(mainRect.border.width * Screen.devicePixelRatio) / Screen.devicePixelRatio
            spacing: 0

            Loader {
                id: titleBarLoader

                objectName: "titleBarLoader"
                // Built apart, its type loaded with the controls library it needs on the engine's
                // loader thread while the window is created; the window shows once it is whole.
                asynchronous: true
                sourceComponent: internal.titleBarComponent
                Layout.fillWidth: true
                Layout.preferredHeight: internal.titleBarSize

                // Bound here, where the title bar's type is loaded: the window's own creation
                // reads nothing of it, so it never waits for the title bar's loading.
                onLoaded: wire()

                function wire() {
                    const bar = item as WidgetTitleBarBase
                    bar.enabledButtons = Qt.binding(() => ZelTitleBar.SystemButtons
                                                          | (internal.popupOpened ? 0 : ZelTitleBar.CustomButtons))
                    bar.visibleButtons = Qt.binding(() => ZelTitleBar.SystemButtons
                                                          | (internal.legalTermsAccepted ? ZelTitleBar.CustomButtons : 0))
                    bar.action.connect(internal.titleBarEventHandler)
                }
            }

            // The current screen: the legal terms, the screen of the current device, or the empty
            // item while there is no UI model yet, each shown only once whole.
            ItemScreenSwitch {
                id: mainLoader

                readonly property UIModel uiModel: App.uiModel
                readonly property int modelType: uiModel ? uiModel.type : UIModel.Unknown
                // The file of the screen to show; null for the empty one.
                readonly property ItemLazyComponent screenFile: !internal.legalTermsAccepted ? legalTermsComponent
                                                                : !uiModel ? null
                                                                : modelType === UIModel.Kestrin ? kestrinComponent
                                                                : modelType === UIModel.Solvarine ? solvarineComponent
                                                                : App.deviceSearchDone ? noDeviceComponent
                                                                : null
                // The file of the screen to build ahead, or null.
                readonly property ItemLazyComponent preparedFile: !internal.contentShown || !internal.legalTermsAccepted ? null
                                                                  : App.settingUpModelType === UIModel.Kestrin ? kestrinComponent
                                                                  : App.settingUpModelType === UIModel.Solvarine ? solvarineComponent
                                                                  : App.deviceSearchDone ? noDeviceComponent
                                                                  : null
                // Each file's component is made once its file is chosen (ItemLazyComponent.wanted).
                readonly property Component screen: screenFile ? screenFile.component : emptyComponent

                objectName: "mainLoader"
                focus: true
                onSwitchingChanged: if (!switching && internal.titleBarWhole) internal.showContent()
                // A device's screen is built once the title bar is on view: the engine builds the
                // newest first, so the title bar would otherwise wait for the whole screen. The
                // small screens are built alongside the title bar.
                wanted: internal.contentShown || !internal.legalTermsAccepted || modelType === UIModel.Unknown
                        ? screen : emptyComponent
                // Built unseen ahead: the screen of a device whose set-up is under way, so that
                // once the device is ready it only takes in the device's values; otherwise the
                // no-device screen, so that a device's removal brings it in the next frame and
                // the device's screen never stays on view without its device.
                prepared: preparedFile ? preparedFile.component : null
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.leftMargin: internal.contentMargin
                Layout.rightMargin: internal.contentMargin
                Layout.bottomMargin: internal.contentMargin

                // A device's screen never stays on view without its device.
                keepReplaced: !(kestrinComponent.holds(shownComponent) && modelType !== UIModel.Kestrin)
                              && !(solvarineComponent.holds(shownComponent) && modelType !== UIModel.Solvarine)
                // The screens' bottom corners follow the window's rounding.
                screenRadius: internal.radius
                onScreenLoaded: (screen) => wire(screen)

                // A screen is cast to its own type only, known by the component that made it (its
                // place, a Loader, holds it): a cast to the type of a screen not made yet would
                // load that screen's files.
                function wire(screen: Item) {
                    const made = (screen.parent as Loader).sourceComponent
                    if (legalTermsComponent.holds(made))
                        (screen as WidgetLegalTerms).accepted.connect(internal.acceptLegalTerms)
                    else if (kestrinComponent.holds(made))
                        (screen as WidgetKesMain).alertRequested.connect(internal.alert)
                }

                function startFwUpdate() {
                    if (showsHeadset())
                        (item as WidgetKesMain).startFwUpdate()
                }

                // Whether the headset screen is on view: its component's screen may have left the
                // view already (the area is then blank). Asked of the type only once it is loaded.
                function showsHeadset(): bool {
                    return kestrinComponent.holds(shownComponent) && item instanceof WidgetKesMain
                }
            }
        }
    }

    // The window's own frame: the move by the title bar, maximizing, and the resize areas over
    // the outer pixels of the window while it is windowed.
    ItemWindowChrome {
        id: frame

        objectName: "windowChrome"
        anchors.fill: mainRect
        window: root
        frameless: internal.isFrameless
        managed: App.windowManaged
        borderSize: internal.frameBorderSize
        titleBar: titleBarLoader
    }

    // The drawers and dialogs open through their loaders, each taking the keyboard focus from
    // what lies below it: a dialog opened over a drawer takes it from the drawer.

    // One drawer at a time.
    ItemPopupLoader {
        id: popupLoader

        // Where both drawers begin: just below the title bar.
        readonly property real drawerTop: titleBarLoader.height + mainRect.border.width

        objectName: "popupLoader"

        onLoaded: wire()

        // Both drawers lie just below the title bar and reach down to the bottom border. Each is
        // cast to its own type only, known by its component, for the reason given at the screens.
        function wire() {
            const drawer = item as ZelDrawer
            drawer.y = Qt.binding(() => popupLoader.drawerTop)
            drawer.height = Qt.binding(() => root.height - popupLoader.drawerTop - mainRect.border.width)
            drawer.aboutToShow.connect(() => internal.popupOpened = true)
            // A drawer open as the window ends hides once the window's own objects are gone.
            drawer.aboutToHide.connect(() => {
                if (internal)
                    internal.popupOpened = false
            })
            if (appSettingsComponent.holds(sourceComponent))
                wireAppSettings()
            else if (notificationsComponent.holds(sourceComponent))
                wireNotifications()
        }

        function wireAppSettings() {
            const settings = item as PopupAppSettings
            settings.width = 450
            settings.trayAvailable = Qt.binding(() => internal.trayAvailable)
            settings.appUpdateClicked.connect(internal.openAppUpdate)
            settings.popupOpen.connect(popup2Loader.open)
        }

        function wireNotifications() {
            const notifications = item as PopupNotifications
            notifications.appUpdateClicked.connect(internal.openAppUpdate)
            // Only the headset screen offers a firmware update; elsewhere the request is ignored.
            notifications.fwUpdateClicked.connect(mainLoader.startFwUpdate)
        }
    }

    // One dialog at a time, above the drawers: app update or licences.
    ItemPopupLoader {
        id: popup2Loader

        objectName: "popup2Loader"
    }

    // The permission box; a second request while it is open shows no second box.
    ItemPopupLoader {
        id: permissionsMessageLoader

        objectName: "permissionsMessageLoader"

        onLoaded: wire()

        function wire() {
            const box = item as DlgConfirmBox
            box.title = qsTr("Grant Permissions")
            box.text = qsTr("Please grant Input Monitoring permission for your Velmor product")
            box.positiveText = qsTr("Open Permissions")
            box.positiveClicked.connect(App.openPermissions)
        }
    }

    // Made when first needed: the first frame does not wait for what it does not show. A file
    // chosen above (the title bar's, a screen's) is wanted while chosen; a popup's is asked for
    // by the handler that opens it.
    ItemLazyComponent {
        id: titleBarWindowsComponent
        file: "Widgets/WidgetTitleBarWindows.qml"
        asynchronous: true
        wanted: internal.titleBarFile === titleBarWindowsComponent
    }
    ItemLazyComponent {
        id: titleBarMacOSComponent
        file: "Widgets/WidgetTitleBarMacOS.qml"
        asynchronous: true
        wanted: internal.titleBarFile === titleBarMacOSComponent
    }
    ItemLazyComponent { id: appSettingsComponent; file: "Popups/PopupAppSettings.qml" }
    ItemLazyComponent { id: notificationsComponent; file: "Popups/PopupNotifications.qml" }
    ItemLazyComponent {
        id: noDeviceComponent
        file: "Widgets/WidgetNoDevice.qml"
        asynchronous: true
        wanted: mainLoader.screenFile === noDeviceComponent || mainLoader.preparedFile === noDeviceComponent
    }
    ItemLazyComponent {
        id: kestrinComponent
        file: "Widgets/WidgetKesMain.qml"
        asynchronous: true
        wanted: mainLoader.screenFile === kestrinComponent || mainLoader.preparedFile === kestrinComponent
    }
    ItemLazyComponent {
        id: solvarineComponent
        file: "Widgets/WidgetSlvMain.qml"
        asynchronous: true
        wanted: mainLoader.screenFile === solvarineComponent || mainLoader.preparedFile === solvarineComponent
    }
    ItemLazyComponent {
        id: legalTermsComponent
        file: "Widgets/WidgetLegalTerms.qml"
        asynchronous: true
        wanted: mainLoader.screenFile === legalTermsComponent || mainLoader.preparedFile === legalTermsComponent
    }
    ItemLazyComponent { id: appUpdateDialog; file: "Dialogs/DlgAppUpdate.qml" }
    ItemLazyComponent { id: dlgPermissions; file: "Dialogs/DlgConfirmBox.qml" }

    Component { id: emptyComponent; Item {} }
}
