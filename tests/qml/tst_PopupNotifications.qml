import QtQuick
import QtQuick.Templates as T
import QtTest
import Velmor.Enums 1.0
import "qrc:/qml/Velmor/Popups"
import "qrc:/qml/Velmor/Items"

TestCase {
    id: testCase
    name: "PopupNotifications"
    width: 1200
    height: 700
    visible: true
    when: windowShown

    Component {
        id: drawerComponent
        PopupNotifications { y: 33; height: 700 - 34 }
    }

    // App.notificationsMediator: the real one, over the news cache and the local news host, on a
    // calendar fixed at 12 December 2026.
    readonly property var mediator: Backend.notificationsMediator

    SignalSpy { id: fwSpy; signalName: "fwUpdateClicked" }
    SignalSpy { id: appSpy; signalName: "appUpdateClicked" }
    SignalSpy { id: closedSpy; signalName: "closed" }

    function init() {
        failOnWarning(/.?/)
        mouseMove(testCase, 10, 690)
        Backend.reset()
        App.setNotificationsMediator(mediator)
        App.clearCalls()
    }

    function cleanup() {
        App.setNotificationsMediator(null)
        App.setAnimationsEnabled(true)
        App.clearOpenedUrls()
        App.clearCalls()
        for (const spy of [fwSpy, appSpy, closedSpy]) {
            spy.clear()
            spy.target = null
        }
    }

    // The application starts with `rows` in its news cache (each by its roles' names, as
    // Backend.startWithNews takes them).
    function startWith(rows) {
        Backend.startWithNews(rows)
        App.setNotificationsMediator(mediator)
    }

    // A news feed with `rows` after those shown arrives.
    function fetch(rows) {
        const updates = Backend.newsUpdates()
        Backend.addNews(rows)
        tryVerify(() => Backend.newsUpdates() > updates, 10000, "the feed has come")
    }

    // The firmware notice, as the Settings page asks for it when an update is offered.
    function offerFirmware() {
        mediator.setFwUpdateAvailable(true)
    }

    // The app notice, once the local host offers a newer version.
    function offerApp() {
        Backend.offerApp("1.3.0")
        Backend.checkApp()
        tryCompare(Backend.appMediator, "updateStatus", UIAppMediator.CanDownload)
    }

    function part(item, name) {
        const child = findChild(item, name)
        verify(child, name)
        return child
    }

    function openDrawer() {
        const drawer = createTemporaryObject(drawerComponent, testCase)
        verify(drawer)
        fwSpy.target = drawer
        appSpy.target = drawer
        closedSpy.target = drawer
        drawer.open()
        drawer.forceFocus()
        tryCompare(drawer, "opened", true)
        waitForItemPolished(drawer.contentItem)
        return drawer
    }

    function longNews(count) {
        const rows = []
        for (let i = 0; i < count; ++i)
            rows.push({ dataRole: "News " + (i + 1) + ", a message long enough to take a second line in its card.",
                        dateRole: new Date(2026, 11, 10 - i) })
        return rows
    }

    function list(drawer) {
        return part(drawer.contentItem, "notificationsListView")
    }

    // The card shown for row `index` of the list.
    function card(drawer, index) {
        const view = list(drawer)
        view.forceLayout()
        const row = view.itemAtIndex(index)
        verify(row, "row " + index)
        verify(row.item, "card of row " + index)
        return row.item
    }

    function news(count) {
        const rows = []
        for (let i = 0; i < count; ++i)
            rows.push({ dataRole: "News " + (i + 1), dateRole: new Date(2026, 11, 10 - i) })
        return rows
    }

    function test_emptyState() {
        const drawer = openDrawer()
        const empty = part(drawer.contentItem, "emptyState")
        compare(empty.visible, true)
        compare(list(drawer).visible, false)
        compare(part(drawer.contentItem, "newNotificationsText").visible, false)
        compare(part(drawer.contentItem, "countSpacer").visible, false)
        compare(part(drawer.contentItem, "listSpacer").visible, false)
        const bell = part(drawer.contentItem, "bell")
        compare(bell.source, App.theme.resourcesPath + "images/other/bell.svg")
        compare(bell.width, 80)
        tryCompare(bell, "status", Image.Ready)
        // The bell and its text stand in the middle of the free space.
        const middle = bell.mapToItem(empty, 0, 0).y
        verify(middle > empty.height / 4 && middle < empty.height * 3 / 4)
        fuzzyCompare(bell.mapToItem(drawer.contentItem, bell.width / 2, 0).x, drawer.contentItem.width / 2, 1)
    }

    function test_widthAndPlacement() {
        const drawer = openDrawer()
        compare(drawer.padding, 16)
        compare(drawer.width, 352, "the header's minimum width and the paddings")
        compare(drawer.x, testCase.width - App.theme.windowBorderWidth - 352)
        compare(drawer.background.color, App.theme.colorPreset)
        compare(drawer.background.bottomRightRadius, 8)
        compare(drawer.background.topRightRadius, 0)
    }

    function test_countLineAndSpacers() {
        startWith(news(3))
        const drawer = openDrawer()
        const countText = part(drawer.contentItem, "newNotificationsText")
        compare(countText.visible, true)
        compare(countText.text, "3 new notification(s)")
        compare(countText.font.pixelSize, App.theme.fontSizeCaptionSmall)
        compare(countText.Accessible.name, "3 new notification(s)")
        const countSpacer = part(drawer.contentItem, "countSpacer")
        const listSpacer = part(drawer.contentItem, "listSpacer")
        compare(countSpacer.visible, true)
        compare(countSpacer.height, 8)
        compare(listSpacer.visible, true)
        compare(listSpacer.height, 24)
        compare(part(drawer.contentItem, "emptyState").visible, false)
        compare(list(drawer).visible, true)
        compare(list(drawer).count, 3)
        fuzzyCompare(list(drawer).y, countText.y + countText.height + 24, 0.5)
        compare(list(drawer).spacing, 12)
        compare(list(drawer).clip, true)
        // One new row: no plural form.
        mediator.markAsSeen()
        fetch([{ dataRole: "News 4" }])
        compare(countText.text, "1 new notification(s)")
    }

    function test_allSeenHidesCountLine() {
        startWith([{ dataRole: "Old news", isSeenRole: true }])
        const drawer = openDrawer()
        compare(part(drawer.contentItem, "newNotificationsText").visible, false)
        compare(part(drawer.contentItem, "countSpacer").visible, false)
        compare(part(drawer.contentItem, "listSpacer").visible, true)
        compare(card(drawer, 0).isNew, false)
    }

    // A feed item of one unbroken megabyte among many: the drawer opens at once and the card
    // shows a bounded start of the word.
    function test_opensWithAHugeWordAmongManyItems() {
        const rows = []
        for (let i = 0; i < 10000; ++i)
            rows.push({ typeRole: UINotificationsModel.Text, dataRole: "News " + i, linkRole: "",
                        dateRole: new Date(2026, 0, 1), isSeenRole: true, isHiddenRole: false })
        // The newest row, listed first.
        rows.push({ typeRole: UINotificationsModel.Text, dataRole: "W".repeat(1000000), linkRole: "",
                    dateRole: new Date(2026, 11, 10), isSeenRole: false, isHiddenRole: false })
        startWith(rows)
        const drawer = openDrawer()
        waitForRendering(drawer.contentItem)
        const c = card(drawer, 0)
        compare(c.text.length, 1000000)
        verify(part(c, "label").text.length <= 2001)
        compare(list(drawer).count, 10001)
    }

    function test_textCardBindings() {
        startWith([{ dataRole: "Firmware 2.1 is out.", linkRole: "https://velmor.example/n/1",
                     dateRole: new Date(2026, 0, 5) }])
        const drawer = openDrawer()
        const c = card(drawer, 0)
        verify(c instanceof ItemNotificationText)
        compare(c.text, "Firmware 2.1 is out.")
        compare(c.link, "https://velmor.example/n/1")
        compare(c.isNew, true)
        compare(c.isUpdate, false)
        compare(c.date, "05 Jan 2026")
        compare(c.width, list(drawer).width)
    }

    function test_noticesOfferUpdate_data() {
        return [
            { tag: "firmware", type: UINotificationsModel.FwUpdate, text: "A firmware update is required for your headphones." },
            { tag: "app", type: UINotificationsModel.AppUpdate, text: "A new version of the Velmor App is available." },
        ]
    }

    function test_noticesOfferUpdate(data) {
        if (data.type === UINotificationsModel.FwUpdate)
            offerFirmware()
        else
            offerApp()
        const drawer = openDrawer()
        const c = card(drawer, 0)
        compare(c.isUpdate, true)
        compare(c.text, data.text)
        compare(part(c, "updateBtn").visible, true)
    }

    function test_firmwareUpdateClosesThenRequests() {
        startWith(news(1))
        offerFirmware()
        const drawer = openDrawer()
        let openedAtSignal = null
        const record = () => { openedAtSignal = drawer.opened }
        drawer.fwUpdateClicked.connect(record)
        mouseClick(part(card(drawer, 0), "updateBtn"))
        compare(fwSpy.count, 1)
        compare(openedAtSignal, false, "the drawer has begun to close before the request")
        compare(appSpy.count, 0)
        // Marked seen once the drawer has finished closing, not before.
        compare(mediator.newNotificationsCount, 2)
        tryCompare(drawer, "visible", false)
        compare(mediator.newNotificationsCount, 0)
        for (let i = 0; i < 2; ++i)
            compare(Backend.newsRow(i).isSeenRole, true)
    }

    function test_appUpdateKeepsDrawerOpen() {
        offerApp()
        const drawer = openDrawer()
        mouseClick(part(card(drawer, 0), "updateBtn"))
        compare(appSpy.count, 1)
        compare(fwSpy.count, 0)
        compare(drawer.opened, true)
        // Nothing marked seen.
        compare(mediator.newNotificationsCount, 1)
    }

    function test_closingMarksSeen_data() {
        return [
            { tag: "close button", how: "button" },
            { tag: "escape", how: "escape" },
            { tag: "click outside", how: "outside" },
        ]
    }

    function test_closingMarksSeen(data) {
        startWith(news(3))
        const drawer = openDrawer()
        // Nothing is marked while the drawer is open.
        compare(mediator.newNotificationsCount, 3)
        compare(card(drawer, 0).isNew, true)
        if (data.how === "button")
            mouseClick(part(drawer.contentItem, "closeBtn"))
        else if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(T.Overlay.overlay, 100, 300)
        tryCompare(drawer, "visible", false)
        compare(closedSpy.count, 1)
        compare(mediator.newNotificationsCount, 0)
        for (let i = 0; i < 3; ++i)
            compare(Backend.newsRow(i).isSeenRole, true)
        // Reopened: no "New" marks, no count line.
        drawer.open()
        tryCompare(drawer, "opened", true)
        compare(part(drawer.contentItem, "newNotificationsText").visible, false)
        for (let i = 0; i < 3; ++i)
            compare(card(drawer, i).isNew, false)
    }

    function test_closeButtonHasFocus() {
        const drawer = openDrawer()
        const close = part(drawer.contentItem, "closeBtn")
        compare(close.activeFocus, true)
        compare(close.text, "Close")
        compare(close.source, App.theme.resourcesPath + "images/close_regular.svg")
    }

    // Tab walks the cards' buttons down the whole list, and the list follows the focus: a focused
    // button is always in sight, so Space never hides or opens a card the user cannot see.
    function test_tabKeepsTheFocusedCardInSight() {
        App.setAnimationsEnabled(false)
        startWith(longNews(10))
        const drawer = openDrawer()
        const view = list(drawer)
        let last = null
        // From the drawer's close button down to the tenth card's.
        for (let presses = 0; presses < 10; ++presses) {
            keyClick(Qt.Key_Tab)
            const focused = testCase.Window.activeFocusItem
            verify(focused.visible)
            let within = focused
            while (within && within !== view)
                within = within.parent
            verify(within, "press " + presses + ": the focus is in the list")
            waitForItemPolished(view)
            const top = focused.mapToItem(view, 0, 0).y
            verify(top >= 0 && top + focused.height <= view.height,
                   "press " + presses + ": the focused button lies at " + top + " in a list " + view.height + " high")
            last = focused
            // The user's next press comes a moment later: by then the list has made the card
            // below (it makes the cards just out of sight in the background).
            if (presses < 9)
                tryVerify(() => view.itemAtIndex(presses + 1) !== null, 5000)
        }
        const lastCard = card(drawer, 9)
        compare(last, part(lastCard, "closeBtn"), "the last card is reached")
        keyClick(Qt.Key_Space)
        compare(Backend.newsCount(), 9)
        compare(Backend.newsRow(8).dataRole.startsWith("News 9"), true)
    }

    // A card reached by Tab can grow after it was brought into sight: one the list has only just
    // made is laid out to its full height a frame later. It comes wholly into sight all the same.
    function test_focusedCardThatGrowsStaysInSight() {
        App.setAnimationsEnabled(false)
        startWith(news(10))
        const drawer = openDrawer()
        const view = list(drawer)
        waitForRendering(view)
        // Tab down to the first card that the list had to move to show.
        let row = null
        for (let presses = 0; presses < 20 && !(row && view.contentY > 0); ++presses) {
            keyClick(Qt.Key_Tab)
            row = testCase.Window.activeFocusItem
            while (row && row.parent !== view.contentItem)
                row = row.parent
        }
        verify(row && view.contentY > 0, "Tab reached a card below the list's first view")
        waitForItemPolished(view)
        const before = row.height
        // A new feed gives the item another text.
        Backend.changeNewsText(row.index,
            "A message that has grown much longer than it was: long enough to take several more lines "
            + "in its card, so that the card is far taller than the space it was brought into.")
        tryVerify(() => row.height > before + 20, 5000, "the card grew")
        tryVerify(() => {
            const top = row.mapToItem(view, 0, 0).y
            return top >= -0.5 && top + row.height <= view.height + 0.5
        }, 5000, "the grown card lies at " + row.mapToItem(view, 0, 0).y + ", " + row.height
                 + " high, in a list " + view.height + " high")
    }

    // A click leaves the list where it is: the button pressed stays under the pointer.
    function test_clickOnAPartlyShownCardHidesIt() {
        App.setAnimationsEnabled(false)
        startWith(longNews(10))
        const drawer = openDrawer()
        const view = list(drawer)
        waitForRendering(view)
        // The first card whose close button lies in sight but whose card reaches below the list.
        let index = -1
        for (let i = 0; i < 10 && index < 0; ++i) {
            const c = card(drawer, i)
            const cardBottom = c.mapToItem(view, 0, c.height).y
            const button = part(c, "closeBtn")
            const buttonBottom = button.mapToItem(view, 0, button.height).y
            if (cardBottom > view.height && buttonBottom <= view.height)
                index = i
        }
        verify(index >= 0, "a card is partly shown")
        const button = part(card(drawer, index), "closeBtn")
        mouseClick(button)
        compare(Backend.newsCount(), 9)
        verify(!Backend.newsRow(index).dataRole.startsWith("News " + (index + 1) + ","),
               "card " + index + " is gone")
        compare(view.contentY, view.originY, "the list has not moved")
    }

    function test_hidingACard_data() {
        return [
            { tag: "animated", animations: true },
            { tag: "without animations", animations: false },
        ]
    }

    function test_hidingACard(data) {
        App.setAnimationsEnabled(data.animations)
        startWith(news(3))
        const drawer = openDrawer()
        const view = list(drawer)
        const hidden = card(drawer, 1)
        const hiddenRow = hidden.parent
        mouseClick(part(hidden, "closeBtn"))
        // The row is hidden through the model; the count falls at once.
        compare(Backend.newsCount(), 2)
        compare(mediator.newNotificationsCount, 2)
        compare(part(drawer.contentItem, "newNotificationsText").text, "2 new notification(s)")
        if (data.animations) {
            // The card slides out to the right.
            tryVerify(() => !hiddenRow || hiddenRow.x > 0, 1000)
        }
        tryCompare(view, "count", 2)
        compare(card(drawer, 0).text, "News 1")
        compare(card(drawer, 1).text, "News 3")
        tryVerify(() => card(drawer, 1).parent.y > 0 && card(drawer, 1).parent.x === 0)
        // The others are not marked seen.
        compare(mediator.newNotificationsCount, 2)
    }

    function test_hidingAnImageCard() {
        startWith([{ typeRole: UINotificationsModel.Image, dataRole: "https://velmor.invalid/promo.png" }])
        const drawer = openDrawer()
        const c = card(drawer, 0)
        mouseMove(c, 100, 40)
        tryCompare(part(c, "overlay"), "visible", true)
        mouseClick(part(c, "closeBtn"))
        compare(Backend.newsCount(), 0)
        tryCompare(part(drawer.contentItem, "emptyState"), "visible", true)
    }

    function test_transitionsFollowAnimationSetting() {
        const drawer = openDrawer()
        const view = list(drawer)
        for (const transition of [view.add, view.remove, view.displaced])
            compare(transition.enabled, true)
        App.setAnimationsEnabled(false)
        for (const transition of [view.add, view.remove, view.displaced])
            compare(transition.enabled, false)
    }

    function test_newRowsEnterWhileOpen() {
        const drawer = openDrawer()
        compare(part(drawer.contentItem, "emptyState").visible, true)
        offerFirmware()
        tryCompare(list(drawer), "count", 1)
        compare(part(drawer.contentItem, "emptyState").visible, false)
        compare(part(drawer.contentItem, "newNotificationsText").text, "1 new notification(s)")
        tryCompare(card(drawer, 0).parent, "x", 0)
    }

    function test_imageCardsLoadOnlyHttps_data() {
        return [
            // The test network holds every request to another machine: the load is asked for and
            // stays pending.
            { tag: "https", address: "https://velmor.invalid/promo.png", source: "https://velmor.invalid/promo.png" },
            { tag: "plain web", address: "http://velmor.example/promo.png", source: "" },
            { tag: "upper-case scheme", address: "HTTPS://velmor.example/promo.png", source: "" },
            { tag: "local file", address: "file:///etc/hosts", source: "" },
            { tag: "resource", address: "qrc:/dark/images/devices/no_device.png", source: "" },
        ]
    }

    function test_imageCardsLoadOnlyHttps(data) {
        startWith([{ typeRole: UINotificationsModel.Image, dataRole: data.address, linkRole: "https://velmor.example/" }])
        const drawer = openDrawer()
        const c = card(drawer, 0)
        verify(c instanceof ItemNotificationImage)
        compare(c.tempUrl, data.address)
        compare(c.source.toString(), data.source)
        compare(c.link, "https://velmor.example/")
        compare(c.height, 80)
        // An image card has no "New" mark or date of its own.
        compare(findChild(c, "itemNew"), null)
        // The link, fold and close controls are offered all the same.
        mouseMove(c, 100, 40)
        tryCompare(part(c, "overlay"), "visible", true)
        compare(part(c, "linkBtn").visible, true)
        if (data.source === "")
            compare(part(c, "sourceItem").status, Image.Null)
    }

    // An image item without an address never reaches the drawer: the feed's reader drops it.
    function test_imageItemWithoutAddressIsNotShown() {
        startWith([{ typeRole: UINotificationsModel.Image, dataRole: "" }])
        const drawer = openDrawer()
        compare(part(drawer.contentItem, "emptyState").visible, true)
        compare(Backend.newsCount(), 0)
    }

    function test_openLinkFromTextCard() {
        startWith([{ dataRole: "Read more", linkRole: "https://velmor.example/n/2" }])
        const drawer = openDrawer()
        mouseClick(part(card(drawer, 0), "openBtn"))
        compare(App.openedUrls, ["https://velmor.example/n/2"])
        compare(drawer.opened, true)
    }

    function test_withoutMediatorShowsEmptyState() {
        App.setNotificationsMediator(null)
        const drawer = openDrawer()
        compare(part(drawer.contentItem, "emptyState").visible, true)
        drawer.close()
        tryCompare(drawer, "visible", false)
    }
}
