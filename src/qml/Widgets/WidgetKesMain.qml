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
    // offered).
    function startFwUpdate() {
        menu.currentIndex = 4
        const page = productSettingsLoader.item as WidgetKesTabProductSettings
        if (page)
            page.startFwUpdate()
    }

    QtObject {
        id: internal

        // The screen comes with the one page it shows first. The other pages are built once it
        // is on view (the screen switch enables only the screen on view), each in an event-loop
        // turn of its own, so that they never hold it up: a page built while the screen itself
        // is being built would be waited for, as a part of it. A page chosen in the menu is built
        // at once.
        property bool firstPageBuilt: false
        // The pages up to this index are wanted.
        property int pagesUpTo: -1

        function pageWanted(index) {
            return index === menu.currentIndex || index <= pagesUpTo
        }

        // A page once built stays: its loader's binding gives way to its value.
        function keep(page) {
            page.active = true
            firstPageBuilt = true
        }
    }

    Timer {
        interval: 1
        repeat: true
        running: root.enabled && internal.firstPageBuilt && internal.pagesUpTo < pages.children.length - 1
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
                    currentIndex: menu.currentIndex
                    width: pageScroller.contentWidth
                    height: pageScroller.contentHeight

                    // Each page is built on its own (internal.pageWanted).
                    Loader {
                        active: internal.pageWanted(0)
                        onLoaded: internal.keep(this)
                        sourceComponent: Component {
                            WidgetKesTabSound {
                                objectName: "soundTab"
                            }
                        }
                    }

                    Loader {
                        active: internal.pageWanted(1)
                        onLoaded: internal.keep(this)
                        sourceComponent: Component {
                            WidgetKesTabEq {
                                objectName: "eqTab"
                            }
                        }
                    }

                    Loader {
                        active: internal.pageWanted(2)
                        onLoaded: internal.keep(this)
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
                        onLoaded: internal.keep(this)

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
