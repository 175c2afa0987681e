// The notifications drawer of the real main window with news that a broken or hostile server
// sends: one unbroken word of a million characters, ten thousand items. A click on the bell
// opens the drawer at once, and a card shows a bounded part of its text. The application object
// runs with its network updater against a local HTTPS server; the time from the click to the
// drawn drawer is printed (run on an optimised build for the figure).
#include "LocalProductHosts.h"

#include "app/App.h"
#include "platform/NetworkUpdater.h"
#include "support/MainWindowRun.h"
#include "ui_mediators/UINotificationsMediator.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtTest>

#include <memory>

using namespace TestSupport;
using TestNet::TestHttpServer;

namespace {

// Generous for a slow, sanitised CI machine; a window that wraps the whole word takes minutes.
constexpr int WaitMs = 30000;
constexpr int NotificationsButton = 16;
const QString FeedPath = QStringLiteral("/Velmor_App/Notifications/Notifications.json");

QJsonObject Item(int id, const QString& text)
{
    return QJsonObject{{"id", id}, {"type", "text"}, {"text", text}};
}

} // namespace

class TestE2eHostileNews : public QObject {
    Q_OBJECT

public:
    explicit TestE2eHostileNews(App& app)
        : m_app(app)
    {
    }

private slots:
    void initTestCase();
    void drawerOpensAtOnce_data();
    void drawerOpensAtOnce();
    void cleanup();
    void cleanupTestCase();

private:
    QQuickWindow* window() const { return m_run->window(); }
    QQuickItem* titleButton(int id) const
    {
        return FindVisual(Loaded(window(), "titleBarLoader"), QStringLiteral("button%1").arg(id));
    }
    int listed() const
    {
        const auto* model = qobject_cast<const QAbstractItemModel*>(
            m_app.qmlFace().notificationsMediator()->property("notificationsModel").value<QObject*>());
        return model ? model->rowCount() : -1;
    }
    bool drawn() const
    {
        QSignalSpy swapped(window(), &QQuickWindow::frameSwapped);
        window()->update();
        return swapped.wait(WaitMs);
    }

    App& m_app;
    std::unique_ptr<MainWindowRun> m_run;
};

void TestE2eHostileNews::initTestCase()
{
    QVERIFY(TestNet::ProductHostsServer());
    m_app.getNetworkUpdater()->setSslConfiguration(TestHttpServer::clientSslConfiguration());
    m_run = std::make_unique<MainWindowRun>(m_app, MainWindowRun::Building::ApplicationPacer);
    QVERIFY(window());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_VERIFY_WITH_TIMEOUT(titleButton(NotificationsButton) && titleButton(NotificationsButton)->isEnabled(), WaitMs);
}

void TestE2eHostileNews::drawerOpensAtOnce_data()
{
    QTest::addColumn<QJsonArray>("news");
    QTest::addColumn<int>("longest"); // characters of the longest text
    QJsonArray word;
    word.append(Item(1, QString(1000000, QLatin1Char('W'))));
    QTest::newRow("one word of 1,000,000 characters") << word << 1000000;
    QJsonArray many;
    for (int id = 1; id <= 10000; ++id)
        many.append(Item(id, QStringLiteral("News %1 of many").arg(id)));
    QTest::newRow("10,000 items") << many << 16;
    QJsonArray words;
    words.append(Item(1, QStringLiteral("news ").repeated(200000)));
    QTest::newRow("1,000,000 characters in words") << words << 1000000;
}

void TestE2eHostileNews::drawerOpensAtOnce()
{
    QFETCH(QJsonArray, news);
    QFETCH(int, longest);
    TestNet::ProductHostsServer()->serve(
        FeedPath, QJsonDocument(QJsonObject{{"notifications", news}}).toJson(QJsonDocument::Compact));
    // Asked again until it is taken: the start-up's own news check may still run (and then a new
    // one is not started).
    QVERIFY(QTest::qWaitFor(
        [&] {
            m_app.getNetworkUpdater()->checkForNotifications();
            return listed() == int(news.size());
        },
        WaitMs));
    QVERIFY(drawn());

    QElapsedTimer clock;
    clock.start();
    QVERIFY(ClickItem(window(), titleButton(NotificationsButton)));
    QObject* drawer = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        (drawer = OpenPopup(window(), "PopupNotifications")) != nullptr && drawer->property("opened").toBool(), WaitMs);
    QVERIFY(drawn());
    qInfo("%s: the drawer was drawn open %lld ms after the click", QTest::currentDataTag(), clock.elapsed());

    // The card on top shows a bounded part of its text; the item is kept whole.
    QQuickItem* label = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((label = FindVisual(PopupFace(drawer), QStringLiteral("label"))) != nullptr, WaitMs);
    const QString shown = label->property("text").toString();
    QVERIFY2(shown.size() <= 2001, qPrintable(QString::number(shown.size())));
    QVERIFY(shown.size() <= longest);
    QVERIFY(longest <= 2000 || shown.size() < longest);
    const QList<Notification> kept = m_app.getNetworkUpdater()->getNotifications();
    QCOMPARE(kept.size(), news.size());
    QCOMPARE(kept.first().content, news.first().toObject().value("text").toString());

    // With VELMOR_SCREENSHOT_DIR set, a picture of the open drawer, for a person to look at.
    const QString folder = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(window()->grabWindow().save(QDir(folder).filePath(
            QStringLiteral("hostile-news-%1.png").arg(QTest::currentDataTag()).replace(' ', '-'))));

    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!drawer->property("visible").toBool(), WaitMs);
}

void TestE2eHostileNews::cleanup()
{
    // A step that failed leaves no drawer over the next one.
    const QPointer<QObject> drawer = OpenPopup(window(), "PopupNotifications");
    if (drawer) {
        QTest::keyClick(window(), Qt::Key_Escape);
        if (!QTest::qWaitFor([drawer] { return !drawer || !drawer->property("visible").toBool(); }, WaitMs))
            qWarning("the notifications drawer stayed open after the step");
    }
}

void TestE2eHostileNews::cleanupTestCase()
{
    m_run.reset();
    delete TestNet::ProductHostsServer();
}

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    return RunWithApp<TestE2eHostileNews>(argc, argv, {.legalTermsAccepted = true, .firstFrameOnly = true});
}

#include "tst_e2e_hostile_news.moc"
