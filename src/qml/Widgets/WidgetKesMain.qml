import QtQuick
import Velmor
import QtQuick.Layouts

import "../Controls"
import "../Items"

// The headset screen: the side menu on the left, the page it selects on the right and the
// status bar below the pages. All pages live as long as the screen; only one is shown.
RoundedRectangle {
    id: root

    signal alertRequested()

    // Shows the Settings page and presses its firmware button (nothing opens while no update is
    // offered); a page still being built has it pressed once built.
    function startFwUpdate() {
        menu.currentIndex = 4
        // The loader's item, once there, is the Settings page. Not a test of the cast itself:
        // Qt 6.4 compiles that wrongly ahead of time.
        if (productSettingsLoader.item)
            (productSettingsLoader.item as WidgetKesTabProductSettings).startFwUpdate()
        else
            internal.fwUpdateAsked = true
    }

    QtObject {
        id: internal

        // The screen comes with the one page it shows first. The other pages are built once it
        // is on view (the screen switch enables only the screen on view), one after the other,
        // each a piece per frame, so that they hold up neither the screen nor the headset's
        // values on it: a page built while the screen itself is being built would be waited
        // for, as a part of it. A page chosen in the menu is built right away and comes once
        // built.
        // The pages up to this index are wanted, besides the one chosen in the menu.
        property int pagesUpTo: -1
        readonly property bool building: soundLoader.status === Loader.Loading
                                         || eqLoader.status === Loader.Loading
                                         || microphoneLoader.status === Loader.Loading
                                         || productSettingsLoader.status === Loader.Loading
        property bool fwUpdateAsked: false

        function pageWanted(index: int): bool {
            return index === menu.currentIndex || index <= pagesUpTo
        }

        // Whether the page at `index` is there and built; a page without a loader is built.
        function isBuilt(index: int): bool {
            if (index < 0 || index >= pages.children.length)
                return false
            const page = pages.children[index]
            return !(page instanceof Loader) || (page as Loader).status === Loader.Ready
        }

        // The page on view follows the menu once the chosen page is built; until then the one
        // before stays, so that no page is ever on view half-built.
        function followMenu() {
            if (isBuilt(menu.currentIndex) || !isBuilt(pages.currentIndex))
                pages.currentIndex = menu.currentIndex
        }

        // A page once built stays: its loader's binding gives way to its value.
        function pageBuilt(page: Loader) {
            page.active = true
            followMenu()
            if (!fwUpdateAsked || !productSettingsLoader.item)
                return
            fwUpdateAsked = false
            const settings = productSettingsLoader.item as WidgetKesTabProductSettings
            settings.startFwUpdate()
        }
    }

    Timer {
        interval: 1
        repeat: true
        running: root.enabled && !internal.building && internal.isBuilt(pages.currentIndex)
                 && internal.pagesUpTo < pages.children.length - 1
        onTriggered: ++internal.pagesUpTo
    }

    color: App.theme.colorEmpty

    RowLayout {
        id: mainLayout

        anchors.fill: parent
        spacing: 0

        WidgetKesMenu {
            id: menu

            objectName: "menu"
            currentIndex: 0
            clip: true
            bottomLeftRadius: root.bottomLeftRadius
            Layout.fillHeight: true
            Layout.preferredWidth: implicitWidth

            onCurrentIndexChanged: internal.followMenu()
        }

        ColumnLayout {
            spacing: 0
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The pages scroll where the window is too small for them (a small or scaled
            // screen); the menu and the status bar stay in place.
            ItemPageScroller {
                id: pageScroller

                objectName: "pageScroller"
                page: pages.count > 0 ? pages.itemAt(pages.currentIndex) : null
                Layout.fillWidth: true
                Layout.fillHeight: true

                StackLayout {
                    id: pages

                    objectName: "pages"
                    // The menu's choice, once built (internal.followMenu).
                    currentIndex: 0
                    width: pageScroller.contentWidth
                    height: pageScroller.contentHeight

                    // Each page is built on its own (internal.pageWanted).
                    Loader {
                        id: soundLoader

                        active: internal.pageWanted(0)
                        asynchronous: true
                        onLoaded: internal.pageBuilt(this)
                        sourceComponent: Component {
                            WidgetKesTabSound {
                                objectName: "soundTab"
                            }
                        }
                    }

                    Loader {
                        id: eqLoader

                        active: internal.pageWanted(1)
                        asynchronous: true
                        onLoaded: internal.pageBuilt(this)
                        sourceComponent: Component {
                            WidgetKesTabEq {
                                objectName: "eqTab"
                            }
                        }
                    }

                    Loader {
                        id: microphoneLoader

                        active: internal.pageWanted(2)
                        asynchronous: true
                        onLoaded: internal.pageBuilt(this)
                        sourceComponent: Component {
                            WidgetKesTabMicrophone {
                                objectName: "microphoneTab"
                            }
                        }
                    }

                    // Head tracking has no page.
                    Item {
                    }

                    Loader {
                        id: productSettingsLoader

                        active: internal.pageWanted(4)
                        asynchronous: true
                        onLoaded: internal.pageBuilt(this)

                        // Unbound: Qt 6.4's Loader cannot build a bound component, so the linter cannot
                        // tell that these ids are this file's own.
                        // qmllint disable unqualified
                        sourceComponent: Component {
                            WidgetKesTabProductSettings {
                                objectName: "productSettingsTab"

                                onAlertRequested: root.alertRequested()
                            }
                        }
                        // qmllint enable unqualified
                    }
                }
            }

            WidgetKesStatusBar {
                objectName: "statusBar"
                bottomRightRadius: root.bottomRightRadius
                Layout.leftMargin: 40
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
            }
        }
    }
}
