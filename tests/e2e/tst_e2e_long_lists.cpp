// Lists of the real main window longer than the room they have, as a user walks them: the
// notifications drawer with more news than it can show at once, walked card by card with Tab, and
// the Settings page's rollback menu with more older firmware versions than the window is high,
// scrolled with the wheel and walked with Tab down to its last row ("Install the latest
// firmware"). The application object runs with its real hardware bus over the emulated headset,
// its network updater against a local HTTPS server that offers the news, a firmware and the list
// of older firmware versions, at the window's default size.

#include "HeadsetPlugging.h"
#include "LocalProductHosts.h"

#include "app/App.h"
#include "platform/NetworkUpdater.h"
#include "support/MainWindowRun.h"
#include "ui_mediators/UIKesFwMediator.h"
#include "ui_mediators/UINotificationsMediator.h"
#include "ui_models/IUIModel.h"
#include "ui_models/UIKestrinModel.h"
#include "ui_models/UINotificationsModel.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

using namespace HidEmu;
using namespace TestSupport;
using TestNet::TestHttpServer;

namespace {

// Polls run every second; generous for a slow, sanitised CI machine.
constexpr int WaitMs = 20000;

constexpr int NotificationsButton = 16;
constexpr int SettingsPage = 4;

// More news than the drawer shows at once at the window's default size.
constexpr int NewsCount = 12;
// More older firmware versions than rows fit into the window's height.
constexpr int RollbackCount = 30;

const QString OfferedFirmware = QStringLiteral("99.1.0");
const QString LatestRow = QStringLiteral("Install the latest firmware");

QString NewsText(int number)
{
    return QStringLiteral("News %1: the Kestrin tour comes to city number %1, with tickets on sale from today.")
        .arg(number);
}

QString RollbackVersion(int index)
{
    return QStringLiteral("2.0.%1").arg(index);
}

// A firmware manifest of that version whose four images the server holds.
void ServeFirmware(TestHttpServer* server, const QString& manifestPath, const QString& version)
{
    QJsonObject firmware{{"version", version}};
    for (const char* hw : {"ps_headset", "ps_dongle", "xbox_headset", "xbox_dongle"}) {
        const QString path = QStringLiteral("/fw/%1/%2.bin").arg(version, QLatin1String(hw));
        server->serve(path, QByteArray(1, '\0') + "image " + version.toLatin1() + ' ' + hw);
        firmware.insert(QLatin1String(hw), server->origin(path));
    }
    server->serve(manifestPath, QJsonDocument(firmware).toJson());
}

// The item's rectangle in the window.
QRectF SceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

class TestE2eLongLists : public QObject {
    Q_OBJECT

public:
    explicit TestE2eLongLists(App& app)
        : m_app(app)
    {
    }

private slots:
    void initTestCase();
    void cleanup();
    void tabKeepsTheFocusedCardInSight();
    void wheelBringsTheRollbackMenusLastRowWithinReach();
    void tabWalksTheRollbackMenuDownToItsLastRow();
    void cleanupTestCase();

private:
    QQuickWindow* window() const { return m_run->window(); }
    QQuickItem* screen() const { return Loaded(window(), "mainLoader"); }
    QQuickItem* onScreen(const char* name) const { return FindVisual(screen(), QLatin1String(name)); }
    QQuickItem* titleButton(int id) const
    {
        return FindVisual(Loaded(window(), "titleBarLoader"), QStringLiteral("button%1").arg(id));
    }
    QObject* fwMediator() const { return m_app.qmlFace().uiModel()->property("fwMediator").value<QObject*>(); }
    // The texts of the rows that the notifications drawer lists, in order.
    QStringList listedTexts() const;
    // Whether the notifications list the firmware offer.
    bool offerListed() const;
    // The Settings page of the headset screen, shown by its side-menu entry.
    QQuickItem* showSettingsPage();
    // The rollback menu, opened by a right click on the headset's version on the Settings page.
    QObject* openRollbackMenu(QQuickItem* settingsPage);
    // The row of the open menu that reads `text`.
    static QQuickItem* menuRow(QObject* menu, const QString& text) { return FindVisibleText(PopupFace(menu), text); }
    // Whether the whole row shows in the menu's list and inside the window.
    bool inSight(QObject* menu, const QQuickItem* row) const;
    // One turn of the mouse wheel towards the user, the pointer at the visible centre of the menu's list.
    void wheelDown(QObject* menu) const;
    // Waits until the page shows the firmware offer of `version` behind a button titled `button`.
    bool pageOffers(QQuickItem* settingsPage, const QString& version, const QString& button) const;
    // Whether the window drew a frame after this call, within a generous time: what was made
    // before it is laid out and on screen.
    bool drawn() const
    {
        QSignalSpy swapped(window(), &QQuickWindow::frameSwapped);
        window()->update();
        return swapped.wait(WaitMs);
    }
    // With VELMOR_SCREENSHOT_DIR set, a picture of the window as drawn, for a person to look at.
    void screenshot(const QString& name) const;

    App& m_app;
    std::unique_ptr<MainWindowRun> m_run;
    std::shared_ptr<Headset> m_headset;
};

void TestE2eLongLists::initTestCase()
{
    TestHttpServer* server = TestNet::ProductHostsServer();
    QVERIFY(server);
    m_app.getNetworkUpdater()->setSslConfiguration(TestHttpServer::clientSslConfiguration());

    QJsonArray news;
    for (int number = 1; number <= NewsCount; ++number)
        news.append(QJsonObject{{"id", number}, {"type", "text"}, {"text", NewsText(number)}});
    server->serve(QStringLiteral("/Velmor_App/Notifications/Notifications.json"),
                  QJsonDocument(QJsonObject{{"notifications", news}}).toJson());

    // The second-generation headset's firmware, and its older versions, each a manifest of its own.
    ServeFirmware(server, QStringLiteral("/kestrin-2-fw.json"), OfferedFirmware);
    QJsonArray older;
    for (int index = 0; index < RollbackCount; ++index) {
        const QString path = QStringLiteral("/rollback/%1.json").arg(RollbackVersion(index));
        ServeFirmware(server, path, RollbackVersion(index));
        older.append(QJsonObject{{"version", RollbackVersion(index)}, {"link", server->origin(path)}});
    }
    server->serve(QStringLiteral("/kestrin-2-rollback.json"),
                  QJsonDocument(QJsonObject{{"firmwares", older}}).toJson());

    // The rollback menu lists versions only where firmware can be installed, and only there is the
    // list fetched as the headset arrives; this system cannot, so the mediator is told before that
    // it is one that can (only the menu and the offer are used here).
    UIMediators::UIKesFwMediator::PlatformServices services = UIMediators::UIKesFwMediator::PlatformServices::Default();
    services.fwInstallSupported = true;
    m_app.kestrinModel()->fwMediator()->setPlatformServices(services);

    Bus::instance().reset();
    m_headset = PlugKestrin(0x4B2E);
    m_run = std::make_unique<MainWindowRun>(m_app, MainWindowRun::Building::ApplicationPacer);
    QVERIFY(window());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QCOMPARE(window()->size(), QSize(1200, 688));
    QTRY_VERIFY_WITH_TIMEOUT(IsA(screen(), "WidgetKesMain"), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(onScreen("sidetoneSwitch") && onScreen("sidetoneSwitch")->isEnabled(), WaitMs);
    // The news and the offered firmware have come.
    QTRY_VERIFY_WITH_TIMEOUT(listedTexts().contains(NewsText(NewsCount)), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(fwMediator()->property("hasFwUpdate").toBool(), WaitMs);
    // The headset screen's Settings page, built once the screen is on view, lists the offer
    // among the notifications.
    QTRY_VERIFY_WITH_TIMEOUT(offerListed(), WaitMs);
    QCOMPARE(fwMediator(), static_cast<QObject*>(m_app.kestrinModel()->fwMediator()));
}

void TestE2eLongLists::cleanup()
{
    // A step that failed leaves no drawer or menu over the next one.
    for (int tries = 0; tries < 4; ++tries) {
        const QPointer<QObject> popup = OpenPopup(window(), "QQuickPopup");
        if (!popup)
            return;
        QTest::keyClick(window(), Qt::Key_Escape);
        if (!QTest::qWaitFor([popup] { return !popup || !popup->property("visible").toBool(); }, WaitMs))
            return;
    }
}

bool TestE2eLongLists::offerListed() const
{
    const auto* model = qobject_cast<const QAbstractItemModel*>(
        m_app.qmlFace().notificationsMediator()->property("notificationsModel").value<QObject*>());
    if (!model)
        return false;
    const int typeRole = model->roleNames().key("typeRole", -1);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data(typeRole).toInt() == UIModels::UINotificationsModel::FwUpdate)
            return true;
    }
    return false;
}

QStringList TestE2eLongLists::listedTexts() const
{
    QStringList texts;
    const auto* model = qobject_cast<const QAbstractItemModel*>(
        m_app.qmlFace().notificationsMediator()->property("notificationsModel").value<QObject*>());
    if (!model)
        return texts;
    const int dataRole = model->roleNames().key("dataRole", -1);
    for (int row = 0; row < model->rowCount(); ++row)
        texts << model->index(row, 0).data(dataRole).toString();
    return texts;
}

QQuickItem* TestE2eLongLists::showSettingsPage()
{
    QQuickItem* entry = onScreen(QByteArray("menuItem" + QByteArray::number(SettingsPage)).constData());
    if (!ClickItem(window(), entry))
        return nullptr;
    QQuickItem* pages = onScreen("pages");
    if (!QTest::qWaitFor([&] { return pages->property("currentIndex").toInt() == SettingsPage; }, WaitMs))
        return nullptr;
    QList<QQuickItem*> found;
    const auto shown = [&] {
        found.clear();
        FindVisibleOfType(pages, "WidgetKesTabProductSettings", found);
        return !found.isEmpty();
    };
    return QTest::qWaitFor(shown, WaitMs) ? found.constFirst() : nullptr;
}

QObject* TestE2eLongLists::openRollbackMenu(QQuickItem* settingsPage)
{
    QQuickItem* version =
        FindVisual(FindVisual(settingsPage, QStringLiteral("headsetRow")), QStringLiteral("rightTextBox"));
    if (!version || !version->isVisible())
        return nullptr;
    const QPoint at = version->mapToScene(QPointF(version->width() / 2, version->height() / 2)).toPoint();
    QTest::mouseMove(window(), at);
    QTest::mouseClick(window(), Qt::RightButton, {}, at);
    QObject* menu = nullptr;
    if (!QTest::qWaitFor([&] { return (menu = OpenPopup(window(), "ZelMenuList")) != nullptr; }, WaitMs))
        return nullptr;
    // Every version and the way back to the latest are rows of it.
    if (!QTest::qWaitFor([&] { return menuRow(menu, LatestRow) != nullptr; }, WaitMs))
        return nullptr;
    // As the user sees it: its rows laid out, the menu cut down to the window where it is taller.
    QQuickItem* face = PopupFace(menu);
    QQuickItem* last = menuRow(menu, LatestRow);
    const auto laidOut = [&] {
        return last->y() > 0 && qAbs(face->height() - qMin(face->implicitHeight(), qreal(window()->height()))) < 0.5;
    };
    if (!drawn() || !QTest::qWaitFor(laidOut, WaitMs))
        return nullptr;
    return menu;
}

bool TestE2eLongLists::inSight(QObject* menu, const QQuickItem* row) const
{
    const auto* list = menu->property("contentItem").value<QQuickItem*>();
    if (!list || !row)
        return false;
    const QRectF shown = SceneRect(list).intersected(QRectF(QPointF(0, 0), window()->size()));
    // Half a pixel for the rounding of a scrolled position.
    return shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(SceneRect(row));
}

void TestE2eLongLists::wheelDown(QObject* menu) const
{
    const auto* list = menu->property("contentItem").value<QQuickItem*>();
    const QPointF at = SceneRect(list).intersected(QRectF(QPointF(0, 0), window()->size())).center();
    QWheelEvent wheel(at, window()->mapToGlobal(at), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QGuiApplication::sendEvent(window(), &wheel);
}

bool TestE2eLongLists::pageOffers(QQuickItem* settingsPage, const QString& version, const QString& button) const
{
    QQuickItem* offer = FindVisual(settingsPage, QStringLiteral("offerRow"));
    QQuickItem* update = FindVisual(settingsPage, QStringLiteral("buttonUpdate"));
    return QTest::qWaitFor(
        [&] {
            return offer->isVisible() &&
                   offer->property("rightText").toString() == version + QStringLiteral(" Available") &&
                   update->isVisible() && update->property("text").toString() == button;
        },
        WaitMs);
}

void TestE2eLongLists::screenshot(const QString& name) const
{
    const QString folder = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QVERIFY(window()->grabWindow().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
}

// Tab walks the buttons of the cards down to the last card, and the list follows: the card that
// holds the focused button lies within the list's visible area after each press, so Space hides
// the card the user sees, and that one only.
void TestE2eLongLists::tabKeepsTheFocusedCardInSight()
{
    QVERIFY(QTest::qWaitFor(
        [&] { return titleButton(NotificationsButton) && titleButton(NotificationsButton)->isEnabled(); }, WaitMs));
    QVERIFY(ClickItem(window(), titleButton(NotificationsButton)));
    QObject* drawer = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((drawer = OpenPopup(window(), "PopupNotifications")) != nullptr, WaitMs);
    QQuickItem* list = FindVisual(PopupFace(drawer), QStringLiteral("notificationsListView"));
    QVERIFY(list);
    // The drawer opens with its close button focused, the list at its top, clipping cards.
    QTRY_VERIFY(FindVisual(PopupFace(drawer), QStringLiteral("closeBtn"))->hasActiveFocus());
    QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
    const qreal top = list->property("contentY").toReal();
    screenshot(QStringLiteral("drawer-opened"));

    const QStringList before = listedTexts();
    QVERIFY(before.size() >= NewsCount);
    const auto made = [list](int index) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        return row != nullptr;
    };
    QQuickItem* card = nullptr;
    bool scrolled = false;
    for (int presses = 0; presses < 4 * before.size(); ++presses) {
        QTest::keyClick(window(), Qt::Key_Tab);
        QQuickItem* focused = window()->activeFocusItem();
        QVERIFY(focused && focused->isVisible());
        card = focused;
        while (card && !IsA(card, "ItemNotificationText"))
            card = card->parentItem();
        QVERIFY2(card, qPrintable(QStringLiteral("press %1: the focus left the cards for %2")
                                      .arg(presses)
                                      .arg(QLatin1String(focused->metaObject()->className()))));
        const QRectF place = list->mapRectFromItem(card, QRectF(0, 0, card->width(), card->height()));
        const QString text = card->property("text").toString();
        QVERIFY2(place.top() >= -0.5 && place.bottom() <= list->height() + 0.5,
                 qPrintable(QStringLiteral("press %1: the card \"%2\" lies from %3 to %4 in a list %5 high")
                                .arg(presses)
                                .arg(text)
                                .arg(place.top())
                                .arg(place.bottom())
                                .arg(list->height())));
        scrolled = list->property("contentY").toReal() > top;
        if (text == NewsText(NewsCount))
            break;
        // The user's next press comes a moment later: by then the list has made the card below,
        // as it makes the cards just out of sight, and the window has drawn it.
        const int index = card->parentItem()->property("index").toInt();
        QTRY_VERIFY_WITH_TIMEOUT(made(index + 1), WaitMs);
        QVERIFY(drawn());
    }
    QVERIFY(card);
    QCOMPARE(card->property("text").toString(), NewsText(NewsCount));
    // The list moved to show the last card.
    QVERIFY(scrolled);
    QVERIFY(FindVisual(card, QStringLiteral("closeBtn"))->hasActiveFocus());
    screenshot(QStringLiteral("drawer-last-card-focused"));

    // Space on its close button hides that card and no other.
    QTest::keyClick(window(), Qt::Key_Space);
    QStringList expected = before;
    expected.removeAll(NewsText(NewsCount));
    QTRY_COMPARE(listedTexts(), expected);
    QTRY_VERIFY_WITH_TIMEOUT(!FindVisibleText(list, NewsText(NewsCount)), WaitMs);
    QVERIFY(FindVisibleText(list, NewsText(NewsCount - 1)));
    QVERIFY(drawer->property("opened").toBool());

    QVERIFY(ClickItem(window(), FindVisual(PopupFace(drawer), QStringLiteral("closeBtn"))));
    QTRY_VERIFY_WITH_TIMEOUT(!drawer->property("visible").toBool(), WaitMs);
}

// The rollback menu lists more versions than the window is high: it stays inside the window and
// its rows scroll under the wheel down to the last one, whose click takes back the older version
// chosen before, so the page offers the latest firmware again.
void TestE2eLongLists::wheelBringsTheRollbackMenusLastRowWithinReach()
{
    QQuickItem* settingsPage = showSettingsPage();
    QVERIFY(settingsPage);
    QVERIFY(pageOffers(settingsPage, OfferedFirmware, QStringLiteral("Update")));

    // An older version, chosen from the top of the menu.
    QObject* menu = openRollbackMenu(settingsPage);
    QVERIFY(menu);
    const QString older = RollbackVersion(1);
    QQuickItem* olderRow = menuRow(menu, QStringLiteral("Rollback firmware to ") + older);
    QVERIFY(inSight(menu, olderRow));
    QVERIFY(ClickItem(window(), olderRow));
    QTRY_VERIFY(!menu->property("visible").toBool());
    QVERIFY(pageOffers(settingsPage, older, QStringLiteral("Rollback")));

    menu = openRollbackMenu(settingsPage);
    QVERIFY(menu);
    QQuickItem* face = PopupFace(menu);
    // Taller than the window, the menu is cut down to it and shows its first rows.
    QVERIFY(face->implicitHeight() > window()->height());
    QVERIFY(QRectF(QPointF(0, 0), window()->size()).contains(SceneRect(face)));
    QVERIFY(inSight(menu, menuRow(menu, QStringLiteral("Rollback firmware to ") + RollbackVersion(0))));
    QQuickItem* last = menuRow(menu, LatestRow);
    QVERIFY(!inSight(menu, last));
    for (int turns = 0; turns < 60; ++turns) {
        wheelDown(menu);
        // The list glides a while after each turn.
        if (QTest::qWaitFor([&] { return inSight(menu, last); }, 100))
            break;
    }
    QTRY_VERIFY2_WITH_TIMEOUT(inSight(menu, last),
                              qPrintable(QStringLiteral("the last row lies at %1 in a window %2 high")
                                             .arg(SceneRect(last).top())
                                             .arg(window()->height())),
                              WaitMs);
    QVERIFY(QRectF(QPointF(0, 0), window()->size()).contains(SceneRect(face)));
    screenshot(QStringLiteral("rollback-menu-scrolled"));

    const int manifestRequests = TestNet::ProductHostsServer()->requestCount(QStringLiteral("/kestrin-2-fw.json"));
    QVERIFY(ClickItem(window(), last));
    QTRY_VERIFY(!menu->property("visible").toBool());
    QVERIFY(!fwMediator()->property("isRollback").toBool());
    QVERIFY(pageOffers(settingsPage, OfferedFirmware, QStringLiteral("Update")));
    // The latest firmware's own manifest was asked for again.
    QVERIFY(TestNet::ProductHostsServer()->requestCount(QStringLiteral("/kestrin-2-fw.json")) > manifestRequests);
    QVERIFY(m_headset->violations().empty());
}

// Tab walks the rows of the rollback menu, each focused row in sight, down to its last, and Space
// chooses the focused row.
void TestE2eLongLists::tabWalksTheRollbackMenuDownToItsLastRow()
{
    QQuickItem* settingsPage = showSettingsPage();
    QVERIFY(settingsPage);
    QVERIFY(pageOffers(settingsPage, OfferedFirmware, QStringLiteral("Update")));
    const int rows = RollbackCount + 1;
    const auto rowText = [](int row) {
        return row < RollbackCount ? QStringLiteral("Rollback firmware to ") + RollbackVersion(row) : LatestRow;
    };
    // Tab until the focus is on that row, which must lie in sight after every press: the menu
    // takes the keyboard where it left it (the row last chosen) and leads round from its last
    // row to its first. Returns the rows passed, in order; `fault` tells where a row was amiss.
    const auto tabTo = [&](QObject* menu, int target, QString& fault) {
        QList<int> passed;
        for (int presses = 0; presses < 2 * rows; ++presses) {
            QTest::keyClick(window(), Qt::Key_Tab);
            QQuickItem* focused = window()->activeFocusItem();
            const QString text = focused ? focused->property("text").toString() : QString();
            int row = 0;
            while (row < rows && rowText(row) != text)
                ++row;
            if (row == rows) {
                fault = QStringLiteral("press %1: the focus is on no row").arg(presses);
                return passed;
            }
            passed << row;
            if (!inSight(menu, focused)) {
                fault = QStringLiteral("press %1: row %2 lies from %3 to %4 in a window %5 high")
                            .arg(presses)
                            .arg(row)
                            .arg(SceneRect(focused).top())
                            .arg(SceneRect(focused).bottom())
                            .arg(window()->height());
                return passed;
            }
            if (row == target)
                return passed;
        }
        fault = QStringLiteral("row %1 is never reached").arg(target);
        return passed;
    };

    // The first row, an older version, chosen from the keyboard.
    QObject* menu = openRollbackMenu(settingsPage);
    QVERIFY(menu);
    QString fault;
    QList<int> passed = tabTo(menu, 0, fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_VERIFY(!menu->property("visible").toBool());
    QVERIFY(pageOffers(settingsPage, RollbackVersion(0), QStringLiteral("Rollback")));

    // Down from there to the last row, through every row between, those out of sight included.
    menu = openRollbackMenu(settingsPage);
    QVERIFY(menu);
    QQuickItem* last = menuRow(menu, LatestRow);
    QVERIFY(!inSight(menu, last));
    passed = tabTo(menu, RollbackCount, fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // From the first row or the one after it, the row chosen before, one row a press.
    QVERIFY2(passed.constFirst() <= 1, qPrintable(QStringLiteral("the walk began at row %1").arg(passed.constFirst())));
    for (int i = 1; i < passed.size(); ++i)
        QCOMPARE(passed.at(i), passed.at(i - 1) + 1);
    QCOMPARE(window()->activeFocusItem(), last);
    screenshot(QStringLiteral("rollback-menu-last-row-focused"));
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_VERIFY(!menu->property("visible").toBool());
    QVERIFY(!fwMediator()->property("isRollback").toBool());
    QVERIFY(pageOffers(settingsPage, OfferedFirmware, QStringLiteral("Update")));
    QVERIFY(m_headset->violations().empty());
}

void TestE2eLongLists::cleanupTestCase()
{
    m_run.reset();
    m_headset.reset();
    delete TestNet::ProductHostsServer();
}

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    return RunWithApp<TestE2eLongLists>(argc, argv, {.legalTermsAccepted = true, .firstFrameOnly = true});
}

#include "tst_e2e_long_lists.moc"
