/*
 * Tests how a real App chooses its current device and UI model as headsets and other devices
 * arrive and leave, as simulation is allowed or ended, and as selectDevice is called. Each test
 * gets a fresh App built by init on a WorkerThreadBus, with spies on the QML face's uiModelChanged
 * and deviceIdChanged; cleanup deletes them. Most tests start with waitForStart, which waits until
 * the stub model is published after exactly one bus run. arriveAndWait and removeAndWait push an
 * event through the bus and spin the event loop until App::devices() has grown or shrunk by one,
 * so later assertions see the event already handled. The first entry of devices() is treated as
 * the simulated headset, which is why a fresh App already holds one device.
 */
#include "app/App.h"
#include "core/GlobalLogger.h"
#include "device_models/KestrinDeviceModel.h"
#include "devices/DeviceProxy.h"
#include "devices/IKestrinDeviceMain.h"
#include "platform/IHwBus.h"
#include "support/WorkerThreadBus.h"
#include "support/devices/TestKestrinDevice.h"
#include "ui_models/UIKestrinModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

using Devices::DeviceCategory;

using TestSupport::TestKestrinDevice;
using TestSupport::WorkerThreadBus;

class TestAppSelection : public QObject {
    Q_OBJECT

public:
    // Keeps main's argc and argv so each init can build a new App from them; m_argc is a reference
    // bound to main's own argc, which lives longer than this object.
    TestAppSelection(int& argc, char** argv)
        : m_argc(argc)
        , m_argv(argv)
    {
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsOnTheStubModelWhenNothingIsFound();
    void arrivingHeadsetBecomesCurrentButNeverReplacesOne();
    void removingTheCurrentHeadsetFallsBackToTheNullDevice();
    void removingTheCurrentHeadsetHandsOverToAnotherOne();
    void removingAnotherHeadsetRefreshesTheCurrentOne();
    void removingAnotherKindOfDeviceKeepsTheCurrentHeadset();
    void removalWhileSimulationIsAllowedKeepsTheSimulatedHeadset();
    void endingSimulationHandsOverToAConnectedHeadset();
    void endingSimulationWithHardwareCurrentChangesNothing();
    void selectDevice();
    void removalOfAnUnknownDeviceRemovesNothing();
    void readTextFile();
    void simulatedHeadsetSettingsBothWays();
    void cursorShapes();

private:
    void waitForStart();
    // Instance ids are cast to int so they compare directly with qmlFace().deviceId(), which
    // starts at -1 before any device is announced.
    int id(const Devices::SharedDeviceImpl& device) const { return int(device->getInstanceId()); }
    int currentId() const { return int(m_app->deviceProxy().getInstanceId()); }
    // Relies on the first entry of devices() being the simulated headset; after a fallback,
    // deviceId() is compared against this id.
    int simulatedId() const { return id(m_app->devices().front()); }
    void arriveAndWait(const Devices::SharedDeviceImpl& device);
    void removeAndWait(const Devices::SharedDeviceImpl& device);

    int& m_argc;
    char** m_argv;
    // Holds the log files written by startsOnTheStubModelWhenNothingIsFound and lives for the
    // whole test case.
    QTemporaryDir m_logs;
    App* m_app = nullptr;
    // Not owning: init hands the bus to the App, so this pointer is valid only between init and
    // cleanup.
    WorkerThreadBus* m_bus = nullptr;
    // Created in init on the new App's qmlFace and deleted in cleanup, so their counts always
    // start at zero for each test.
    QSignalSpy* m_uiModelChanged = nullptr;
    QSignalSpy* m_deviceIdChanged = nullptr;
};

void TestAppSelection::initTestCase()
{
    // Qt's test mode points QStandardPaths at test locations, so preferences and logs written by
    // the App stay out of the user's real folders.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_logs.isValid());
}

// Checks the state before the bus has run: no UI model, device id -1, the proxy on the stub, and
// only the simulated entry in devices().
void TestAppSelection::init()
{
    auto bus = std::make_unique<WorkerThreadBus>();
    m_bus = bus.get();
    // Ownership of the bus passes to the App; m_bus keeps only the raw pointer taken just before
    // the move.
    m_app = new App(m_argc, m_argv, std::move(bus));
    m_uiModelChanged = new QSignalSpy(&m_app->qmlFace(), &Qml::IApp::uiModelChanged);
    m_deviceIdChanged = new QSignalSpy(&m_app->qmlFace(), &Qml::IApp::deviceIdChanged);
    QCOMPARE(m_app->qmlFace().uiModel(), nullptr);
    QCOMPARE(m_app->qmlFace().deviceId(), -1);
    QCOMPARE(m_app->deviceProxy().getCategory(), DeviceCategory::Stub);
    QCOMPARE(m_app->devices().size(), size_t(1));
}

void TestAppSelection::cleanup()
{
    // The spies go first, then the App whose objects they watch; the pointers are nulled so the
    // next init starts from a clean slate.
    delete m_uiModelChanged;
    delete m_deviceIdChanged;
    delete m_app;
    m_app = nullptr;
    m_bus = nullptr;
}

void TestAppSelection::waitForStart()
{
    // QTRY_COMPARE spins the event loop, letting the worker thread's results reach the App; the
    // count check then requires that exactly one bus run led to the stub model.
    QTRY_COMPARE(m_app->qmlFace().uiModel(), m_app->stubModel());
    QCOMPARE(m_bus->runs.load(), 1);
}

void TestAppSelection::arriveAndWait(const Devices::SharedDeviceImpl& device)
{
    const size_t before = m_app->devices().size();
    m_bus->arrive(device);
    // Waiting on the size and not on a signal means the assertion holds once the App has actually
    // stored the device, whatever it did with it.
    QTRY_COMPARE(m_app->devices().size(), before + 1);
}

void TestAppSelection::removeAndWait(const Devices::SharedDeviceImpl& device)
{
    QSignalSpy lost(&m_app->deviceProxy(), &Devices::DeviceProxy::deviceLost);
    const size_t before = m_app->devices().size();
    m_bus->remove(device);
    // The size drop shows the removal reached the App; before is at least 1 because the simulated
    // entry is present.
    QTRY_COMPARE(m_app->devices().size(), before - 1);
}

void TestAppSelection::startsOnTheStubModelWhenNothingIsFound()
{
    const QString logPath = m_logs.filePath("start.log");
    // The logger writes to start.log until another file is chosen at the end of the test.
    GlobalLogger::Instance()->initFile(logPath);

    waitForStart();
    // One change only (null to stub) and no id change: with nothing found, no device is announced.
    QCOMPARE(m_uiModelChanged->count(), 1);
    QCOMPARE(m_deviceIdChanged->count(), 0);
    auto* stub = qobject_cast<UIModels::IUIModel*>(m_app->qmlFace().uiModel());
    QCOMPARE(stub->getType(), UIModels::IUIModel::Unknown);
    QCOMPARE(stub->getCategory(), UIModels::IUIModel::Stub);

    GlobalLogger::Instance()->initFile(m_logs.filePath("after.log")); // flushes start.log
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Exactly one "Device not found." line: the start reports the missing device once, not per
    // retry.
    QCOMPARE(log.readAll().count("Device not found."), 1);
}

void TestAppSelection::arrivingHeadsetBecomesCurrentButNeverReplacesOne()
{
    // First arrival: the proxy, the QML id (one change) and the UI model (second change, after
    // stub) all move to the headset, and the model reports Hardware.
    waitForStart();
    const auto first = TestKestrinDevice::Make(DeviceType::kestrin_2);
    arriveAndWait(first);
    QCOMPARE(currentId(), id(first));
    QCOMPARE(m_app->qmlFace().deviceId(), id(first));
    QCOMPARE(m_deviceIdChanged->count(), 1);
    QTRY_COMPARE(m_app->qmlFace().uiModel(), m_app->kestrinModel());
    QCOMPARE(m_uiModelChanged->count(), 2);
    QCOMPARE(m_app->kestrinModel()->getCategory(), UIModels::IUIModel::Hardware);

    // A second headset is set up (the window would build its screen meanwhile), arrives, and
    // does not become current: its screen is not coming.
    m_bus->announceSetUp(DeviceType::kestrin);
    // announceSetUp makes the QML face report a Kestrin model being set up; the arrival of the
    // second headset resets it to Unknown without touching the current device or either spy.
    QTRY_COMPARE(m_app->qmlFace().settingUpModelType(), int(UIModels::IUIModel::Kestrin));
    const auto second = TestKestrinDevice::Make(DeviceType::kestrin);
    arriveAndWait(second);
    QCOMPARE(currentId(), id(first));
    QCOMPARE(m_deviceIdChanged->count(), 1);
    QCOMPARE(m_uiModelChanged->count(), 2);
    QCOMPARE(m_app->qmlFace().settingUpModelType(), int(UIModels::IUIModel::Unknown));
}

// Removing the only headset: deviceReady fires once and deviceLost twice on the proxy, which ends
// on the stub while deviceId keeps the simulated headset's id; the third uiModelChanged is the
// return to the stub model.
void TestAppSelection::removingTheCurrentHeadsetFallsBackToTheNullDevice()
{
    waitForStart();
    const auto headset = TestKestrinDevice::Make(DeviceType::kestrin);
    arriveAndWait(headset);
    QTRY_COMPARE(m_app->qmlFace().uiModel(), m_app->kestrinModel());

    QSignalSpy lost(&m_app->deviceProxy(), &Devices::DeviceProxy::deviceLost);
    QSignalSpy ready(&m_app->deviceProxy(), &Devices::DeviceProxy::deviceReady);
    removeAndWait(headset);

    // The simulated headset for a moment, then the null device.
    QCOMPARE(ready.count(), 1);
    QCOMPARE(lost.count(), 2);
    QCOMPARE(m_app->deviceProxy().getCategory(), DeviceCategory::Stub);
    QCOMPARE(m_app->qmlFace().uiModel(), m_app->stubModel());
    // The QML device id stays on the simulated headset even though the proxy reports the Stub
    // category.
    QCOMPARE(m_app->qmlFace().deviceId(), simulatedId());
    QCOMPARE(m_uiModelChanged->count(), 3);
}

// With two headsets, removing the current one hands over to the other without leaving the Kestrin
// model, which now reports the ANC variant of the second device.
void TestAppSelection::removingTheCurrentHeadsetHandsOverToAnotherOne()
{
    waitForStart();
    const auto first = TestKestrinDevice::Make(DeviceType::kestrin);
    const auto second = TestKestrinDevice::Make(DeviceType::kestrin_2_anc);
    arriveAndWait(first);
    arriveAndWait(second);
    QTRY_COMPARE(m_app->qmlFace().uiModel(), m_app->kestrinModel());

    removeAndWait(first);
    QCOMPARE(currentId(), id(second));
    QCOMPARE(m_app->qmlFace().deviceId(), id(second));
    QCOMPARE(m_app->qmlFace().uiModel(), m_app->kestrinModel());
    QCOMPARE(m_app->kestrinModel()->getKestrinType(), UIModels::UIKestrinModel::Kestrin_2_ANC);
}

// Removing the non-current headset loses nothing, yet deviceIdChanged fires once more: the current
// device is announced again.
void TestAppSelection::removingAnotherHeadsetRefreshesTheCurrentOne()
{
    waitForStart();
    const auto first = TestKestrinDevice::Make(DeviceType::kestrin_2);
    const auto second = TestKestrinDevice::Make(DeviceType::kestrin_2);
    arriveAndWait(first);
    arriveAndWait(second);
    const int idChanges = m_deviceIdChanged->count();
    QSignalSpy lost(&m_app->deviceProxy(), &Devices::DeviceProxy::deviceLost);

    removeAndWait(second);

    QCOMPARE(currentId(), id(first));
    QCOMPARE(lost.count(), 0);
    QCOMPARE(m_deviceIdChanged->count(), idChanges + 1);
}

// A device of another type (solvarine) leaving does not touch the current headset, the proxy or
// the UI model; no signal is counted.
void TestAppSelection::removingAnotherKindOfDeviceKeepsTheCurrentHeadset()
{
    waitForStart();
    const auto headset = TestKestrinDevice::Make(DeviceType::kestrin_2);
    const auto serial = TestKestrinDevice::Make(DeviceType::solvarine);
    arriveAndWait(headset);
    arriveAndWait(serial);
    QTRY_COMPARE(m_app->qmlFace().uiModel(), m_app->kestrinModel());
    QCOMPARE(currentId(), id(headset));
    const int uiChanges = m_uiModelChanged->count();
    QSignalSpy lost(&m_app->deviceProxy(), &Devices::DeviceProxy::deviceLost);

    removeAndWait(serial);

    QCOMPARE(currentId(), id(headset));
    QCOMPARE(lost.count(), 0);
    QCOMPARE(m_app->qmlFace().uiModel(), m_app->kestrinModel());
    QCOMPARE(m_uiModelChanged->count(), uiChanges);
}

// With simulation allowed, losing the hardware headset falls back to the simulated one, and the
// Kestrin model stays but switches to the Software category; a new headset then takes over and the
// model returns to Hardware.
void TestAppSelection::removalWhileSimulationIsAllowedKeepsTheSimulatedHeadset()
{
    waitForStart();
    const auto headset = TestKestrinDevice::Make(DeviceType::kestrin_2);
    arriveAndWait(headset);
    QTRY_COMPARE(m_app->qmlFace().uiModel(), m_app->kestrinModel());
    m_app->setSimulationAllowed(true);

    removeAndWait(headset);

    QCOMPARE(currentId(), simulatedId());
    QCOMPARE(m_app->qmlFace().deviceId(), simulatedId());
    QCOMPARE(m_app->qmlFace().uiModel(), m_app->kestrinModel());
    QCOMPARE(m_app->kestrinModel()->getCategory(), UIModels::IUIModel::Software);

    // Back on: the headset returns and takes over from the simulated one.
    const auto again = TestKestrinDevice::Make(DeviceType::kestrin_2);
    arriveAndWait(again);
    QCOMPARE(currentId(), id(again));
    QCOMPARE(m_app->kestrinModel()->getCategory(), UIModels::IUIModel::Hardware);
}

void TestAppSelection::endingSimulationHandsOverToAConnectedHeadset()
{
    waitForStart();
    m_app->setSimulationAllowed(true);
    // selectDevice(1) with nothing connected picks the simulated headset synchronously, so no QTRY
    // is needed for the id.
    m_app->selectDevice(1);
    QCOMPARE(currentId(), simulatedId());
    QTRY_COMPARE(m_app->qmlFace().uiModel(), m_app->kestrinModel());

    // No signal of its own; without hardware the null device follows.
    m_app->setSimulationAllowed(false);
    // Ending simulation takes effect at once: the proxy is on the stub right after the call
    // returns.
    QCOMPARE(m_app->deviceProxy().getCategory(), DeviceCategory::Stub);
    QCOMPARE(m_app->qmlFace().uiModel(), m_app->stubModel());

    m_app->setSimulationAllowed(true);
    m_app->selectDevice(1);
    QCOMPARE(currentId(), simulatedId());
    const auto headset = TestKestrinDevice::Make(DeviceType::kestrin);
    arriveAndWait(headset);
    // A headset that arrives while the simulated one is current replaces it.
    QCOMPARE(currentId(), id(headset));
}

// Ending simulation while a hardware headset is current changes nothing: no deviceLost and no
// extra id change.
void TestAppSelection::endingSimulationWithHardwareCurrentChangesNothing()
{
    waitForStart();
    const auto headset = TestKestrinDevice::Make(DeviceType::kestrin);
    arriveAndWait(headset);
    m_app->setSimulationAllowed(true);
    const int idChanges = m_deviceIdChanged->count();
    QSignalSpy lost(&m_app->deviceProxy(), &Devices::DeviceProxy::deviceLost);
    m_app->setSimulationAllowed(false);
    QCOMPARE(currentId(), id(headset));
    QCOMPARE(lost.count(), 0);
    QCOMPARE(m_deviceIdChanged->count(), idChanges);
}

void TestAppSelection::selectDevice()
{
    waitForStart();
    // Nothing connected: the simulated headset; every accepted make-current is announced.
    m_app->selectDevice(1);
    QCOMPARE(currentId(), simulatedId());
    QCOMPARE(m_deviceIdChanged->count(), 1);
    m_app->selectDevice(1);
    QCOMPARE(m_deviceIdChanged->count(), 2);
    QTRY_COMPARE(m_app->qmlFace().uiModel(), m_app->kestrinModel());

    // No serial device and no simulated one; other numbers are ignored.
    for (int type : {2, 0, 3, -1})
        m_app->selectDevice(type);
    QCOMPARE(currentId(), simulatedId());
    QCOMPARE(m_deviceIdChanged->count(), 2);

    const auto headset = TestKestrinDevice::Make(DeviceType::kestrin_2_anc);
    arriveAndWait(headset);
    QCOMPARE(currentId(), id(headset));
    QCOMPARE(m_deviceIdChanged->count(), 3);
    // With a headset connected, selectDevice(1) keeps it current and still announces it, taking
    // the count from 3 to 4.
    m_app->selectDevice(1);
    QCOMPARE(currentId(), id(headset));
    QCOMPARE(m_deviceIdChanged->count(), 4);
}

void TestAppSelection::removalOfAnUnknownDeviceRemovesNothing()
{
    waitForStart();
    const auto headset = TestKestrinDevice::Make(DeviceType::kestrin_2);
    arriveAndWait(headset);
    // Removal of a device the App never saw; the bus queues it ahead of the next arrival.
    m_bus->remove(TestKestrinDevice::Make(DeviceType::solvarine));
    // Queued behind the removal: once this arrives, the removal has been handled.
    const auto marker = TestKestrinDevice::Make(DeviceType::kestrin);
    arriveAndWait(marker);
    // Three entries: the simulated headset, the headset, and the marker; nothing was removed by
    // the unknown removal.
    QCOMPARE(m_app->devices().size(), size_t(3));
    QCOMPARE(currentId(), id(headset));
}

void TestAppSelection::readTextFile()
{
    QTemporaryDir dir;
    QFile file(dir.filePath("licence.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Non-ASCII text written as UTF-8 checks that readTextFile decodes UTF-8 and keeps the
    // trailing newline.
    file.write(QString::fromUtf8("Grüße – ✓\n").toUtf8());
    file.close();
    QCOMPARE(m_app->readTextFile(dir.filePath("licence.txt")), QString::fromUtf8("Grüße – ✓\n"));
    // A missing file gives an empty string rather than an error.
    QCOMPARE(m_app->readTextFile(dir.filePath("missing.txt")), QString());
}

void TestAppSelection::simulatedHeadsetSettingsBothWays()
{
    waitForStart();
    m_app->selectDevice(1);
    QTRY_COMPARE(m_app->qmlFace().uiModel(), m_app->kestrinModel());
    auto* uiModel = m_app->qmlFace().uiModel();
    // The settings mediator is reached through the Qt property system, so this exercises the same
    // property names the QML screens use.
    auto* settings = uiModel->property("settingsMediator").value<QObject*>();
    QVERIFY(settings);
    QCOMPARE(settings->property("sidetoneLevel").toInt(), 0);
    // A fresh simulated headset starts with sidetone level 0 and a maximum of 25.
    QCOMPARE(settings->property("maxSidetoneLevel").toInt(), 25);

    // From the screen to the headset.
    QSignalSpy level(settings, SIGNAL(sidetoneLevelChanged()));
    QVERIFY(settings->setProperty("sidetoneLevel", 12));
    QCOMPARE(level.count(), 1);
    auto* headset = m_app->devices().front()->getKestrinDevice();
    // The lambda is created and called inside QTRY_VERIFY, so the headset's stored level is read
    // again on each poll until the write has arrived.
    QTRY_VERIFY([&] {
        uint8_t value = 0;
        return headset->loadSidetoneLevel(value) && value == 12;
    }());

    // From the device model to the screen.
    QSignalSpy mix(settings, SIGNAL(gameChatMixChanged()));
    // A change made on the device model reaches the settings mediator synchronously: one signal
    // and the new value right after the call.
    QVERIFY(m_app->kestrinModel()->deviceModel()->setGameChatMix(4));
    QCOMPARE(mix.count(), 1);
    QCOMPARE(settings->property("gameChatMix").toInt(), 4);
}

void TestAppSelection::cursorShapes()
{
    // QGuiApplication keeps override cursors on a stack; the final check that none is left after
    // one restoreCursor shows that the out-of-range values 999 and -1 pushed nothing.
    m_app->setCursor(Qt::WaitCursor);
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    m_app->setCursor(999);
    m_app->setCursor(-1);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    m_app->restoreCursor();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

int main(int argc, char** argv)
{
    // The test object receives argc and argv so that each init can pass them to a new App.
    TestAppSelection test(argc, argv);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_selection.moc"
