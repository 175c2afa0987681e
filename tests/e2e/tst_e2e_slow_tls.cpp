// The application started with a dongle on a machine where loading the TLS library takes long (a
// machine busy with other work): the test holds that load in the dynamic loader (TlsHold.h) until
// it lets it go. Meanwhile the headset screen comes with its values and answers clicks, nothing
// loads TLS on the GUI thread, and the dongle's firmware check and the start-up checks wait for
// the TLS back end; once the load goes on, they go out (to a closed local port, where they fail).

#include "HeadsetPlugging.h"

#include "platform/NetworkUpdater.h"
#include "support/FrameJudge.h"
#include "support/LogText.h"
#include "support/MainWindowProbe.h"
#include "support/MainWindowRun.h"
#include "support/tls/TlsHold.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace HidEmu;
using namespace TestSupport;
using Status = Platform::NetworkUpdater::Status;

namespace {

constexpr int WaitMs = 20000;
constexpr quint16 DonglePid = 0x4B29; // kestrin_2
constexpr int TitleBarButtons = 5;
const QString HeadsetBattery = QStringLiteral("80%");

QTemporaryDir* g_holdFolder = nullptr;
std::shared_ptr<Headset> g_dongle;

QString HoldFile()
{
    return g_holdFolder->filePath(QStringLiteral("hold"));
}

} // namespace

class TestE2eSlowTls : public QObject {
    Q_OBJECT

public:
    explicit TestE2eSlowTls(App& app)
        : m_app(app)
    {
    }

private slots:
    void initTestCase();
    void headsetScreenComesWhileTlsLoads();
    void requestsGoOutOnceTlsIsLoaded();
    void cleanupTestCase();

private:
    QQuickWindow* window() const { return m_run->window(); }
    Status firmwareStatus() const { return m_app.getNetworkUpdater()->getKestrinFwStatus(DeviceType::kestrin_2); }

    App& m_app;
    std::unique_ptr<MainWindowRun> m_run;
    FrameJudge::FrameState m_last;
};

void TestE2eSlowTls::initTestCase()
{
    m_run = std::make_unique<MainWindowRun>(m_app, MainWindowRun::Building::ApplicationPacer, [this](QQuickWindow* w) {
        connect(
            w, &QQuickWindow::afterAnimating, this,
            [this, w] { m_last = FrameJudge::Judge(w, TitleBarButtons, HeadsetBattery); }, Qt::DirectConnection);
    });
    QVERIFY(window());
}

void TestE2eSlowTls::headsetScreenComesWhileTlsLoads()
{
    QTRY_VERIFY_WITH_TIMEOUT(m_last.headsetValues, WaitMs);
    QVERIFY(IsA(Loaded(window(), "mainLoader"), "WidgetKesMain"));
    // The dongle's firmware check has begun and waits; the back end's load has begun too (with
    // that check, or with the first frame) and is held.
    QCOMPARE(firmwareStatus(), Status::InProgress);
    QTRY_COMPARE_WITH_TIMEOUT(TlsHold::Waiting(), 1, WaitMs);

    // The window answers: a click on the Microphone entry of the side menu shows its page.
    QQuickItem* screen = Loaded(window(), "mainLoader");
    QQuickItem* pages = FindVisual(screen, QStringLiteral("pages"));
    QVERIFY(pages);
    QTRY_VERIFY_WITH_TIMEOUT(ClickItem(window(), FindVisual(screen, QStringLiteral("menuItem1"))), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(pages->property("currentIndex").toInt(), 1, WaitMs);

    QVERIFY(QFile::exists(HoldFile())); // still held
    QCOMPARE(TlsHold::Waiting(), 1);
    QCOMPARE(firmwareStatus(), Status::InProgress);
    QVERIFY(!LogText().contains(QStringLiteral("Request for the firmware manifest")));
    QVERIFY(!TlsHold::LoadedOnMainThread());
}

void TestE2eSlowTls::requestsGoOutOnceTlsIsLoaded()
{
    QVERIFY(QFile::remove(HoldFile()));
    // Nothing listens on the local port the requests go to: they fail at once, once sent.
    QTRY_COMPARE_WITH_TIMEOUT(firmwareStatus(), Status::Failed, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(LogText().contains(QStringLiteral("Request for the news feed at")), WaitMs);
    QVERIFY(LogText().contains(QStringLiteral("Request for the firmware manifest at")));
    QCOMPARE(TlsHold::Waiting(), 0);
    QVERIFY(!TlsHold::LoadedOnMainThread());
    // The window stayed on the headset screen.
    QVERIFY(IsA(Loaded(window(), "mainLoader"), "WidgetKesMain"));
}

void TestE2eSlowTls::cleanupTestCase()
{
    m_run.reset();
    g_dongle.reset();
}

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    QTemporaryDir holdFolder;
    g_holdFolder = &holdFolder;
    QFile hold(HoldFile());
    if (!hold.open(QIODevice::WriteOnly))
        return 1;
    hold.close();
    qputenv("VELMOR_TEST_TLS_HOLD", QFile::encodeName(HoldFile()));
    Bus::instance().reset();
    g_dongle = PlugKestrin(DonglePid);
    return RunWithApp<TestE2eSlowTls>(argc, argv, {.legalTermsAccepted = true});
}

#include "tst_e2e_slow_tls.moc"
