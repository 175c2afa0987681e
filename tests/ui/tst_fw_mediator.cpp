/*
 * Tests UIKesFwMediator, the firmware part of UIKestrinModel, against a local TestHttpServer that
 * feeds a real NetworkUpdater, a recording hardware bus, and scripted firmware updaters and driver
 * uninstallers injected through PlatformServices. init builds server, updater, bus, app services,
 * proxy and model in that order and installs the scripted services; cleanup destroys the model
 * first and the server last. A device is "plugged" by handing a TestKestrinDevice to the
 * DeviceProxy, which makes the mediator refresh. The tests cover the update offer, install start
 * and refusal, status and progress, the auto-power-off raise after updates, the rollback menu and
 * its requests, and the driver removal state machine. The last tests swap in the real desktop
 * updater over a scripted DFU library, and the system's default services.
 */
#include "core/Preferences.h"
#include "device_models/KestrinDeviceModel.h"
#include "devices/DeviceProxy.h"
#include "devices/FakeKestrinDeviceImpl.h"
#include "platform/IKestrinDriversUninstaller.h"
#include "platform/KestrinFwUpdater.h"
#include "platform/NetworkUpdater.h"
#include "support/DriverRemovalRun.h"
#include "support/TestAppData.h"
#include "support/devices/TestKestrinDevice.h"
#include "support/fw/FwTestDoubles.h"
#include "support/fw/ScriptedDfuLibrary.h"
#include "ui_mediators/UIKesFwMediator.h"
#include "ui_models/IAppServices.h"
#include "ui_models/UIKestrinModel.h"

#include "TestHttpServer.h"

#include <QNetworkReply>
#include <QtTest>

#include <memory>

using Platform::IKestrinFwUpdater;
using Platform::NetworkUpdater;
using TestNet::TestHttpServer;
using TestSupport::ScriptedDriversUninstaller;
using TestSupport::ScriptedFwUpdaterFactory;
using TestSupport::TestKestrinDevice;
using UIMediators::UIKesFwMediator;
using Uninstaller = Platform::IKestrinDriversUninstaller;

namespace {

// Upper bound, in milliseconds, for waits that involve a request to the test server.
constexpr int WaitMs = 15000;

// Manifest path under the endpoints given to NetworkUpdater in init: kestrin uses /kes, kestrin_2
// uses /kes2, and every other type, including kestrin_2_anc, the ANC manifest under /kes2.
QString ManifestPath(DeviceType type)
{
    switch (type) {
    case DeviceType::kestrin: return QStringLiteral("/kes/kestrin-fw.json");
    case DeviceType::kestrin_2: return QStringLiteral("/kes2/kestrin-2-fw.json");
    default: return QStringLiteral("/kes2/kestrin-2-ANC-fw.json");
    }
}

// The application object with a real network updater and preferences and a recording bus.
class FwAppServices final : public UIModels::IAppServices {
public:
    // Holds references, so the updater and bus must outlive this object; cleanup resets m_app
    // before m_bus and m_updater.
    FwAppServices(NetworkUpdater& updater, Platform::IHwBus& bus)
        : m_updater(updater)
        , m_bus(bus)
    {
    }

    // The interface getter is const but the preferences are owned by value, hence the const_cast.
    Preferences* getPreferences() const override { return const_cast<Preferences*>(&m_preferences); }
    Platform::NetworkUpdater* getNetworkUpdater() const override { return &m_updater; }
    Platform::IHwBus* getHwBus() const override { return &m_bus; }
    // Records every selectDevice request so tests can check that a successful install asks for
    // type 1.
    void selectDevice(int type) override { selected << type; }
    // A begun activity must be ended: tests expect the counter back at 0 after an install
    // finishes, fails or is refused.
    void beginActivity() override { ++activities; }
    void endActivity() override { --activities; }
    bool areAnimationsEnabled() const override { return true; }

    QList<int> selected;
    int activities = 0;

private:
    Preferences m_preferences;
    NetworkUpdater& m_updater;
    Platform::IHwBus& m_bus;
};

// Aggregate used with brace lists in tests, so the field order matters: {type, dongle, fwOnly,
// fwVersion, dongleFwVersion, autoPowerOff, category}. The default firmware 1.2.3 matches the
// version saved in forcedOfferLastsUntilAnInstall, so no update is offered there.
struct DeviceSetup {
    DeviceType type = DeviceType::kestrin_2;
    bool dongle = false;
    bool fwOnly = false;
    QString fwVersion = QStringLiteral("1.2.3");
    QString dongleFwVersion = QStringLiteral("4.5.6");
    uint16_t autoPowerOff = 300;
    Devices::DeviceCategory category = Devices::DeviceCategory::Hardware;
};

std::shared_ptr<TestKestrinDevice> MakeDevice(const DeviceSetup& wanted)
{
    TestKestrinDevice::Options options;
    options.type = wanted.type;
    options.dongle = wanted.dongle;
    options.fwOnly = wanted.fwOnly;
    options.category = wanted.category;
    // The hardware variant follows the dongle flag, which is what imageFollowsTheVariant checks
    // against the chosen image file name.
    options.hwType = wanted.dongle ? KestrinHwType::xbox_dongle : KestrinHwType::xbox_headset;
    TestKestrinDevice::State state;
    state.fwVersion = wanted.fwVersion;
    state.dongleFwVersion = wanted.dongleFwVersion;
    state.autoPowerOff = wanted.autoPowerOff;
    return std::make_shared<TestKestrinDevice>(options, state);
}

} // namespace

class TestFwMediator : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<NetworkUpdater> m_updater;
    std::unique_ptr<TestSupport::RecordingHwBus> m_bus;
    std::unique_ptr<FwAppServices> m_app;
    std::unique_ptr<Devices::DeviceProxy> m_proxy;
    std::unique_ptr<UIModels::UIKestrinModel> m_model;
    // Reassigned in init so each test starts with zero created updaters and no last updater.
    ScriptedFwUpdaterFactory m_factory;
    // The uninstaller is owned by the mediator; the QPointer goes null if it is deleted, instead
    // of dangling.
    QPointer<ScriptedDriversUninstaller> m_uninstaller;
    int m_uninstallersMade = 0;
    // Read by isAnyKestrinConnected at call time, so a test can flip it between calls.
    bool m_familyConnected = false;
    // Used by real updaters; they outlive the model.
    std::unique_ptr<TestSupport::ScriptedDfuLibrary> m_library;
    // Common folder handed to the real updater; like m_library it is reset only after the model.
    std::unique_ptr<QTemporaryDir> m_common;

    // Valid only while m_model exists; the mediator belongs to the model.
    UIKesFwMediator* fw() const { return m_model->fwMediator(); }

    void serveFw(DeviceType type, const QString& version) { serveFwAt(ManifestPath(type), version); }

    // A firmware manifest at `manifestPath` with an image per variant.
    void serveFwAt(const QString& manifestPath, const QString& version)
    {
        QJsonObject manifest{{"version", version}};
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values()) {
            const QString path = QStringLiteral("/img/%1/%2.bin").arg(version, Enumer<KestrinHwType>::NameOrNull(hw));
            manifest.insert(Enumer<KestrinHwType>::NameOrNull(hw), m_server->origin(path));
            // Binary, as firmware is (a text body is refused).
            m_server->serve(path, QByteArray(1, '\0') + "image " + path.toUtf8());
        }
        // The manifest is served after its images, so every link in it already resolves when it is
        // fetched.
        m_server->serve(manifestPath, QJsonDocument(manifest).toJson());
    }

    // The network updater downloads `version` for `type` and keeps it in its cache.
    void saveFw(DeviceType type, const QString& version)
    {
        serveFw(type, version);
        m_updater->checkForKestrinFw(type);
        // Blocks until the updater reports Ready for this type, so the version is cached before
        // the test plugs a device.
        QTRY_COMPARE_WITH_TIMEOUT(m_updater->getKestrinFwStatus(type), NetworkUpdater::Status::Ready, WaitMs);
    }

    std::shared_ptr<TestKestrinDevice> plug(const DeviceSetup& wanted = DeviceSetup())
    {
        auto device = MakeDevice(wanted);
        // QVERIFY returns from the function it is in, which must return void; the lambda gives it
        // one, so plug can still return the device.
        [&] { QVERIFY(m_proxy->setDevice(device)); }();
        return device;
    }

    // An install that has started, through the scripted updater.
    TestSupport::ScriptedFwUpdater* startInstall(bool remote = false)
    {
        [&] { QCOMPARE(fw()->installFw(remote), UIKesFwMediator::Started); }();
        // The factory's most recent updater; tests check it turns null once the mediator drops it.
        return m_factory.last;
    }

private slots:
    void initTestCase()
    {
        // Points application data at a test location; DeviceType is registered so it can serve as
        // a test-data column.
        TestSupport::UseTestAppData();
        qRegisterMetaType<DeviceType>();
    }

    void init()
    {
        // Each test starts with no cached firmware or rollback choice from a previous one.
        QVERIFY(TestSupport::ClearAppData());
        m_server = std::make_unique<TestHttpServer>(true);
        QVERIFY(m_server->listen());
        // Four endpoints; the firmware manifests and rollback lists used here live under /kes and
        // /kes2, as ManifestPath shows.
        m_updater = std::make_unique<NetworkUpdater>(
            NetworkUpdater::Endpoints{m_server->origin("/soft"), m_server->origin("/kes"), m_server->origin("/kes2"),
                                      m_server->origin("/slv")},
            nullptr);
        m_updater->setSslConfiguration(TestHttpServer::clientSslConfiguration());
        m_bus = std::make_unique<TestSupport::RecordingHwBus>();
        m_app = std::make_unique<FwAppServices>(*m_updater, *m_bus);
        m_proxy = std::make_unique<Devices::DeviceProxy>();
        m_model = std::make_unique<UIModels::UIKestrinModel>(m_proxy.get(), m_app.get(), nullptr);

        // Resets the factory's counters, script settings and last updater for this test.
        m_factory = ScriptedFwUpdaterFactory();
        m_uninstallersMade = 0;
        m_familyConnected = false;
        UIKesFwMediator::PlatformServices services;
        services.createFwUpdater = [this](const QString& path, Platform::IHwBus& bus) {
            return m_factory.create(path, bus);
        };
        // Each call makes a new scripted uninstaller, counts it and keeps a QPointer to it;
        // driverRemoval expects only one to be made across two runs.
        services.createDriversUninstaller = [this]() -> std::unique_ptr<Uninstaller> {
            ++m_uninstallersMade;
            auto uninstaller = std::make_unique<ScriptedDriversUninstaller>();
            m_uninstaller = uninstaller.get();
            return uninstaller;
        };
        services.isAnyKestrinConnected = [this] { return m_familyConnected; };
        services.driverRemovalSupported = true;
        // Replaces the mediator's services before any device is plugged, so no real updater or
        // uninstaller is created.
        fw()->setPlatformServices(services);
    }

    void cleanup()
    {
        // Model first, so the mediator and any updater it holds go before the library and folder
        // they use; then the proxy the model watched, the app services that refer to bus and
        // updater, and the server last.
        m_model.reset();
        m_library.reset();
        m_common.reset();
        m_proxy.reset();
        m_app.reset();
        m_bus.reset();
        m_updater.reset();
        m_server.reset();
    }

    // ---- Versions and the offer ----

    void offer_data()
    {
        // One row per case: device shape, whether 2.0.0 is saved, and whether an update is offered
        // and a version mismatch reported.
        QTest::addColumn<bool>("dongle");
        QTest::addColumn<bool>("fwOnly");
        QTest::addColumn<QString>("fwVer");
        QTest::addColumn<QString>("dongleFwVer");
        QTest::addColumn<int>("category");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("mismatch");
        const int hw = int(Devices::DeviceCategory::Hardware);
        const int sw = int(Devices::DeviceCategory::Software);
        QTest::newRow("headset up to date") << false << false << "2.0.0"
                                            << "" << hw << true << false << false;
        QTest::newRow("headset older") << false << false << "1.9.0"
                                       << "" << hw << true << true << false;
        QTest::newRow("nothing saved") << false << false << "1.9.0"
                                       << "" << hw << false << false << false;
        QTest::newRow("simulated headset") << false << false << "1.9.0"
                                           << "" << sw << true << false << false;
        // Dongle 1.0.0 behind the saved 2.0.0 while the headset is current: an update is offered
        // and the two versions count as a mismatch.
        QTest::newRow("dongle older, headset current") << true << false << "2.0.0"
                                                       << "1.0.0" << hw << true << true << true;
        QTest::newRow("dongle and headset current") << true << false << "2.0.0"
                                                    << "2.0.0" << hw << true << false << false;
        QTest::newRow("lone dongle current") << true << true << "0.0.1"
                                             << "2.0.0" << hw << true << false << false;
        // Lone dongle at 1.0.0: offered because of the dongle; with no headset to compare, no
        // mismatch.
        QTest::newRow("lone dongle older") << true << true << "2.0.0"
                                           << "1.0.0" << hw << true << true << false;
    }
    void offer()
    {
        QFETCH(bool, dongle);
        QFETCH(bool, fwOnly);
        QFETCH(QString, fwVer);
        QFETCH(QString, dongleFwVer);
        QFETCH(int, category);
        QFETCH(bool, saved);
        QFETCH(bool, offered);
        QFETCH(bool, mismatch);
        if (saved)
            saveFw(DeviceType::kestrin_2, "2.0.0");
        QSignalSpy ready(fw(), &UIKesFwMediator::modelReady);
        // Exactly one modelReady per plug, so the getters below read the state after a single
        // refresh.
        plug({DeviceType::kestrin_2, dongle, fwOnly, fwVer, dongleFwVer, 300, Devices::DeviceCategory(category)});
        QCOMPARE(ready.count(), 1);
        if (!fwOnly) // a lone dongle reports no headset
            QCOMPARE(fw()->getFwVer(), fwVer);
        QCOMPARE(fw()->getDongleFwVer(), dongle ? dongleFwVer : QString());
        QCOMPARE(fw()->isDongle(), dongle);
        QCOMPARE(fw()->isFwOnly(), fwOnly);
        // The saved version is shown only for hardware; the simulated (Software) headset gets an
        // empty string even when 2.0.0 is saved.
        QCOMPARE(fw()->getAvailableFw(), saved && category == int(Devices::DeviceCategory::Hardware) ? "2.0.0" : "");
        QCOMPARE(fw()->hasFwUpdate(), offered);
        QCOMPARE(fw()->isFwMismatch(), mismatch);
    }

    // The device already runs the saved 1.2.3, so nothing is offered until forceAllowUpdate;
    // starting an install withdraws the forced offer, which is the second signal.
    void forcedOfferLastsUntilAnInstall()
    {
        saveFw(DeviceType::kestrin_2, "1.2.3");
        plug();
        QVERIFY(!fw()->hasFwUpdate());
        QSignalSpy offer(fw(), &UIKesFwMediator::hasFwUpdateChanged);
        fw()->forceAllowUpdate();
        QCOMPARE(offer.count(), 1);
        QVERIFY(fw()->hasFwUpdate());
        startInstall();
        QVERIFY(!fw()->hasFwUpdate());
        QCOMPARE(offer.count(), 2);
    }

    void followsTheNetworkUpdater()
    {
        plug();
        QSignalSpy available(fw(), &UIKesFwMediator::availableFwChanged);
        QSignalSpy checking(fw(), &UIKesFwMediator::isCheckingChanged);
        serveFw(DeviceType::kestrin_2, "2.0.0");
        // The Held fault keeps the manifest request pending, so the checking state can be observed
        // before any answer arrives.
        m_server->setFault(ManifestPath(DeviceType::kestrin_2), TestHttpServer::Fault::Held);
        m_updater->checkForKestrinFw(DeviceType::kestrin_2);
        QVERIFY(fw()->isChecking());
        QCOMPARE(checking.count(), 1);
        QVERIFY(fw()->getAvailableFw().isEmpty());
        // One held request shows the check really reached the server before it is released.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 1, WaitMs);
        m_server->setFault(ManifestPath(DeviceType::kestrin_2), TestHttpServer::Fault::None);
        m_server->release();
        QTRY_VERIFY_WITH_TIMEOUT(!fw()->isChecking(), WaitMs);
        // Two changes: checking started, then finished.
        QCOMPARE(checking.count(), 2);
        QCOMPARE(fw()->getAvailableFw(), QStringLiteral("2.0.0"));
        QCOMPARE(available.count(), 1);
        // 2.0.0 is newer than the device's default 1.2.3, so the finished check turns the offer
        // on.
        QVERIFY(fw()->hasFwUpdate());

        // Another model's firmware is not this device's.
        available.clear();
        saveFw(DeviceType::kestrin, "9.9.9");
        QCOMPARE(available.count(), 0);
        QCOMPARE(fw()->getAvailableFw(), QStringLiteral("2.0.0"));
    }

    // ---- Install ----

    void installRefusals_data()
    {
        // updatersMade is 0 where the mediator refuses before creating an updater, and 1 where it
        // creates one and then gives up on it.
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("updaterStatus");
        QTest::addColumn<bool>("startResult");
        QTest::addColumn<int>("updatersMade");
        QTest::addColumn<int>("status"); // the mediator's afterwards
        const int hw = int(Devices::DeviceCategory::Hardware);
        QTest::newRow("nothing saved") << false << hw << int(IKestrinFwUpdater::Idle) << true << 0
                                       << int(UIKesFwMediator::NotStarted);
        QTest::newRow("simulated headset")
            << true << int(Devices::DeviceCategory::Software) << int(IKestrinFwUpdater::Idle) << true << 0
            << int(UIKesFwMediator::NotStarted);
        // An updater created in the Failed state is refused, and the mediator goes back to
        // NotStarted.
        QTest::newRow("updater not ready")
            << true << hw << int(IKestrinFwUpdater::Failed) << true << 1 << int(UIKesFwMediator::NotStarted);
        // An updater whose start returns false leaves the mediator at Starting, with one
        // statusChanged.
        QTest::newRow("updater refuses") << true << hw << int(IKestrinFwUpdater::Idle) << false << 1
                                         << int(UIKesFwMediator::Starting);
    }
    void installRefusals()
    {
        QFETCH(bool, saved);
        QFETCH(int, category);
        QFETCH(int, updaterStatus);
        QFETCH(bool, startResult);
        QFETCH(int, updatersMade);
        QFETCH(int, status);
        if (saved)
            saveFw(DeviceType::kestrin_2, "2.0.0");
        plug({DeviceType::kestrin_2, false, false, "1.0.0", "", 300, Devices::DeviceCategory(category)});
        // The factory applies these settings to the next updater it creates.
        m_factory.initialStatus = IKestrinFwUpdater::Status(updaterStatus);
        m_factory.startResult = startResult;
        QSignalSpy statusSpy(fw(), &UIKesFwMediator::statusChanged);
        QCOMPARE(fw()->installFw(false), UIKesFwMediator::StartFailed);
        QCOMPARE(m_factory.created, updatersMade);
        // Whatever the cause, no refused updater is kept alive by the mediator.
        QVERIFY(m_factory.last.isNull()); // none left behind
        QCOMPARE(int(fw()->getStatus()), status);
        QCOMPARE(statusSpy.count(), status == UIKesFwMediator::Starting ? 1 : 0);
        // No activity may be left begun after a refusal.
        QCOMPARE(m_app->activities, 0);
        // Nothing stops a later, well-prepared install.
        if (saved && category == int(Devices::DeviceCategory::Hardware)) {
            m_factory.initialStatus = IKestrinFwUpdater::Idle;
            m_factory.startResult = true;
            QCOMPARE(fw()->installFw(false), UIKesFwMediator::Started);
        }
    }

    // A dongle updated by itself gets the dongle image; a headset reached through the dongle
    // (remote) gets the headset image.
    void imageFollowsTheVariant_data()
    {
        QTest::addColumn<bool>("dongle");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<QString>("file");
        QTest::newRow("headset") << false << false << "xbox_headset.bin";
        QTest::newRow("dongle itself") << true << false << "xbox_dongle.bin";
        QTest::newRow("headset via dongle") << true << true << "xbox_headset.bin";
    }
    void imageFollowsTheVariant()
    {
        QFETCH(bool, dongle);
        QFETCH(bool, remote);
        QFETCH(QString, file);
        saveFw(DeviceType::kestrin_2, "2.0.0");
        auto device = plug({DeviceType::kestrin_2, dongle, false, "1.0.0", "1.0.0"});
        auto* updater = startInstall(remote);
        QVERIFY(updater);
        // The image comes from the updater's cache and exists on disk when the updater is created.
        QCOMPARE(QFileInfo(m_factory.lastPath).fileName(), file);
        QVERIFY(QFile::exists(m_factory.lastPath));
        QCOMPARE(m_factory.lastBus, m_bus.get());
        // Cast so the two shared pointers have the same type for the comparison.
        QCOMPARE(updater->startedDevice, std::static_pointer_cast<Devices::IDeviceImpl>(device));
        QCOMPARE(updater->startedViaDongle, remote);
    }

    void successfulInstall()
    {
        saveFw(DeviceType::kestrin_2, "2.0.0");
        plug({DeviceType::kestrin_2, false, false, "1.0.0", "", 300});
        QList<int> statuses;
        // Records the status at each signal, so the full sequence can be compared and not just the
        // last value.
        QObject::connect(fw(), &UIKesFwMediator::statusChanged, this, [&] { statuses << fw()->getStatus(); });
        QSignalSpy progress(fw(), &UIKesFwMediator::progressChanged);

        auto* updater = startInstall();
        // An activity is begun as soon as the install starts.
        QCOMPARE(m_app->activities, 1);
        QCOMPARE(statuses, QList<int>({UIKesFwMediator::Starting, UIKesFwMediator::Updating}));
        // A second install is refused while the first runs, and no second updater is created.
        QCOMPARE(fw()->installFw(false), UIKesFwMediator::StartFailed); // one at a time
        QCOMPARE(m_factory.created, 1);

        updater->setProgress(0.5f);
        // Progress is compared before it is signalled: a repeated 0.5 gives no second signal.
        updater->setProgress(0.5f); // unchanged: no signal
        QCOMPARE(progress.count(), 1);
        QCOMPARE(fw()->getProgress(), 0.5f);
        updater->setStatus(IKestrinFwUpdater::Applying);
        updater->setProgress(1.0f);
        updater->setStatus(IKestrinFwUpdater::Succeeded);
        QCOMPARE(statuses, QList<int>({UIKesFwMediator::Starting, UIKesFwMediator::Updating, UIKesFwMediator::Applying,
                                       UIKesFwMediator::Success}));
        QCOMPARE(fw()->getProgress(), 1.0f);
        QCOMPARE(m_app->activities, 0);
        QCOMPARE(m_app->selected, QList<int>{1});
        // The auto power-off was 300 before the install and is raised to 3600 after success.
        QCOMPARE(m_model->deviceModel()->getAutoPowerOff(), uint16_t(3600));
        // The updater is dropped later than its signal, so the test waits for the pointer to
        // clear.
        QTRY_VERIFY(m_factory.last.isNull()); // dropped once its signal returned

        // A later install starts again at Starting.
        statuses.clear();
        startInstall();
        // The new install reports Starting first again, so no status is carried over from the
        // finished one.
        QCOMPARE(statuses.first(), int(UIKesFwMediator::Starting));
    }

    void failedInstall()
    {
        saveFw(DeviceType::kestrin_2, "2.0.0");
        // Starts at 900, a value other than 300, to show a failure leaves it alone.
        plug({DeviceType::kestrin_2, false, false, "1.0.0", "", 900});
        auto* updater = startInstall();
        updater->setStatus(IKestrinFwUpdater::Failed);
        QCOMPARE(fw()->getStatus(), UIKesFwMediator::Failed);
        QCOMPARE(m_app->activities, 0);
        QVERIFY(m_app->selected.isEmpty());
        QCOMPARE(m_model->deviceModel()->getAutoPowerOff(), uint16_t(900)); // only 300 is raised
        QTRY_VERIFY(m_factory.last.isNull());
    }

    void powerOffRaisedWhenTheHeadsetIsBack_data()
    {
        QTest::addColumn<bool>("dongle");
        QTest::addColumn<bool>("remote");
        QTest::addColumn<int>("expected");
        // Headset, directly or through the dongle, gets 3600 on return; a dongle updated by itself
        // keeps 300.
        QTest::newRow("headset") << false << false << 3600;
        QTest::newRow("headset via dongle") << true << true << 3600;
        QTest::newRow("dongle itself") << true << false << 300;
    }
    // The raise waits for the updated headset to come back: after success, the next hardware plug
    // applies it, and only that once.
    void powerOffRaisedWhenTheHeadsetIsBack()
    {
        QFETCH(bool, dongle);
        QFETCH(bool, remote);
        QFETCH(int, expected);
        saveFw(DeviceType::kestrin_2, "2.0.0");
        plug({DeviceType::kestrin_2, dongle, false, "1.0.0", "1.0.0"});
        auto* updater = startInstall(remote);
        // The updated device went away; the simulated headset stands in.
        QVERIFY(m_proxy->setDevice(std::make_shared<Devices::FakeKestrinDeviceImpl>()));
        updater->setStatus(IKestrinFwUpdater::Succeeded);
        // First hardware plug after success; this is where the raised value is expected.
        plug({DeviceType::kestrin_2, false, false, "2.0.0", "", 300});
        QCOMPARE(int(m_model->deviceModel()->getAutoPowerOff()), expected);
        // Only once.
        m_model->deviceModel()->setAutoPowerOff(300);
        plug({DeviceType::kestrin_2, false, false, "2.0.0", "", 300});
        // The second plug after the reset to 300 leaves it at 300: the raise has been used up.
        QCOMPARE(int(m_model->deviceModel()->getAutoPowerOff()), 300);
    }

    void factoryResetRaisesPowerOffOnReconnect()
    {
        auto device = plug();
        // The reset reaches the device asynchronously, hence the wait on the device's recorded
        // calls.
        QVERIFY(fw()->factoryReset());
        QTRY_COMPARE(device->calls("factoryReset").size(), 1);
        plug({DeviceType::kestrin_2, false, false, "1.2.3", "", 300});
        // After a factory reset, a reconnect at 300 is raised to 3600, as after an install.
        QCOMPARE(m_model->deviceModel()->getAutoPowerOff(), uint16_t(3600));
    }

    void pairingAsksTheBus()
    {
        fw()->pairing();
        // Pairing only asks the bus; the recording bus logs the single call.
        QCOMPARE(m_bus->calls, QStringList{"tryPairKestrinDongle"});
    }

    // ---- Rollback ----

    void rollbackMenu()
    {
        // A rollback list with two older versions, each linking to its own manifest.
        m_server->serve(
            "/kes2/kestrin-2-rollback.json",
            QJsonDocument(
                QJsonObject{{"firmwares",
                             QJsonArray{QJsonObject{{"version", "1.0"}, {"link", m_server->origin("/r/1.0.json")}},
                                        QJsonObject{{"version", "1.1"}, {"link", m_server->origin("/r/1.1.json")}}}}})
                .toJson());
        plug();
        // One row per listed version, then a last row for the latest firmware; the list arrives
        // asynchronously.
        QTRY_COMPARE_WITH_TIMEOUT(
            fw()->getRollbackFwVersions(),
            QStringList({"Rollback firmware to 1.0", "Rollback firmware to 1.1", "Install the latest firmware"}),
            WaitMs);
        QSignalSpy rollback(fw(), &UIKesFwMediator::isRollbackChanged);
        fw()->setRollbackFwIndex(0);
        QVERIFY(fw()->isRollback());
        // Choosing an older version makes the mediator fetch that version's manifest.
        QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount("/r/1.0.json") == 1, WaitMs); // the older one is fetched
        fw()->setRollbackFwIndex(2);
        QVERIFY(!fw()->isRollback());
        fw()->setRollbackFwIndex(1);
        QVERIFY(fw()->isRollback());
        fw()->setRollbackFwIndex(-1);
        QVERIFY(!fw()->isRollback());
        // Four changes: index 0 on, index 2 (the latest-firmware row) off, index 1 on, -1 off.
        QCOMPARE(rollback.count(), 4);

        // Another model clears the choice.
        fw()->setRollbackFwIndex(0);
        QVERIFY(fw()->isRollback());
        // Plugging another model clears the rollback choice.
        plug({DeviceType::kestrin_2_anc});
        QVERIFY(!fw()->isRollback());

        // Not offered for the simulated headset.
        QVERIFY(m_proxy->setDevice(std::make_shared<Devices::FakeKestrinDeviceImpl>()));
        QVERIFY(fw()->getRollbackFwVersions().isEmpty());
    }

    // Where firmware cannot be installed, the menu of the version rows says so and offers nothing:
    // no older version, no "Install the latest firmware", and no rollback list is asked for.
    void rollbackMenuWhereFirmwareCannotBeInstalled()
    {
        m_server->serve("/kes2/kestrin-2-rollback.json",
                        QJsonDocument(QJsonObject{{"firmwares",
                                                   QJsonArray{QJsonObject{{"version", "1.0"},
                                                                          {"link", m_server->origin("/r/1.0.json")}}}}})
                            .toJson());
        // Default services with installing turned off; with that, the menu holds one message row
        // and no rollback list is requested.
        UIKesFwMediator::PlatformServices services = UIKesFwMediator::PlatformServices::Default();
        services.fwInstallSupported = false;
        fw()->setPlatformServices(services);
        plug();
        QCOMPARE(fw()->getRollbackFwVersions(), QStringList{"Firmware cannot be installed on this system"});
        QSignalSpy rollback(fw(), &UIKesFwMediator::isRollbackChanged);
        fw()->setRollbackFwIndex(0);
        fw()->setRollbackFwIndex(-1);
        QVERIFY(!fw()->isRollback());
        // Setting an index changes nothing here: no signal, and no rollback state.
        QCOMPARE(rollback.count(), 0);
        QCOMPARE(fw()->getRollbackFwVersions(), QStringList{"Firmware cannot be installed on this system"});
        QCOMPARE(m_server->requestCount("/kes2/kestrin-2-rollback.json"), 0);
        QCOMPARE(m_server->requestCount("/r/1.0.json"), 0);

        // Not for the simulated headset either.
        QVERIFY(m_proxy->setDevice(std::make_shared<Devices::FakeKestrinDeviceImpl>()));
        QVERIFY(fw()->getRollbackFwVersions().isEmpty());
    }

    // A headset that arrives has its list of older firmware asked for only where firmware can be
    // installed: elsewhere the menu offers none of it, and nothing is fetched at start or plug-in.
    void rollbackListIsAskedForOnlyWhereFirmwareCanBeInstalled_data()
    {
        // Each model has its own rollback list path; each gets one row where installing is
        // possible and one where it is not.
        QTest::addColumn<DeviceType>("type");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("installable");
        const QList<std::pair<DeviceType, QString>> lists{
            {DeviceType::kestrin, "/kes/kestrin-old-rollback.json"},
            {DeviceType::kestrin_2, "/kes2/kestrin-2-rollback.json"},
            {DeviceType::kestrin_2_anc, "/kes2/kestrin-2-anc-rollback.json"}};
        for (const auto& [type, list] : lists) {
            const QString name = Enumer<DeviceType>::NameOrNull(type);
            QTest::newRow(qPrintable(name + ", installable")) << type << list << true;
            QTest::newRow(qPrintable(name + ", not installable")) << type << list << false;
        }
    }
    void rollbackListIsAskedForOnlyWhereFirmwareCanBeInstalled()
    {
        QFETCH(DeviceType, type);
        QFETCH(QString, list);
        QFETCH(bool, installable);
        // An empty list is enough: the test counts requests, not menu rows.
        m_server->serve(list, QJsonDocument(QJsonObject{{"firmwares", QJsonArray{}}}).toJson());
        UIKesFwMediator::PlatformServices services = UIKesFwMediator::PlatformServices::Default();
        services.fwInstallSupported = installable;
        fw()->setPlatformServices(services);
        plug({type});
        if (installable) {
            QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(list), 1, WaitMs);
        } else {
            // A request would be under way now.
            QVERIFY(m_updater->findChildren<QNetworkReply*>().isEmpty());
            QCOMPARE(m_server->requestCount(list), 0);
        }
        // Waits until the updater has no reply left, then requires that the rollback list was the
        // only request made (or none), so no other fetch happens at plug-in.
        QTRY_VERIFY_WITH_TIMEOUT(m_updater->findChildren<QNetworkReply*>().isEmpty(), WaitMs);
        QCOMPARE(m_server->requests(), installable ? QStringList{list} : QStringList());
    }

    // A rollback chosen for one model is withdrawn when another model arrives; the first model's
    // offer goes back to the latest firmware instead of offering the older image as an update.
    void rollbackOfALeftModelIsWithdrawn()
    {
        // The latest 2.0.0 is cached; the older 1.0 is served with its own manifest and images at
        // the rollback link.
        saveFw(DeviceType::kestrin_2, "2.0.0");
        serveFwAt(QStringLiteral("/r/1.0.json"), "1.0");
        m_server->serve("/kes2/kestrin-2-rollback.json",
                        QJsonDocument(QJsonObject{{"firmwares",
                                                   QJsonArray{QJsonObject{{"version", "1.0"},
                                                                          {"link", m_server->origin("/r/1.0.json")}}}}})
                            .toJson());
        // The device already runs 2.0.0, so nothing is offered before a rollback is chosen.
        plug({DeviceType::kestrin_2, false, false, "2.0.0"});
        QVERIFY(!fw()->hasFwUpdate());
        // Two rows: the one older version and the latest-firmware row.
        QTRY_COMPARE_WITH_TIMEOUT(fw()->getRollbackFwVersions().size(), 2, WaitMs);
        fw()->setRollbackFwIndex(0);
        // Choosing 1.0 downloads it and makes it the available version, which is then offered.
        QTRY_COMPARE_WITH_TIMEOUT(fw()->getAvailableFw(), QStringLiteral("1.0"), WaitMs);
        QVERIFY(fw()->hasFwUpdate());

        plug({DeviceType::kestrin_2_anc});
        QVERIFY(!fw()->isRollback());
        // Reads what the updater holds for kestrin_2, giving an empty string when it has nothing.
        const auto savedForKestrin2 = [this] {
            QString version;
            return m_updater->readKestrinFwVersion(DeviceType::kestrin_2, version) ? version : QString();
        };
        // After the rollback is withdrawn, the updater goes back to holding 2.0.0 for kestrin_2.
        QTRY_COMPARE_WITH_TIMEOUT(savedForKestrin2(), QStringLiteral("2.0.0"), WaitMs);

        plug({DeviceType::kestrin_2, false, false, "2.0.0"});
        // Back on kestrin_2 the latest version is shown again and, equal to the device's, nothing
        // is offered.
        QCOMPARE(fw()->getAvailableFw(), QStringLiteral("2.0.0"));
        QVERIFY(!fw()->hasFwUpdate());
    }

    // No rollback list is served here, so the menu stays empty and the mediator asks again: the
    // request count reaches 2.
    void rollbackListAskedAgainWhenEmpty()
    {
        plug();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount("/kes2/kestrin-2-rollback.json"), 1, WaitMs);
        QVERIFY(fw()->getRollbackFwVersions().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount("/kes2/kestrin-2-rollback.json"), 2, WaitMs);
    }

    // ---- Driver removal ----

    void driverRemoval_data()
    {
        // Maps each end status of the uninstaller to the mediator's driver-removal status; Done
        // without a hardware headset waits for a reconnect instead of reporting success.
        QTest::addColumn<int>("end");
        QTest::addColumn<bool>("hardware");
        QTest::addColumn<int>("expected");
        QTest::newRow("done, headset here") << int(Uninstaller::Done) << true << int(UIKesFwMediator::DrSuccess);
        QTest::newRow("done, no headset")
            << int(Uninstaller::Done) << false << int(UIKesFwMediator::DrWaitForDeviceReconnect);
        QTest::newRow("device connected")
            << int(Uninstaller::DeviceConnected) << true << int(UIKesFwMediator::DrDeviceConnected);
        QTest::newRow("no elevation") << int(Uninstaller::NoElevation) << true << int(UIKesFwMediator::DrAccessDenied);
        QTest::newRow("failed") << int(Uninstaller::Failed) << true << int(UIKesFwMediator::DrFailed);
        QTest::newRow("idle") << int(Uninstaller::Idle) << true << int(UIKesFwMediator::DrNotStarted);
    }
    void driverRemoval()
    {
        QFETCH(int, end);
        QFETCH(bool, hardware);
        QFETCH(int, expected);
        if (hardware)
            plug();
        QList<int> seen;
        QObject::connect(fw(), &UIKesFwMediator::drStatusChanged, this, [&] { seen << fw()->getDrStatus(); });

        // While a Kestrin is connected, each continue reports DrUnplugDevices again, signalling
        // even though the status is unchanged, and creates no uninstaller.
        m_familyConnected = true;
        fw()->continueReinstallingDrivers();
        fw()->continueReinstallingDrivers();
        QCOMPARE(seen, QList<int>({UIKesFwMediator::DrUnplugDevices, UIKesFwMediator::DrUnplugDevices}));
        QCOMPARE(m_uninstallersMade, 0);

        m_familyConnected = false;
        // Once nothing is connected, continue creates the uninstaller and starts it.
        fw()->continueReinstallingDrivers();
        QCOMPARE(fw()->getDrStatus(), UIKesFwMediator::DrUninstalling);
        fw()->continueReinstallingDrivers(); // running: nothing
        QCOMPARE(seen.size(), 3);
        QCOMPARE(m_uninstaller->starts, 1);

        // The uninstaller reports its end synchronously, and the mediator maps it within the same
        // call.
        m_uninstaller->setStatus(Uninstaller::Status(end));
        QCOMPARE(int(fw()->getDrStatus()), expected);
        QCOMPARE(seen.size(), 4);

        if (expected == UIKesFwMediator::DrWaitForDeviceReconnect) {
            fw()->continueReinstallingDrivers(); // waiting: nothing
            QCOMPARE(seen.size(), 4);
            plug();
            // A hardware plug ends the wait: DrWaitForDeviceReconnect becomes DrSuccess with one
            // more signal.
            QCOMPARE(fw()->getDrStatus(), UIKesFwMediator::DrSuccess);
            QCOMPARE(seen.size(), 5);
        }

        // From an end state back to the start; a second run uses the same uninstaller.
        if (fw()->getDrStatus() != UIKesFwMediator::DrNotStarted) {
            // From any end state, one continue goes back to DrNotStarted without starting
            // anything.
            fw()->continueReinstallingDrivers();
            QCOMPARE(fw()->getDrStatus(), UIKesFwMediator::DrNotStarted);
        }
        fw()->continueReinstallingDrivers();
        QCOMPARE(fw()->getDrStatus(), UIKesFwMediator::DrUninstalling);
        // The second run reuses the first uninstaller: still one made, now started twice.
        QCOMPARE(m_uninstallersMade, 1);
        QCOMPARE(m_uninstaller->starts, 2);

        // Reset does not stop the run, which tells its end later.
        fw()->resetReinstallingDrivers();
        QCOMPARE(fw()->getDrStatus(), UIKesFwMediator::DrNotStarted);
        m_uninstaller->setStatus(Uninstaller::Failed);
        QCOMPARE(fw()->getDrStatus(), UIKesFwMediator::DrFailed);
    }

    // Reset signals even when the status is already DrNotStarted: two calls give two signals.
    void resetAlwaysSignals()
    {
        QSignalSpy spy(fw(), &UIKesFwMediator::drStatusChanged);
        fw()->resetReinstallingDrivers();
        fw()->resetReinstallingDrivers();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(fw()->getDrStatus(), UIKesFwMediator::DrNotStarted);
    }

    void installThroughTheUpdaterAndTheLibrary()
    {
        // The real updater over the scripted chip library, with short waits.
        m_library = std::make_unique<TestSupport::ScriptedDfuLibrary>();
        TestSupport::ScriptedDfuLibrary& library = *m_library;
        // Transfer reports 50 percent progress, then ready to apply; apply then reports done.
        library.setTransferScript(
            {{Platform::IKestrinDfuLibrary::ResultInfo, Platform::IKestrinDfuLibrary::MsgIdProgress, "50"},
             {Platform::IKestrinDfuLibrary::ResultReadyToApply, 0, {}, 100}});
        library.setApplyScript({{Platform::IKestrinDfuLibrary::ResultDone, 0, {}, 100}});
        m_common = std::make_unique<QTemporaryDir>();
        QTemporaryDir& common = *m_common;
        UIKesFwMediator::PlatformServices services;
        // Captures references to the objects held by m_library and m_common, which is why those
        // are members that cleanup resets only after the model.
        services.createFwUpdater = [&](const QString& path, Platform::IHwBus& bus) {
            Platform::KestrinFwUpdater::Timings timings;
            // Short waits keep the real updater's poll and delay steps to about 20 ms each.
            timings.pollMs = 20;
            timings.setupDelayMs = 20;
            timings.transferDelayMs = 20;
            return std::unique_ptr<IKestrinFwUpdater>(
                new Platform::DesktopKestrinFwUpdater(path, bus, library.library(), common.path(), timings));
        };
        fw()->setPlatformServices(services);

        saveFw(DeviceType::kestrin_2, "2.0.0");
        plug({DeviceType::kestrin_2, false, false, "1.0.0"});
        QList<int> statuses;
        QObject::connect(fw(), &UIKesFwMediator::statusChanged, this, [&] { statuses << fw()->getStatus(); });
        QCOMPARE(fw()->installFw(false), UIKesFwMediator::Started);
        // Starting the install stops the bus before anything else reaches it.
        QCOMPARE(m_bus->calls, QStringList{"stopBus close"});
        QTRY_COMPARE_WITH_TIMEOUT(fw()->getStatus(), UIKesFwMediator::Success, WaitMs);
        QCOMPARE(statuses, QList<int>({UIKesFwMediator::Starting, UIKesFwMediator::Updating, UIKesFwMediator::Applying,
                                       UIKesFwMediator::Success}));
        QCOMPARE(fw()->getProgress(), 1.0f);
        // After success the bus has been run again, and the library was closed as its last call.
        QCOMPARE(m_bus->calls, QStringList({"stopBus close", "runBus"}));
        QCOMPARE(library.calls().last(), QStringLiteral("close"));
        // The library received the headset image served for 2.0.0, byte for byte, including the
        // leading zero byte.
        QCOMPARE(library.imageSeen(), QByteArray(1, '\0') + "image /img/2.0.0/xbox_headset.bin");
        QCOMPARE(m_app->selected, QList<int>{1});
        QCOMPARE(m_app->activities, 0);

        // The finished updater is gone: the next install may start.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(fw()->installFw(false), UIKesFwMediator::Started);
        m_model.reset(); // deleting the mediator during an update closes the library
        QVERIFY(!library.isOpen());
    }

    // ---- This system's own services ----

    void platformServicesSayWhatIsUnavailable()
    {
        // The system's default services: on this system no driver removal is offered.
        fw()->setPlatformServices(UIKesFwMediator::PlatformServices::Default());
        QVERIFY(!fw()->canRemoveDriver());

        // No driver to remove here: the removal runs (this executable, answering as the program)
        // and fails, never reporting success.
        fw()->continueReinstallingDrivers();
        QCOMPARE(fw()->getDrStatus(), UIKesFwMediator::DrUninstalling);
        QTRY_COMPARE_WITH_TIMEOUT(fw()->getDrStatus(), UIKesFwMediator::DrFailed, WaitMs);

        // No update library here: an install is refused before anything is touched.
        saveFw(DeviceType::kestrin_2, "2.0.0");
        auto device = plug({DeviceType::kestrin_2, false, false, "1.0.0"});
        QVERIFY(fw()->hasFwUpdate());
        QCOMPARE(fw()->installFw(false), UIKesFwMediator::StartFailed);
        // The refusal leaves the status at Starting, like an updater refusing in installRefusals,
        // but no bus call or device reset happened first.
        QCOMPARE(fw()->getStatus(), UIKesFwMediator::Starting);
        QVERIFY(m_bus->calls.isEmpty());
        QVERIFY(device->calls("factoryReset").isEmpty());
        QCOMPARE(m_app->activities, 0);
    }
};

VELMOR_TEST_MAIN_WITH_REMOVAL_RUN(TestFwMediator, QTEST_MAIN_SETUP())
#include "tst_fw_mediator.moc"
