// The head-tracking mediator over the real headset device model (virtual worker time, scriptable
// headset): orientation and Euler angles, the polling mode, calibration and centring with the
// application's keep-awake requests, and the OSC output received on a loopback socket.

#include "FakeAppServices.h"
#include "tst_osc_reader.h"

#include "device_models/KestrinDeviceModel.h"
#include "devices/DeviceProxy.h"
#include "support/devices/ManualWorkerTimers.h"
#include "support/devices/TestKestrinDevice.h"
#include "support/devices/WorkerJobs.h"
#include "ui_mediators/UIKesHeadMediator.h"
#include "ui_models/UIKestrinModel.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>

using DeviceModels::KestrinDeviceModel;
using TestSupport::ManualWorkerTimers;
using TestSupport::TestKestrinDevice;
using UIMediators::UIKesHeadMediator;
using Polling = KestrinDeviceModel::PollingParam;

namespace {

// The only setGyro call a device logs after head tracking is first asked for; tests compare the
// device's call log against this exact text.
const QString c_sensorsOff = QStringLiteral("setGyroSensorEnabled false 60");

// Options for a kestrin_2_anc test headset, hardware unless the caller passes another category;
// used for the fixture's device and for the replacement devices the tests attach.
TestKestrinDevice::Options Headset(Devices::DeviceCategory category = Devices::DeviceCategory::Hardware)
{
    TestKestrinDevice::Options options;
    options.type = DeviceType::kestrin_2_anc;
    options.category = category;
    return options;
}

// The mediator wired to the device model as the headset UI model wires it.
struct Fixture {
    // The device is created here but only attached in connectDevice, so each test can script
    // refusals first. Without the two connections below the mediator would never learn of a device
    // becoming ready or being lost.
    explicit Fixture(const TestKestrinDevice::Options& options = Headset())
        : device(std::make_shared<TestKestrinDevice>(options))
    {
        // The raw pointer is taken before the move: after std::move the unique_ptr is empty, and
        // the model then owns the timers, so `timers` is valid only while `model` lives.
        auto manual = std::make_unique<ManualWorkerTimers>();
        timers = manual.get();
        model = std::make_unique<KestrinDeviceModel>(&proxy, std::move(manual));
        head = std::make_unique<UIKesHeadMediator>(app, *model, proxy, nullptr);
        QObject::connect(model.get(), &KestrinDeviceModel::deviceReady, head.get(), &UIKesHeadMediator::onModelReady);
        QObject::connect(model.get(), &KestrinDeviceModel::deviceLost, head.get(), &UIKesHeadMediator::onDeviceLost);
    }

    // Resets the mediator before the model because the mediator was built on a reference to it.
    // Both are released while the proxy and the app services still exist.
    ~Fixture()
    {
        head.reset();
        model.reset();
    }

    // Attaches the device and runs the jobs due now so the model's first worker work is finished.
    // A failing QVERIFY in a helper returns only from the helper, but the failure is still
    // recorded for the test.
    void connectDevice()
    {
        QVERIFY(proxy.setDevice(device));
        runJobs();
    }

    // The worker's jobs due now (the sensor switches among them), their results handed over.
    void runJobs() { TestSupport::RunDueJobs(*timers); }
    // Returns whether `done` became true, so callers wrap it in QVERIFY and a condition that is
    // never reached fails the test.
    bool waitUntil(const std::function<bool()>& done) { return TestSupport::RunJobsUntil(*timers, done); }

    // Head tracking on, through the head-tracking page as a screen would ask for it.
    void enableHeadTracking()
    {
        // The spy exists before the request so that a change emitted during setCurrentTabHt is
        // counted too; the wait requires exactly one change.
        QSignalSpy hasHt(head.get(), &UIKesHeadMediator::hasHeadtrackingChanged);
        head->setCurrentTabHt(true);
        QVERIFY(waitUntil([&] { return hasHt.count() == 1; }));
        QVERIFY(head->hasHeadtracking());
    }

    // The headset turns to `q`; the worker reads it and the GUI thread publishes it.
    void turnHead(const QQuaternion& q)
    {
        // Writes the new orientation into the scripted headset state. Advancing the virtual clock
        // by 4 lets the worker's periodic read fall due, and calling onHtTimeout directly
        // publishes it without waiting for a real timer.
        device->onHeadset([q](TestKestrinDevice::State& s) { s.position = q; });
        timers->advance(4);
        model->onHtTimeout();
    }

    // OSC output on, aimed at the test's receiver.
    void aimAt(const OscReceiver& receiver, int format)
    {
        // Loopback plus the receiver's own port, so datagrams reach the test socket. The format
        // index picks the message layout: the tests show 3 sending /quaternion and 4 sending /ypr.
        head->setIpAddress(QStringLiteral("127.0.0.1"));
        head->setUdpPort(receiver.portText());
        head->setOscFormatIndex(format);
    }

    // Takes the first QTimer child found on the mediator as the calibration timer.
    QTimer* calibrationTimer() const { return head->findChild<QTimer*>(); }

    FakeAppServices app;
    Devices::DeviceProxy proxy;
    std::shared_ptr<TestKestrinDevice> device;
    // Not owning: the model owns the timers, so this pointer dangles once `model` is reset.
    ManualWorkerTimers* timers = nullptr;
    std::unique_ptr<KestrinDeviceModel> model;
    std::unique_ptr<UIKesHeadMediator> head;
};

} // namespace

class TestHeadMediator : public QObject {
    Q_OBJECT

private slots:
    // Standard-path test mode sends anything the code stores to test locations. A loopback socket
    // is checked once here so the OSC tests fail with a clear message when UDP is unavailable.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        OscReceiver receiver;
        QVERIFY2(receiver.isBound(), "no loopback UDP socket");
    }

    // A mediator with no device yet: identity orientation, zero angles, every feature off, and the
    // default OSC target of loopback port 8000 with the last of the five formats.
    void startsNeutral()
    {
        Fixture f;
        UIKesHeadMediator& head = *f.head;
        QCOMPARE(head.getPosition(), QQuaternion());
        QCOMPARE(head.getPitch(), 0.0f);
        QCOMPARE(head.getYaw(), 0.0f);
        QCOMPARE(head.getRoll(), 0.0f);
        QVERIFY(!head.hasHeadtracking());
        QVERIFY(!head.isOscEnabled());
        QVERIFY(!head.isStatusBarPolling()); // until the first polling update
        QCOMPARE(head.isAnimationEnabled(), f.app.areAnimationsEnabled());
        QCOMPARE(head.getGesturesModel(), nullptr);
        QCOMPARE(head.getOscFormats().size(), 5);
        QCOMPARE(head.getOscFormatIndex(), 4);
        QCOMPARE(head.getIpAddress(), QStringLiteral("127.0.0.1"));
        QCOMPARE(head.getUdpPort(), QStringLiteral("8000"));
    }

    // What QML sees through the property system.
    void propertiesForQml()
    {
        Fixture f;
        QObject& head = *f.head;
        QSignalSpy port(&head, SIGNAL(udpPortChanged()));
        // setProperty returns true only for a writable property, so each call also checks that QML
        // can write it.
        QVERIFY(head.setProperty("udpPort", QStringLiteral("9100")));
        QCOMPARE(head.property("udpPort").toString(), QStringLiteral("9100"));
        QCOMPARE(port.count(), 1);
        QVERIFY(head.setProperty("oscFormatIndex", 2));
        QCOMPARE(head.property("oscFormatIndex").toInt(), 2);
        QCOMPARE(head.property("oscFormats").toStringList().at(2), QStringLiteral("/Virtuoso/quat w z x -y"));
        // The write is accepted, but an empty address is not kept: reading back still gives the
        // loopback address.
        QVERIFY(head.setProperty("ipAddress", QString()));
        QCOMPARE(head.property("ipAddress").toString(), QStringLiteral("127.0.0.1"));
        QVERIFY(head.property("gesturesModel").value<QObject*>() == nullptr);
        QCOMPARE(head.property("position").value<QQuaternion>(), QQuaternion());
        // indexOfMethod finds only invokables, slots and signals, so these prove QML can call the
        // three methods.
        QVERIFY(head.metaObject()->indexOfMethod("calibrate(int)") >= 0);
        QVERIFY(head.metaObject()->indexOfMethod("centralize()") >= 0);
        QVERIFY(head.metaObject()->indexOfMethod("setCurrentTabHt(bool)") >= 0);
    }

    // The OSC settings signal every write, changed or not.
    void settingsSignalEveryWrite()
    {
        Fixture f;
        QSignalSpy port(f.head.get(), &UIKesHeadMediator::udpPortChanged);
        QSignalSpy address(f.head.get(), &UIKesHeadMediator::ipAddressChanged);
        QSignalSpy format(f.head.get(), &UIKesHeadMediator::oscFormatIndexChanged);
        // "abc" and index 5 (one past the last of the five formats) still count as writes and
        // emit. Only the final values are checked, and they come from the valid writes that
        // follow.
        f.head->setUdpPort(QStringLiteral("abc"));
        f.head->setUdpPort(QStringLiteral("8000"));
        f.head->setIpAddress(QStringLiteral("127.0.0.1"));
        f.head->setOscFormatIndex(5);
        f.head->setOscFormatIndex(4);
        QCOMPARE(port.count(), 2);
        QCOMPARE(address.count(), 1);
        QCOMPARE(format.count(), 2);
        QCOMPARE(f.head->getUdpPort(), QStringLiteral("8000"));
        QCOMPARE(f.head->getOscFormatIndex(), 4);
    }

    // The first write matches the value the mediator already reports and emits nothing. Of the two
    // writes of false, only the first is a change.
    void animationFlagSignalsOnlyChanges()
    {
        Fixture f;
        QSignalSpy changed(f.head.get(), &UIKesHeadMediator::animationEnabledChanged);
        f.head->setAnimationEnabled(true);
        QCOMPARE(changed.count(), 0);
        f.head->setAnimationEnabled(false);
        f.head->setAnimationEnabled(false);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!f.head->isAnimationEnabled());
    }

    void animationSettingTakenAtTheFirstQuestion()
    {
        // The application may still be waiting for the desktop's answer while the mediator is made.
        Fixture f;
        // No question is asked during construction, so a setting changed afterwards is still seen.
        // The second read asks nothing more, leaving the count at 1.
        QCOMPARE(f.app.animationQuestions, 0);
        f.app.animationsEnabled = false;
        QVERIFY(!f.head->isAnimationEnabled());
        QVERIFY(!f.head->isAnimationEnabled());
        QCOMPARE(f.app.animationQuestions, 1);
    }

    void pollingModeFollowsThePage_data()
    {
        QTest::addColumn<bool>("headTracking");
        QTest::addColumn<bool>("pageCurrent");
        QTest::addColumn<int>("param");
        QTest::addColumn<bool>("statusBarPolling");

        // Fast head-tracking polling, with the status bar's polling off, needs both head tracking
        // granted and the page current. Every other row falls back to normal polling.
        QTest::newRow("head tracking, page current") << true << true << int(Polling::head_tracking) << false;
        QTest::newRow("head tracking, page left") << true << false << int(Polling::normal) << true;
        QTest::newRow("no head tracking, page current") << false << true << int(Polling::normal) << true;
        QTest::newRow("no head tracking, page left") << false << false << int(Polling::normal) << true;
    }

    void pollingModeFollowsThePage()
    {
        QFETCH(bool, headTracking);
        QFETCH(bool, pageCurrent);
        QFETCH(int, param);
        QFETCH(bool, statusBarPolling);

        Fixture f;
        // A refused sensor switch means head tracking never becomes available for the rows without
        // it.
        if (!headTracking)
            f.device->refuse(QStringLiteral("setGyroSensorEnabled"));
        f.connectDevice();
        if (headTracking)
            f.enableHeadTracking();
        // For the false rows this leaves the page after head tracking was granted; for the true
        // rows it repeats the current state.
        f.head->setCurrentTabHt(pageCurrent);
        QCOMPARE(int(f.model->getPollingParam()), param);
        QCOMPARE(f.head->isStatusBarPolling(), statusBarPolling);
    }

    // Opening the page asks for head tracking; when it comes, the fast reads take over from the
    // status bar's polling.
    void headTrackingPageStartsHeadTracking()
    {
        Fixture f;
        f.connectDevice();
        QVERIFY(f.head->isStatusBarPolling());
        QCOMPARE(f.model->getPollingParam(), Polling::normal);
        QSignalSpy polling(f.head.get(), &UIKesHeadMediator::statusBarPollingChanged);
        QSignalSpy hasHt(f.head.get(), &UIKesHeadMediator::hasHeadtrackingChanged);

        f.head->setCurrentTabHt(true);
        f.runJobs();
        // The first worker job only switches the sensors off. Head tracking, and with it the
        // change of polling mode, arrives in later jobs, which waitUntil runs.
        QCOMPARE(f.device->calls(QStringLiteral("setGyro")), QStringList{c_sensorsOff});
        QVERIFY(f.head->isStatusBarPolling()); // not yet
        QVERIFY(f.waitUntil([&] { return hasHt.count() == 1; }));
        QVERIFY(f.head->hasHeadtracking());
        QCOMPARE(f.model->getPollingParam(), Polling::head_tracking);
        QVERIFY(!f.head->isStatusBarPolling());
        // One change for the whole switch-over: the mode flips only when head tracking is granted,
        // not when the page is opened.
        QCOMPARE(polling.count(), 1);

        // Leaving the page switches back at once, with no jobs run.
        f.head->setCurrentTabHt(false);
        QVERIFY(f.head->isStatusBarPolling());
        QCOMPARE(f.model->getPollingParam(), Polling::normal);
        QCOMPARE(polling.count(), 2);
    }

    void orientationAndEulerAngles()
    {
        Fixture f;
        f.connectDevice();
        f.enableHeadTracking();
        QSignalSpy moved(f.head.get(), &UIKesHeadMediator::positionChanged);

        // Qt's argument order is pitch, yaw, roll, so the expected angles are 10, 20 and 30. The
        // tolerance absorbs rounding in the quaternion round trip.
        const QQuaternion q = QQuaternion::fromEulerAngles(10.0f, 20.0f, 30.0f);
        f.turnHead(q);
        // Exactly one positionChanged for one published reading.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(f.head->getPosition(), q);
        QVERIFY(qAbs(f.head->getPitch() - 10.0f) < 1e-3f);
        QVERIFY(qAbs(f.head->getYaw() - 20.0f) < 1e-3f);
        QVERIFY(qAbs(f.head->getRoll() - 30.0f) < 1e-3f);
    }

    void oscNeedsHeadTracking()
    {
        Fixture f;
        f.device->refuse(QStringLiteral("setGyroSensorEnabled"));
        f.connectDevice();
        QSignalSpy osc(f.head.get(), &UIKesHeadMediator::oscEnabledChanged);
        f.head->setCurrentTabHt(true);
        QSignalSpy polling(f.head.get(), &UIKesHeadMediator::statusBarPollingChanged);
        f.model->setPollingParam(Polling::none); // shows that the polling update still runs

        // Refused because head tracking was never granted: no signal and no keep-awake request.
        f.head->setOscEnabled(true);
        QVERIFY(!f.head->isOscEnabled());
        QCOMPARE(osc.count(), 0);
        QCOMPARE(f.app.activities, 0);
        // The polling mode is back to normal although OSC stayed off. Status-bar polling was
        // already on, so its change signal stays at zero.
        QCOMPARE(f.model->getPollingParam(), Polling::normal);
        QCOMPARE(polling.count(), 0);
    }

    // While on, every published orientation goes out as one datagram, and one keep-awake request
    // is held.
    void oscSendsEveryOrientation()
    {
        Fixture f;
        OscReceiver receiver;
        f.connectDevice();
        f.enableHeadTracking();
        // Format 3 sends the quaternion's four components under /quaternion.
        f.aimAt(receiver, 3);
        QSignalSpy osc(f.head.get(), &UIKesHeadMediator::oscEnabledChanged);

        f.head->setOscEnabled(true);
        QVERIFY(f.head->isOscEnabled());
        QCOMPARE(osc.count(), 1);
        QCOMPARE(f.app.activities, 1);
        // Enabling again while on emits nothing and holds no second request.
        f.head->setOscEnabled(true); // unchanged: nothing more
        QCOMPARE(osc.count(), 1);
        QCOMPARE(f.app.activities, 1);

        // QQuaternion takes the scalar first, so the datagram carries w, x, y, z in that order:
        // 0.5, 0.5, -0.5, 0.5.
        const QQuaternion q(0.5f, 0.5f, -0.5f, 0.5f);
        f.turnHead(q);
        OscReading reading = ReadOsc(receiver.next());
        QVERIFY(reading.wellFormed);
        QCOMPARE(reading.address, QByteArray("/quaternion"));
        QCOMPARE(reading.floats, (QList<float>{0.5f, 0.5f, -0.5f, 0.5f}));

        // Yaw, pitch and roll in degrees in the last format.
        f.head->setOscFormatIndex(4);
        f.turnHead(QQuaternion::fromEulerAngles(10.0f, 20.0f, 30.0f));
        reading = ReadOsc(receiver.next());
        QCOMPARE(reading.address, QByteArray("/ypr"));
        QCOMPARE(reading.floats.size(), 3);
        // /ypr sends yaw first: an orientation built from pitch 10, yaw 20, roll 30 arrives as 20,
        // 10, 30.
        QVERIFY(qAbs(reading.floats[0] - 20.0f) < 1e-3f);
        QVERIFY(qAbs(reading.floats[1] - 10.0f) < 1e-3f);
        QVERIFY(qAbs(reading.floats[2] - 30.0f) < 1e-3f);

        f.head->setOscEnabled(false);
        QCOMPARE(osc.count(), 2);
        // Switching off gives back the single keep-awake request.
        QCOMPARE(f.app.activities, 0);
        // Published while off, so no datagram should come from this turn.
        f.turnHead(QQuaternion());
        // Off: the next datagram is the one sent after switching on again.
        f.head->setOscEnabled(true);
        f.head->setOscFormatIndex(3);
        f.turnHead(q);
        QCOMPARE(ReadOsc(receiver.next()).floats, (QList<float>{0.5f, 0.5f, -0.5f, 0.5f}));
        // Nothing beyond the one datagram sent after re-enabling proves the turn made while off
        // was never sent.
        QVERIFY(!receiver.hasPending());
    }

    void oscOffWhenTheDeviceGoesOrComes_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::newRow("device lost") << true;
        QTest::newRow("next device ready") << false;
    }

    void oscOffWhenTheDeviceGoesOrComes()
    {
        QFETCH(bool, lost);
        Fixture f;
        f.connectDevice();
        f.enableHeadTracking();
        f.head->setOscEnabled(true);
        QCOMPARE(f.app.activities, 1);
        QSignalSpy osc(f.head.get(), &UIKesHeadMediator::oscEnabledChanged);

        // resetImpl detaches the device; setDevice with a fresh one replaces it directly. The
        // expectations below hold for both.
        if (lost)
            QVERIFY(f.proxy.resetImpl());
        else
            QVERIFY(f.proxy.setDevice(std::make_shared<TestKestrinDevice>(Headset())));
        QVERIFY(!f.head->isOscEnabled());
        QCOMPARE(osc.count(), 1);
        QCOMPARE(f.app.activities, 0);
        // With head tracking gone, polling falls back to the status bar's.
        QVERIFY(f.head->isStatusBarPolling());
    }

    // A new device starts from straight ahead, and the page still current asks it for head
    // tracking at once.
    void nextDeviceIsRefreshed()
    {
        Fixture f;
        f.connectDevice();
        f.enableHeadTracking();
        f.turnHead(QQuaternion::fromEulerAngles(0.0f, 45.0f, 0.0f));
        QSignalSpy moved(f.head.get(), &UIKesHeadMediator::positionChanged);
        QSignalSpy hasHt(f.head.get(), &UIKesHeadMediator::hasHeadtrackingChanged);

        auto second = std::make_shared<TestKestrinDevice>(Headset());
        QVERIFY(f.proxy.setDevice(second));
        // One positionChanged for the reset to identity, so the UI drops the previous device's 45°
        // yaw.
        QCOMPARE(moved.count(), 1);
        QCOMPARE(f.head->getPosition(), QQuaternion());
        QCOMPARE(f.head->getYaw(), 0.0f);
        // hasHeadtrackingChanged fires when the device is announced even though the value is still
        // false.
        QCOMPARE(hasHt.count(), 1); // announced with the device; not yet enabled
        QVERIFY(!f.head->hasHeadtracking());
        f.runJobs();
        // Only the second device's log is checked: the page is still current from
        // enableHeadTracking, so the request goes to the new device without a further
        // setCurrentTabHt.
        QCOMPARE(second->calls(QStringLiteral("setGyro")), QStringList{c_sensorsOff});
        QVERIFY(f.waitUntil([&] { return f.head->hasHeadtracking(); }));
    }

    void centralizeForwards()
    {
        Fixture f;
        f.connectDevice();
        f.head->centralize();
        f.runJobs(); // on the model's worker
        // The call appears only after runJobs, because the request is queued for the model's
        // worker.
        QCOMPARE(f.device->calls(QStringLiteral("centralize")), QStringList{QStringLiteral("centralize")});
    }

    void refusedCalibrationHoldsNothing()
    {
        Fixture f;
        f.connectDevice();
        f.device->refuse(QStringLiteral("calibrate"));
        // A refused calibration returns false and starts neither the keep-awake request nor the
        // timer.
        QVERIFY(!f.head->calibrate(5));
        QCOMPARE(f.app.activities, 0);
        QVERIFY(!f.calibrationTimer()->isActive());
    }

    // A second calibration while one runs holds no second request and does not extend the first.
    void calibrationHoldsOneRequestForItsDuration()
    {
        Fixture f;
        f.connectDevice();
        QVERIFY(f.head->calibrate(5));
        QCOMPARE(f.device->calls(QStringLiteral("calibrate")), QStringList{QStringLiteral("calibrate 5")});
        QCOMPARE(f.app.activities, 1);
        QVERIFY(f.calibrationTimer()->isActive());
        // The argument is in seconds: calibrate(5) arms a single-shot 5000 ms timer.
        QCOMPARE(f.calibrationTimer()->interval(), 5000);
        QVERIFY(f.calibrationTimer()->isSingleShot());
        const int left = f.calibrationTimer()->remainingTime();

        // Accepted again, but the timer is not restarted: its remaining time can only have fallen,
        // never been reset to 5000.
        QVERIFY(f.head->calibrate(5));
        QCOMPARE(f.app.activities, 1);
        QVERIFY(f.calibrationTimer()->remainingTime() <= left);

        // A short one ends by itself.
        Fixture g;
        g.connectDevice();
        QVERIFY(g.head->calibrate(1));
        QCOMPARE(g.app.activities, 1);
        QTRY_COMPARE_WITH_TIMEOUT(g.app.activities, 0, 10000);
    }

    void calibrationEndsWithTheDevice_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::newRow("device lost") << true;
        QTest::newRow("next device ready") << false;
    }

    void calibrationEndsWithTheDevice()
    {
        QFETCH(bool, lost);
        Fixture f;
        f.connectDevice();
        QVERIFY(f.head->calibrate(1));
        if (lost)
            QVERIFY(f.proxy.resetImpl());
        else
            QVERIFY(f.proxy.setDevice(std::make_shared<TestKestrinDevice>(Headset())));
        // The device going away or being replaced ends a calibration at once: the request is
        // released and the timer stopped.
        QCOMPARE(f.app.activities, 0);
        QVERIFY(!f.calibrationTimer()->isActive());
    }

    // The timer of a calibration that ended early must not cut a later calibration short.
    void laterCalibrationKeepsItsFullTime()
    {
        Fixture f;
        f.connectDevice();
        QVERIFY(f.head->calibrate(1));
        // The replacement stops the first one-second calibration. The 30-second one that follows
        // must get a freshly armed timer, which remainingTime above 20000 confirms.
        QVERIFY(f.proxy.setDevice(std::make_shared<TestKestrinDevice>(Headset())));
        QVERIFY(f.head->calibrate(30));
        // One request, not two: the first was already given back when the device changed.
        QCOMPARE(f.app.activities, 1);
        QCOMPARE(f.calibrationTimer()->interval(), 30000);
        QVERIFY(f.calibrationTimer()->remainingTime() > 20000);
    }

    void destructionGivesBackEveryRequest()
    {
        Fixture f;
        f.connectDevice();
        f.enableHeadTracking();
        f.head->setOscEnabled(true);
        QVERIFY(f.head->calibrate(30));
        // One request for OSC and one for calibration; destroying the mediator releases both.
        QCOMPARE(f.app.activities, 2);
        f.head.reset();
        QCOMPARE(f.app.activities, 0);
    }

    // In the application the headset UI model owns the mediator and deletes the device model
    // first; the mediator's own teardown must not need it.
    void ownedByTheHeadsetUiModel()
    {
        // The app services, proxy and device are declared outside the block so they outlive the UI
        // model destroyed at its end.
        FakeAppServices app;
        Devices::DeviceProxy proxy;
        auto device = std::make_shared<TestKestrinDevice>(Headset());
        {
            // Production wiring with the real worker timers, so waits here are QTRY loops in real
            // time, not advances of virtual time.
            UIModels::UIKestrinModel model(&proxy, &app, nullptr);
            auto* head = model.headMediator();
            QCOMPARE(model.getHeadMediator(), head);
            QVERIFY(proxy.setDevice(device));
            QVERIFY(head->isStatusBarPolling());
            QSignalSpy hasHt(head, &UIKesHeadMediator::hasHeadtrackingChanged);
            head->setCurrentTabHt(true);
            // QTRY_COMPARE waits up to its default timeout of five seconds.
            QTRY_COMPARE(hasHt.count(), 1);
            head->setOscEnabled(true);
            QVERIFY(head->calibrate(30));
            QCOMPARE(app.activities, 2);
            QSignalSpy moved(head, &UIKesHeadMediator::positionChanged);
            device->onHeadset([](TestKestrinDevice::State& s) { s.position = QQuaternion(0.0f, 1.0f, 0.0f, 0.0f); });
            // The production worker reads every 4 ms and the model publishes every 4 ms.
            QTRY_COMPARE(head->getPosition(), QQuaternion(0.0f, 1.0f, 0.0f, 0.0f));
            // At least one: real timers may publish the same orientation more than once before the
            // comparison passes.
            QVERIFY(moved.count() >= 1);
            head->setOscEnabled(false);
            // Turning OSC off leaves only the calibration's request.
            QCOMPARE(app.activities, 1);
        }
        // Destroying the UI model, and with it the mediator, gave back the calibration's request
        // as well.
        QCOMPARE(app.activities, 0);
        proxy.resetImpl();
    }
};

// A QCoreApplication without GUI, which is enough for the event loop that the QTRY waits and the
// calibration timer need.
QTEST_GUILESS_MAIN(TestHeadMediator)
#include "tst_head_mediator.moc"
