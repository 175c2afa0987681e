/*
 * Tests `KestrinDeviceModel`, the cache that screens read and write while the headset itself sits
 * behind a `DeviceProxy`. The fixture gives the model `ManualWorkerTimers`, so worker jobs run
 * only on `advance()`. `sendPostedEvents` then hands their results to the model's thread, and the
 * 100 ms publishing tick is called by hand through `tick()`. The paths exercised: a device
 * becoming current is loaded, repaired into range and announced; setters validate, change the
 * cache and signal at once, then queue a write. A tick puts back what the headset refused, and
 * polls pick up changes made on the headset unless writes are still pending. The last two tests
 * use the real worker thread and the real 100 ms tick.
 */
#include "device_models/KestrinDeviceModel.h"
#include "device_models/KestrinDeviceModelBuffer.h"
#include "devices/DeviceProxy.h"
#include "devices/FakeKestrinDeviceImpl.h"
#include "devices/NullDeviceImpl.h"
#include "support/devices/ManualWorkerTimers.h"
#include "support/devices/TestKestrinDevice.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using DeviceData::AncMode;
using DeviceData::KestrinEqBandParams;
using DeviceModels::KestrinDeviceModel;
using TestSupport::ManualWorkerTimers;
using TestSupport::TestKestrinDevice;
using Polling = KestrinDeviceModel::PollingParam;
// Lets `DeviceType` serve as a `QTest` data column type for `QFETCH` at 1312.
Q_DECLARE_METATYPE(DeviceType)

namespace {

// Category defaults to Hardware; only the simulated-headset test passes Software.
TestKestrinDevice::Options optionsOf(DeviceType type,
                                     Devices::DeviceCategory category = Devices::DeviceCategory::Hardware)
{
    TestKestrinDevice::Options options;
    options.type = type;
    options.category = category;
    return options;
}

// A model on virtual worker time. Nothing runs on the worker until advance(); the 100 ms
// publishing tick is called directly (tick()).
struct Fixture {
    // The device is shared because the proxy keeps its own reference once `setDevice` is called.
    explicit Fixture(const TestKestrinDevice::Options& options = optionsOf(DeviceType::kestrin_2),
                     const TestKestrinDevice::State& state = {})
        : device(std::make_shared<TestKestrinDevice>(options, state))
    {
        // The raw pointer is taken before ownership moves into the model, so `timers` stays valid
        // exactly as long as `model` lives.
        auto manual = std::make_unique<ManualWorkerTimers>();
        timers = manual.get();
        model = std::make_unique<KestrinDeviceModel>(&proxy, std::move(manual));
    }

    // Makes the device current and lets the worker do the first load's reads.
    void connectDevice()
    {
        // The device is set first; `advance(0)` then runs whatever worker jobs the change
        // scheduled at time zero.
        QVERIFY(proxy.setDevice(device));
        advance(0);
    }
    // Runs the worker jobs due by then and hands their results to the model.
    void advance(int64_t ms)
    {
        timers->advance(ms);
        // Results come back as posted events and no event loop runs in these tests, so without
        // this the model would never see them.
        QCoreApplication::sendPostedEvents();
    }
    // Calls the publishing slot directly, so each test decides exactly when a publish happens.
    void tick() { model->onTimeout(); }
    // Preset bands come from the worker: asked for by the first call, cached once it ran.
    bool loadBands(uint8_t eqIndex, std::vector<KestrinEqBandParams>& out)
    {
        // The first call only requests the bands from the worker and returns true only once they
        // are cached.
        if (model->loadEqBands(eqIndex, out))
            return true;
        // Jobs posted before the request go first, one per millisecond.
        for (int ms = 0; ms < 10; ++ms) {
            advance(ms == 0 ? 0 : 1);
            if (model->loadEqBands(eqIndex, out))
                return true;
        }
        return false;
    }
    // Lets the queue drain and publishes.
    void settle()
    {
        // 200 ms of virtual time lets the 10 ms queue ticks send everything pending, and the
        // following tick publishes results, including refusals.
        advance(200);
        tick();
    }
    bool publishingTimerRuns() const
    {
        // `findChildren` searches recursively, so this is true if any timer owned by the model is
        // running; the tests use it to tell whether publishing is live.
        const auto qtimers = model->findChildren<QTimer*>();
        return std::any_of(qtimers.begin(), qtimers.end(), [](QTimer* t) { return t->isActive(); });
    }

    // `proxy` is declared first and `model` last, so the model, which holds `&proxy`, is destroyed
    // before the proxy.
    Devices::DeviceProxy proxy;
    std::shared_ptr<TestKestrinDevice> device;
    ManualWorkerTimers* timers = nullptr;
    std::unique_ptr<KestrinDeviceModel> model;
};

// An empty gains list means ten zero bands, and the list's length sets the band count. For
// example, ten gains give each listed preset ten bands.
TestKestrinDevice::State withBands(std::initializer_list<uint8_t> presets, std::vector<int> gains = {})
{
    if (gains.empty())
        gains.assign(10, 0);
    TestKestrinDevice::State state;
    for (uint8_t preset : presets)
        state.bands[preset] = TestKestrinDevice::Bands(gains);
    return state;
}

} // namespace

class TestKestrinDeviceModel : public QObject {
    Q_OBJECT

private slots:
    // Everything is loaded from an ANC dongle headset with a non-default value per field, and each
    // getter must return its state value after `deviceReady` fires once.
    void loadsEverySettingWhenAHeadsetBecomesCurrent()
    {
        TestKestrinDevice::State state;
        state.autoPowerOff = 1200;
        state.gameChatMix = 4;
        state.noiseReduction = 1;
        state.vpLevel = 9;
        state.earcupBalance = 130;
        state.ampGain = 120;
        state.eqIndex = 3;
        state.sidetoneLevel = 6;
        state.maxSidetoneLevel = 30;
        state.micLevel = 12;
        state.ancMode = AncMode::transparency;
        state.sidetone = true;
        state.newFilm = true;
        state.batteryLevel = 64;
        auto options = optionsOf(DeviceType::kestrin_2_anc);
        options.dongle = true;
        options.hwType = KestrinHwType::xbox_dongle;
        Fixture f(options, state);
        QSignalSpy ready(f.model.get(), &KestrinDeviceModel::deviceReady);
        f.connectDevice();

        QCOMPARE(ready.count(), 1);
        const KestrinDeviceModel& m = *f.model;
        QCOMPARE(m.getDeviceType(), DeviceType::kestrin_2_anc);
        QCOMPARE(m.getHwType(), KestrinHwType::xbox_dongle);
        QCOMPARE(m.getAutoPowerOff(), uint16_t(1200));
        QCOMPARE(m.getGameChatMix(), uint8_t(4));
        QCOMPARE(m.getNoiseReduction(), uint8_t(1));
        QCOMPARE(m.getVpLevel(), uint8_t(9));
        QCOMPARE(m.getEarcupBalance(), uint8_t(130));
        QCOMPARE(m.getAmpGain(), uint8_t(120));
        QCOMPARE(m.getCurrentEqIndex(), uint8_t(3));
        QCOMPARE(m.getSidetoneLevel(), uint8_t(6));
        QCOMPARE(m.getMaxSidetoneLevel(), uint8_t(30));
        QCOMPARE(m.getMicLevel(), uint8_t(12));
        QCOMPARE(m.getAncMode(), AncMode::transparency);
        QVERIFY(m.isSidetoneOn());
        QVERIFY(m.isNewFilm());
        QVERIFY(m.isPoweredOn());
        QVERIFY(m.isDongle());
        QVERIFY(m.isHw());
        QVERIFY(m.isFullHw());
        QVERIFY(!m.isFwOnly());
        // Both version strings are the ones the test device reports; the non-dongle check at 781
        // shows the dongle version stays empty without a dongle.
        QCOMPARE(m.getFwVersion(), QStringLiteral("1.2.3"));
        QCOMPARE(m.getDongleFwVersion(), QStringLiteral("4.5.6"));
        // Battery and mute are read at once and each published as soon as its reading is back,
        // not at the next tick, which then has nothing new.
        QCOMPARE(m.getBatteryLevel(), uint8_t(64));
        QVERIFY(m.isStatusRead());
        QVERIFY(m.isMicMuteRead());
        QSignalSpy battery(f.model.get(), &KestrinDeviceModel::sigBatteryLevelChanged);
        // The tick right after loading has nothing new: battery was already published, so no
        // second battery signal fires.
        f.tick();
        QCOMPARE(m.getBatteryLevel(), uint8_t(64));
        QCOMPARE(battery.count(), 0);
        QVERIFY(f.publishingTimerRuns());
        // Nothing was out of range, so nothing was written.
        QVERIFY(f.device->calls(QStringLiteral("set")).isEmpty());
        // No timers are active: the load's jobs are done and polling has not been asked for.
        QCOMPARE(f.timers->activeCount(), 0);
    }

    // Which settings are read depends on the model: the first model reads no mic level (stays 0)
    // and neither model without ANC calls `loadAncMode`. The ANC mode therefore stays `on`
    // although the state says `off`.
    void modelTypeDecidesWhatIsLoaded()
    {
        TestKestrinDevice::State state;
        state.micLevel = 12;
        state.ancMode = AncMode::off;
        Fixture first(optionsOf(DeviceType::kestrin), state);
        first.connectDevice();
        QCOMPARE(first.model->getMicLevel(), uint8_t(0));
        QCOMPARE(first.model->getAncMode(), AncMode::on);
        QVERIFY(first.device->calls(QStringLiteral("loadAncMode")).isEmpty());

        Fixture second(optionsOf(DeviceType::kestrin_2), state);
        second.connectDevice();
        QCOMPARE(second.model->getMicLevel(), uint8_t(12));
        QCOMPARE(second.model->getAncMode(), AncMode::on);
        QVERIFY(!second.model->isDongle());
        QVERIFY(second.model->getDongleFwVersion().isEmpty());
    }

    // Each row gives a loaded out-of-range value, what the model must show instead, and the single
    // write that fixes the headset. Example: a voice prompt level of 20 becomes 15; a balance of
    // 100 goes to the low bound 122 and 140 to the high bound 134.
    void outOfRangeValuesAreRepairedBeforeReady_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<int>("repaired");
        QTest::addColumn<QString>("write");
        QTest::newRow("voice prompts") << "vp" << 20 << 15 << "setVpLevel 15";
        QTest::newRow("game/chat mix") << "gcm" << 25 << 20 << "setGameChatMix 20";
        QTest::newRow("noise reduction") << "nr" << 5 << 2 << "setNoiseReduction 2";
        QTest::newRow("balance too low") << "balance" << 100 << 122 << "setEarcupBalance 122";
        QTest::newRow("balance too high") << "balance" << 140 << 134 << "setEarcupBalance 134";
        QTest::newRow("anc mode") << "anc" << 7 << 0 << "setAncMode 0";
    }

    void outOfRangeValuesAreRepairedBeforeReady()
    {
        QFETCH(QString, setting);
        QFETCH(int, loaded);
        QFETCH(int, repaired);
        QFETCH(QString, write);
        TestKestrinDevice::State state;
        if (setting == QLatin1String("vp"))
            state.vpLevel = uint8_t(loaded);
        else if (setting == QLatin1String("gcm"))
            state.gameChatMix = uint8_t(loaded);
        else if (setting == QLatin1String("nr"))
            state.noiseReduction = uint8_t(loaded);
        else if (setting == QLatin1String("balance"))
            state.earcupBalance = uint8_t(loaded);
        else
            state.ancMode = AncMode(loaded);
        Fixture f(optionsOf(DeviceType::kestrin_2_anc), state);

        QStringList order;
        // `note` returns a slot that appends its label, so `order` records signal order across all
        // the connected signals.
        const auto note = [&order](const char* what) { return [&order, what] { order << QLatin1String(what); }; };
        connect(f.model.get(), &KestrinDeviceModel::sigVpLevelChanged, this, note("changed"));
        connect(f.model.get(), &KestrinDeviceModel::sigGameChatMixChanged, this, note("changed"));
        connect(f.model.get(), &KestrinDeviceModel::sigNoiseReductionChanged, this, note("changed"));
        connect(f.model.get(), &KestrinDeviceModel::sigEarcupBalanceChanged, this, note("changed"));
        connect(f.model.get(), &KestrinDeviceModel::sigAncModeChanged, this, note("changed"));
        connect(f.model.get(), &KestrinDeviceModel::deviceReady, this, note("ready"));
        f.connectDevice();
        // The repaired value is published before `deviceReady`, so screens never see the
        // out-of-range value.
        QCOMPARE(order, QStringList({QStringLiteral("changed"), QStringLiteral("ready")}));

        const KestrinDeviceModel& m = *f.model;
        const int value = setting == QLatin1String("vp")        ? m.getVpLevel()
                          : setting == QLatin1String("gcm")     ? m.getGameChatMix()
                          : setting == QLatin1String("nr")      ? m.getNoiseReduction()
                          : setting == QLatin1String("balance") ? m.getEarcupBalance()
                                                                : int(m.getAncMode());
        QCOMPARE(value, repaired);
        // After the queue drains, the only write is the repair itself.
        f.settle();
        QCOMPARE(f.device->calls(QStringLiteral("set")), QStringList{write});
    }

    // A refused balance repair is not shown: the model keeps the loaded 100 and emits no change,
    // because a balance is only taken once the headset accepts it (see the test at 1016).
    void refusedBalanceRepairKeepsTheLoadedValue()
    {
        TestKestrinDevice::State state;
        state.earcupBalance = 100;
        Fixture f(optionsOf(DeviceType::kestrin_2), state);
        f.device->refuse(QStringLiteral("setEarcupBalance"));
        QSignalSpy balance(f.model.get(), &KestrinDeviceModel::sigEarcupBalanceChanged);
        f.connectDevice();
        QCOMPARE(f.model->getEarcupBalance(), uint8_t(100));
        QCOMPARE(balance.count(), 0);
    }

    // Rows come in pairs at each bound, last accepted then first refused, e.g. mix 20 accepted and
    // 21 refused. Mic level is refused on the first model, ANC mode without ANC, and 3 is not a
    // mode.
    void settersRefuseValuesOutOfRange_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("setter");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("accepted");
        const int k1 = int(DeviceType::kestrin), k2 = int(DeviceType::kestrin_2), anc = int(DeviceType::kestrin_2_anc);
        QTest::newRow("game/chat mix 20") << k2 << "gcm" << 20 << true;
        QTest::newRow("game/chat mix 21") << k2 << "gcm" << 21 << false;
        QTest::newRow("noise reduction 2") << k2 << "nr" << 2 << true;
        QTest::newRow("noise reduction 3") << k2 << "nr" << 3 << false;
        QTest::newRow("voice prompts 15") << k2 << "vp" << 15 << true;
        QTest::newRow("voice prompts 16") << k2 << "vp" << 16 << false;
        QTest::newRow("balance 121") << k2 << "balance" << 121 << false;
        QTest::newRow("balance 122") << k2 << "balance" << 122 << true;
        QTest::newRow("balance 134") << k2 << "balance" << 134 << true;
        QTest::newRow("balance 135") << k2 << "balance" << 135 << false;
        QTest::newRow("mic level on the first model") << k1 << "mic" << 5 << false;
        QTest::newRow("mic level on the second model") << k2 << "mic" << 5 << true;
        QTest::newRow("anc mode without anc") << k2 << "anc" << int(AncMode::off) << false;
        QTest::newRow("anc mode off") << anc << "anc" << int(AncMode::off) << true;
        QTest::newRow("anc mode not a mode") << anc << "anc" << 3 << false;
    }

    void settersRefuseValuesOutOfRange()
    {
        QFETCH(int, type);
        QFETCH(QString, setter);
        QFETCH(int, value);
        QFETCH(bool, accepted);
        Fixture f(optionsOf(DeviceType(type)));
        f.connectDevice();
        // Clearing after the load means only writes caused by the setter below are counted.
        f.device->clearCalls();
        KestrinDeviceModel& m = *f.model;
        bool result = false;
        if (setter == QLatin1String("gcm"))
            result = m.setGameChatMix(uint8_t(value));
        else if (setter == QLatin1String("nr"))
            result = m.setNoiseReduction(uint8_t(value));
        else if (setter == QLatin1String("vp"))
            result = m.setVpLevel(uint8_t(value));
        else if (setter == QLatin1String("balance"))
            result = m.setEarcupBalance(uint8_t(value));
        else if (setter == QLatin1String("mic"))
            result = m.setMicLevel(uint8_t(value));
        else
            result = m.setAncMode(AncMode(value));
        QCOMPARE(result, accepted);
        f.settle();
        // An accepted value produces exactly one write once the queue drains; a refused one
        // produces none.
        QCOMPARE(f.device->calls(QStringLiteral("set")).size(), accepted ? 1 : 0);
    }

    // The setter changes the cache and emits at once, while the headset still holds 0 until the
    // worker's write runs at `advance(0)`.
    void setterChangesAtOnceAndWritesLater()
    {
        Fixture f;
        f.connectDevice();
        QSignalSpy changed(f.model.get(), &KestrinDeviceModel::sigSidetoneLevelChanged);
        QVERIFY(f.model->setSidetoneLevel(5));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.model->getSidetoneLevel(), uint8_t(5));
        QCOMPARE(f.device->headset().sidetoneLevel, uint8_t(0));
        f.advance(0);
        QCOMPARE(f.device->headset().sidetoneLevel, uint8_t(5));

        // The same value again: no write, no signal.
        f.device->clearCalls();
        // Setting the current value still returns true, but emits nothing and queues no write.
        QVERIFY(f.model->setSidetoneLevel(5));
        f.settle();
        QCOMPARE(changed.count(), 1);
        QVERIFY(f.device->calls(QStringLiteral("set")).isEmpty());
    }

    void refusedWriteIsPutBack_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::newRow("game/chat mix") << "setGameChatMix";
        QTest::newRow("noise reduction") << "setNoiseReduction";
        QTest::newRow("anc mode") << "setAncMode";
        QTest::newRow("voice prompts") << "setVpLevel";
        QTest::newRow("amp gain") << "setAmpGain";
        QTest::newRow("mic level") << "setMicLevel";
        QTest::newRow("sidetone level") << "setSidetoneLevel";
        QTest::newRow("sidetone") << "setSidetone";
        QTest::newRow("auto power-off") << "setAutoPowerOff";
    }

    // Each queued setting goes through the same cycle: the setter signals the change, the headset
    // refuses, and a later tick restores the headset's value with a second signal. The write is
    // not retried.
    void refusedWriteIsPutBack()
    {
        QFETCH(QString, operation);
        Fixture f(optionsOf(DeviceType::kestrin_2_anc));
        f.connectDevice();
        f.device->refuse(operation);
        KestrinDeviceModel& m = *f.model;
        int signals_ = 0;
        const auto count = [&signals_] { ++signals_; };
        // A copy of the headset state before the write, used as the value the model must fall back
        // to.
        const auto before = f.device->headset();
        std::function<int()> value;
        if (operation == QLatin1String("setGameChatMix")) {
            connect(&m, &KestrinDeviceModel::sigGameChatMixChanged, this, count);
            QVERIFY(m.setGameChatMix(17));
            // Only this branch checks the value between the setter and `settle`, showing the cache
            // holds 17 until the refusal is published.
            value = [&m] { return int(m.getGameChatMix()); };
            QCOMPARE(value(), 17);
            f.settle();
            QCOMPARE(value(), int(before.gameChatMix));
        } else if (operation == QLatin1String("setNoiseReduction")) {
            connect(&m, &KestrinDeviceModel::sigNoiseReductionChanged, this, count);
            QVERIFY(m.setNoiseReduction(2));
            f.settle();
            QCOMPARE(m.getNoiseReduction(), before.noiseReduction);
        } else if (operation == QLatin1String("setAncMode")) {
            connect(&m, &KestrinDeviceModel::sigAncModeChanged, this, count);
            QVERIFY(m.setAncMode(AncMode::off));
            f.settle();
            QCOMPARE(m.getAncMode(), before.ancMode);
        } else if (operation == QLatin1String("setVpLevel")) {
            connect(&m, &KestrinDeviceModel::sigVpLevelChanged, this, count);
            QVERIFY(m.setVpLevel(3));
            f.settle();
            QCOMPARE(m.getVpLevel(), before.vpLevel);
        } else if (operation == QLatin1String("setAmpGain")) {
            connect(&m, &KestrinDeviceModel::sigAmpGainChanged, this, count);
            QVERIFY(m.setAmpGain(3));
            f.settle();
            QCOMPARE(m.getAmpGain(), before.ampGain);
        } else if (operation == QLatin1String("setMicLevel")) {
            connect(&m, &KestrinDeviceModel::sigMicLevelChanged, this, count);
            QVERIFY(m.setMicLevel(3));
            f.settle();
            QCOMPARE(m.getMicLevel(), before.micLevel);
        } else if (operation == QLatin1String("setSidetoneLevel")) {
            connect(&m, &KestrinDeviceModel::sigSidetoneLevelChanged, this, count);
            QVERIFY(m.setSidetoneLevel(5));
            f.settle();
            QCOMPARE(m.getSidetoneLevel(), before.sidetoneLevel);
        } else if (operation == QLatin1String("setSidetone")) {
            connect(&m, &KestrinDeviceModel::sigSidetoneChanged, this, count);
            QVERIFY(m.setSidetone(true));
            f.settle();
            QCOMPARE(m.isSidetoneOn(), before.sidetone);
        } else {
            connect(&m, &KestrinDeviceModel::sigAutoPowerOffChanged, this, count);
            QVERIFY(m.setAutoPowerOff(900));
            f.settle();
            QCOMPARE(m.getAutoPowerOff(), before.autoPowerOff);
        }
        // Once for the change, once for putting the headset's value back.
        QCOMPARE(signals_, 2);
        QCOMPARE(f.device->calls(operation).size(), 1);
    }

    // Only the first write is refused. A newer value queued before the tick sees that refusal must
    // win: the tick must not restore the headset's old value over 60.
    void refusedValueIsNotPutBackOverANewerOne()
    {
        Fixture f;
        f.connectDevice();
        f.device->refuse(QStringLiteral("setAmpGain"), 1);
        QVERIFY(f.model->setAmpGain(50));
        f.advance(0);                     // refused
        QVERIFY(f.model->setAmpGain(60)); // queued again before the tick looked at the refusal
        f.tick();
        QCOMPARE(f.model->getAmpGain(), uint8_t(60));
        f.settle();
        QCOMPARE(f.model->getAmpGain(), uint8_t(60));
        QCOMPARE(f.device->headset().ampGain, uint8_t(60));
    }

    // The balance setter returns true but leaves the shown value at 128 and emits nothing. The
    // value and its one signal change only after the worker's write succeeds.
    void balanceIsTakenOnceTheHeadsetAcceptedIt()
    {
        Fixture f;
        f.connectDevice();
        QSignalSpy changed(f.model.get(), &KestrinDeviceModel::sigEarcupBalanceChanged);
        QVERIFY(f.model->setEarcupBalance(125));
        // Written ahead of the queue by the worker; shown only once the headset took it.
        QCOMPARE(f.model->getEarcupBalance(), uint8_t(128));
        QCOMPARE(changed.count(), 0);
        f.advance(0);
        QCOMPARE(f.device->headset().earcupBalance, uint8_t(125));
        QCOMPARE(f.model->getEarcupBalance(), uint8_t(125));
        QCOMPARE(changed.count(), 1);

        f.device->refuse(QStringLiteral("setEarcupBalance"));
        QVERIFY(f.model->setEarcupBalance(126));
        f.advance(0);
        f.tick();
        // A refused balance changes nothing shown and emits nothing.
        QCOMPARE(f.model->getEarcupBalance(), uint8_t(125));
        QCOMPARE(changed.count(), 1);
        // 135 is out of range, so the setter itself refuses.
        QVERIFY(!f.model->setEarcupBalance(135));
    }

    // Setting 125 and then 127, then back to the shown 128, must still end with the headset at
    // 128. The two ticks send a single write.
    void balanceGoesBackToTheValueWhileAWriteIsOnItsWay()
    {
        Fixture f;
        f.connectDevice();
        QSignalSpy changed(f.model.get(), &KestrinDeviceModel::sigEarcupBalanceChanged);
        QVERIFY(f.model->setEarcupBalance(125));
        QVERIFY(f.model->setEarcupBalance(127));
        // Back to the shown value before the write went out: the headset must end there too, and
        // the queued write takes only the newest value.
        QVERIFY(f.model->setEarcupBalance(128));
        f.advance(0);
        f.advance(5);
        QCOMPARE(f.device->calls(QStringLiteral("setEarcupBalance")),
                 QStringList{QStringLiteral("setEarcupBalance 128")});
        QCOMPARE(f.device->headset().earcupBalance, uint8_t(128));
        QCOMPARE(f.model->getEarcupBalance(), uint8_t(128));
    }

    // The index is shown and signalled at once. A tick before the worker ran must not restore the
    // old index; the tick after the refusal restores 1 with a second signal.
    void refusedEqIndexIsPutBack()
    {
        Fixture f;
        f.connectDevice();
        f.device->refuse(QStringLiteral("setEqIndex"));
        QSignalSpy changed(f.model.get(), &KestrinDeviceModel::sigCurrentEqIndexChanged);
        QVERIFY(f.model->setCurrentEqIndex(8));
        QCOMPARE(f.model->getCurrentEqIndex(), uint8_t(8));
        QCOMPARE(changed.count(), 1);
        // Until the worker has sent it, the tick does not take the old index back.
        f.tick();
        QCOMPARE(f.model->getCurrentEqIndex(), uint8_t(8));
        f.advance(0);
        f.tick();
        QCOMPARE(f.model->getCurrentEqIndex(), uint8_t(1));
        QCOMPARE(changed.count(), 2);
    }

    // Preset 7 starts with gains 15 and -13, which must come out clamped to 12 and -12.
    void eqBandsAreLoadedOnceAndClamped()
    {
        Fixture f(optionsOf(DeviceType::kestrin_2), withBands({7}, {15, -13, 0, 1, 2, 3, 4, 5, 6, 7}));
        f.connectDevice();
        std::vector<KestrinEqBandParams> bands;
        // Before the preset is loaded, any band reads as 0.
        QCOMPARE(f.model->getEqBandGain(7, 0), 0);
        QSignalSpy loaded(f.model.get(), &KestrinDeviceModel::sigEqBandsLoaded);
        // The request is queued for the worker; no device call happens on this thread.
        QVERIFY(!f.model->loadEqBands(7, bands)); // asked for, not read on this thread
        QVERIFY(f.device->calls(QStringLiteral("loadEqBands")).isEmpty());
        f.advance(0);
        QCOMPARE(loaded.count(), 1);
        // The loaded signal carries the preset number as its first argument.
        QCOMPARE(loaded.at(0).at(0).value<uchar>(), uchar(7));
        QVERIFY(f.loadBands(7, bands));
        QCOMPARE(bands.size(), size_t(10));
        QCOMPARE(bands[0].gain, 12);
        QCOMPARE(bands[1].gain, -12);
        QCOMPARE(f.model->getEqBandGain(7, 9), 7);
        QVERIFY(f.loadBands(7, bands));
        // The second load is served from the cache, so the device was read only once.
        QCOMPARE(f.device->calls(QStringLiteral("loadEqBands")).size(), 1);
        QVERIFY(!f.loadBands(6, bands));
        // A band beyond the preset reads as 0 rather than past the list.
        QCOMPARE(f.model->getEqBandGain(7, 10), 0);
        QCOMPARE(f.model->getEqBandGain(7, size_t(-1)), 0);
    }

    // The two-argument setter edits the current preset, 7 here. It fails until that preset's bands
    // are loaded.
    void bandGainEdits()
    {
        Fixture f(optionsOf(DeviceType::kestrin_2), withBands({7}));
        f.connectDevice();
        QVERIFY(f.model->setCurrentEqIndex(7));
        std::vector<KestrinEqBandParams> bands;
        QVERIFY(!f.model->setEqBandGain(0, 5)); // not loaded yet
        QVERIFY(f.loadBands(7, bands));
        QSignalSpy band(f.model.get(), &KestrinDeviceModel::sigEqBandChanged);

        // Gains are limited to -12..12 and band indices to 0..9; each of these three calls is
        // refused.
        QVERIFY(!f.model->setEqBandGain(0, 13));
        QVERIFY(!f.model->setEqBandGain(0, -13));
        QVERIFY(!f.model->setEqBandGain(10, 1));
        QVERIFY(f.model->setEqBandGain(0, 0)); // unchanged
        QCOMPARE(band.count(), 0);
        QVERIFY(f.model->setEqBandGain(0, -12));
        QCOMPARE(band.count(), 1);
        QCOMPARE(band.at(0).at(0).value<uchar>(), uchar(7));
        // The change signal carries the preset, then the band index.
        QCOMPARE(band.at(0).at(1).value<size_t>(), size_t(0));
        QCOMPARE(f.model->getEqBandGain(0), -12);
        f.settle();
        QCOMPARE(f.device->headset().bands.at(7)[0].gain, -12);
    }

    // `setEqBandsGains` needs exactly ten gains, all in range. A short list or one with 13 is
    // refused and leaves every band unchanged.
    void allBandGainsAtOnce()
    {
        Fixture f(optionsOf(DeviceType::kestrin_2), withBands({9}));
        f.connectDevice();
        std::vector<KestrinEqBandParams> bands;
        QVERIFY(f.loadBands(9, bands));
        QSignalSpy band(f.model.get(), &KestrinDeviceModel::sigEqBandChanged);

        QVERIFY(!f.model->setEqBandsGains(9, {1, 1, 1, 1, 1, 1, 1, 1, 1}));
        QVERIFY(!f.model->setEqBandsGains(9, {1, 1, 1, 1, 1, 1, 1, 1, 1, 13}));
        QCOMPARE(f.model->getEqBandGain(9, 0), 0);
        // A list equal to the cached gains is accepted but emits nothing and writes nothing.
        QVERIFY(f.model->setEqBandsGains(9, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        QCOMPARE(band.count(), 0);
        f.settle();
        QVERIFY(f.device->calls(QStringLiteral("setEqBands")).isEmpty());

        // Only the bands that differ are signalled: indices 1 and 9, in that order.
        QVERIFY(f.model->setEqBandsGains(9, {0, 4, 0, 0, 0, 0, 0, 0, 0, -4}));
        QCOMPARE(band.count(), 2);
        QCOMPARE(band.at(0).at(1).value<size_t>(), size_t(1));
        QCOMPARE(band.at(1).at(1).value<size_t>(), size_t(9));
        f.settle();
        QCOMPARE(f.device->headset().bands.at(9), TestKestrinDevice::Bands({0, 4, 0, 0, 0, 0, 0, 0, 0, -4}));
    }

    // One refusal of the bands write. The next tick re-queues the edit from the model's bands, and
    // the queue then delivers it.
    void refusedBandsAreSentAgain()
    {
        Fixture f(optionsOf(DeviceType::kestrin_2), withBands({8}));
        f.connectDevice();
        std::vector<KestrinEqBandParams> bands;
        QVERIFY(f.loadBands(8, bands));
        f.device->refuse(QStringLiteral("setEqBands"), 1);
        QVERIFY(f.model->setEqBandGain(8, 3, 6));
        f.advance(0); // refused
        QVERIFY(f.device->headset().bands.at(8)[3].gain == 0);
        f.tick(); // queued again from the model's bands
        f.settle();
        QCOMPARE(f.device->headset().bands.at(8)[3].gain, 6);
        QCOMPARE(f.model->getEqBandGain(8, 3), 6);
    }

    void ancEditThatCannotBeComparedIsNotQueuedAgain()
    {
        // The headset's bands for the preset cannot be loaded when the edit goes out: nothing is
        // written, and the edit is not queued again (bands that never compare would otherwise be
        // asked for on every tick).
        Fixture f(optionsOf(DeviceType::kestrin_2_anc), withBands({7}));
        f.connectDevice();
        std::vector<KestrinEqBandParams> bands;
        QVERIFY(f.loadBands(7, bands));
        // Refuses once the load the ANC write compares against, so the comparison fails exactly
        // when the edit goes out.
        f.device->refuse(QStringLiteral("loadEqBands"), 1);
        QVERIFY(f.model->setEqBandGain(7, 4, -5));
        f.advance(0);
        QVERIFY(f.device->calls(QStringLiteral("write")).isEmpty());
        f.device->clearCalls();
        f.tick();
        f.settle();
        // No further load or write after the tick and the drain: the edit was not queued again.
        QVERIFY(f.device->calls(QStringLiteral("loadEqBands")).isEmpty());
        QVERIFY(f.device->calls(QStringLiteral("write")).isEmpty());
        QCOMPARE(f.device->headset().bands.at(7)[4].gain, 0);
    }

    // A band edit immediately followed by an index change writes the bands before the index,
    // within a single `advance(0)`.
    void eqIndexChangeFlushesPendingBandsFirst()
    {
        Fixture f(optionsOf(DeviceType::kestrin_2), withBands({7, 8}));
        f.connectDevice();
        std::vector<KestrinEqBandParams> bands;
        QVERIFY(f.loadBands(7, bands));
        f.device->clearCalls();
        QVERIFY(f.model->setEqBandGain(7, 2, 3));
        QVERIFY(f.model->setCurrentEqIndex(7));
        f.advance(0);
        QCOMPARE(f.device->calls(QStringLiteral("set")),
                 QStringList({QStringLiteral("setEqBands 7 0,0,3,0,0,0,0,0,0,0"), QStringLiteral("setEqIndex 7")}));
    }

    // Polling needs a full hardware headset: asking for it with no device starts nothing. Each
    // `normal` request on a connected headset runs two poll timers, a state poll and a battery
    // poll.
    void pollingRunsOnlyForFullHardware()
    {
        Fixture f;
        f.model->setPollingParam(Polling::normal);
        QCOMPARE(f.timers->activeCount(), 0); // no device yet
        f.connectDevice();
        QCOMPARE(f.timers->activeCount(), 0); // losing the old device reset the parameter
        f.model->setPollingParam(Polling::normal);
        QCOMPARE(f.timers->activeCount(), 2);
        f.model->setPollingParam(Polling::none);
        QCOMPARE(f.timers->activeCount(), 0);
        f.model->setPollingParam(Polling::normal);
        // Head tracking replaces normal polling: after the sensor switch runs on the worker, no
        // poll timer is left. The parameter still reads `head_tracking` although `hasHeadtracking`
        // is false.
        f.model->setPollingParam(Polling::head_tracking);
        f.advance(0); // the sensor switch
        QCOMPARE(f.timers->activeCount(), 0);
        QCOMPARE(f.model->getPollingParam(), Polling::head_tracking);
        QVERIFY(!f.model->hasHeadtracking());
    }

    void pollsPickUpChangesMadeOnTheHeadset()
    {
        Fixture f(optionsOf(DeviceType::kestrin_2_anc));
        f.connectDevice();
        f.model->setPollingParam(Polling::normal);
        f.tick();
        QSignalSpy sidetone(f.model.get(), &KestrinDeviceModel::sigSidetoneLevelChanged);
        QSignalSpy anc(f.model.get(), &KestrinDeviceModel::sigAncModeChanged);
        QSignalSpy mute(f.model.get(), &KestrinDeviceModel::sigMicMuteChanged);
        QSignalSpy battery(f.model.get(), &KestrinDeviceModel::sigBatteryLevelChanged);
        // Changes the headset directly, as if the user had pressed its controls.
        f.device->onHeadset([](TestKestrinDevice::State& s) {
            s.sidetoneLevel = 9;
            s.ancMode = AncMode::off;
            s.micMute = true;
            s.batteryLevel = 42;
        });
        // At 50 ms nothing is published, since the first poll runs at 100 ms.
        f.advance(50);
        f.tick();
        QCOMPARE(sidetone.count(), 0); // first poll after 100 ms
        f.advance(60);
        f.tick();
        QCOMPARE(f.model->getSidetoneLevel(), uint8_t(9));
        QCOMPARE(f.model->getAncMode(), AncMode::off);
        QVERIFY(f.model->getMicMute());
        QCOMPARE(sidetone.count(), 1);
        QCOMPARE(anc.count(), 1);
        QCOMPARE(mute.count(), 1);
        QCOMPARE(battery.count(), 1); // the battery poll starts with the state poll
        QCOMPARE(f.model->getBatteryLevel(), uint8_t(42));

        f.device->onHeadset([](TestKestrinDevice::State& s) { s.batteryLevel = 41; });
        // Counting from the poll request, the battery was read at about 110 ms. At 29110 ms it has
        // not been read again; by 30210 ms it has, so the battery poll is far slower than the
        // state poll.
        f.advance(29000);
        f.tick();
        QCOMPARE(f.model->getBatteryLevel(), uint8_t(42));
        f.advance(1100);
        f.tick();
        QCOMPARE(f.model->getBatteryLevel(), uint8_t(41));
    }

    // The battery level is shown without waiting for the mute, which takes one more paced
    // exchange (50 ms through the dongle); each is marked read only once it has been. A mute
    // that could not be read on arrival is taken from the first state poll.
    void batteryIsPublishedWithoutWaitingForTheMute()
    {
        TestKestrinDevice::State state;
        state.batteryLevel = 64;
        state.micMute = true;
        Fixture f(optionsOf(DeviceType::kestrin_2), state);
        // Only the first mute read is refused: the one made on arrival.
        f.device->refuse(QStringLiteral("readMicMute"), 1);
        QSignalSpy mute(f.model.get(), &KestrinDeviceModel::sigMicMuteChanged);
        f.connectDevice();
        QCOMPARE(f.model->getBatteryLevel(), uint8_t(64));
        QVERIFY(f.model->isStatusRead());
        QVERIFY(!f.model->isMicMuteRead());
        QVERIFY(!f.model->getMicMute());
        QCOMPARE(mute.count(), 0);

        f.model->setPollingParam(Polling::normal);
        // The first state poll at 100 ms reads the mute; after the tick it is marked read and
        // signalled once.
        f.advance(110);
        f.tick();
        QVERIFY(f.model->isMicMuteRead());
        QVERIFY(f.model->getMicMute());
        QCOMPARE(mute.count(), 1);
    }

    void muteReadOnArrivalIsPublishedWithItsFlag()
    {
        TestKestrinDevice::State state;
        state.micMute = true;
        Fixture f(optionsOf(DeviceType::kestrin_2), state);
        QSignalSpy mute(f.model.get(), &KestrinDeviceModel::sigMicMuteChanged);
        f.connectDevice();
        // A mute read on arrival is published with both the flag and a signal.
        QVERIFY(f.model->isMicMuteRead());
        QVERIFY(f.model->getMicMute());
        QCOMPARE(mute.count(), 1);
        // A new device starts unread.
        f.proxy.resetImpl();
        QVERIFY(f.proxy.setDevice(std::make_shared<TestKestrinDevice>(optionsOf(DeviceType::kestrin_2))));
        QVERIFY(!f.model->isMicMuteRead());
        QVERIFY(!f.model->isStatusRead());
    }

    // Walks the settings table: a state poll reads the microphone mute and then exactly the
    // polled settings the headset model has, in the table's order, each through its row's read.
    void statePollReadsThePolledRows_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::newRow("kestrin") << DeviceType::kestrin;
        QTest::newRow("kestrin_2") << DeviceType::kestrin_2;
        QTest::newRow("kestrin_2_anc") << DeviceType::kestrin_2_anc;
    }

    void statePollReadsThePolledRows()
    {
        QFETCH(DeviceType, type);
        // Reduces calls to their first word and drops battery reads, since the battery poll can
        // interleave with the state poll.
        const auto names = [](const QStringList& calls) {
            QStringList out;
            for (const QString& call : calls) {
                if (call != QStringLiteral("readBatteryLevel")) // the battery poll's
                    out << call.section(QLatin1Char(' '), 0, 0);
            }
            return out;
        };
        QStringList expected{QStringLiteral("readMicMute")};
        // The expected list is built from the table: each polled row the model has gets its `read`
        // run on a fresh probe, and whatever reads it makes are appended in table order.
        for (const Devices::KestrinSettingInfo& info : Devices::c_kestrinSettings) {
            if (!info.polled || !Devices::HasSetting(info.models, type))
                continue;
            QVERIFY2(info.read, info.name);
            TestKestrinDevice probe(optionsOf(type));
            uint16_t value = 0;
            info.read(probe, value);
            expected << names(probe.calls(QStringLiteral("read")));
        }

        Fixture f(optionsOf(type));
        f.connectDevice();
        f.device->clearCalls();
        f.model->setPollingParam(Polling::normal);
        // The first state poll runs at 100 ms; its read calls must match the expected list
        // exactly, in the same order.
        f.advance(100);
        QCOMPARE(names(f.device->calls(QStringLiteral("read"))), expected);
    }

    // Polls wait while our writes are pending, so a value changed on the headset cannot overwrite
    // a newer one of ours in the cache.
    void pollsWaitForTheQueue()
    {
        Fixture f;
        f.connectDevice();
        f.model->setPollingParam(Polling::normal);
        f.advance(100); // first polls done
        f.device->clearCalls();
        QVERIFY(f.model->setGameChatMix(3));
        QVERIFY(f.model->setVpLevel(3));
        // A headset-side change while our writes are pending is not published over them.
        f.device->onHeadset([](TestKestrinDevice::State& s) { s.sidetoneLevel = 4; });
        f.tick();
        QCOMPARE(f.model->getSidetoneLevel(), uint8_t(0));
        // In the 20 ms during which the two queued writes go out, no poll reads happen.
        f.advance(20);
        QVERIFY(f.device->calls(QStringLiteral("read")).isEmpty());
        f.advance(1000);
        f.tick();
        // Once the queue is empty, polling resumes and publishes the headset-side sidetone, while
        // our game/chat mix of 3 stays.
        QCOMPARE(f.model->getSidetoneLevel(), uint8_t(4));
        QCOMPARE(f.model->getGameChatMix(), uint8_t(3));
    }

    // A Software-category headset gets no poll timers, no publishing timer, no battery level and
    // no mute, even when polling is asked for.
    void simulatedHeadsetRunsWithoutPolling()
    {
        Fixture f(optionsOf(DeviceType::kestrin, Devices::DeviceCategory::Software));
        f.connectDevice();
        f.model->setPollingParam(Polling::normal);
        QCOMPARE(f.timers->activeCount(), 0);
        QVERIFY(!f.publishingTimerRuns());
        QVERIFY(!f.model->isHw());
        QCOMPARE(f.model->getBatteryLevel(), uint8_t(0));
        QVERIFY(!f.model->getMicMute());
    }

    // After a full headset that was polling, a firmware-only one must not keep or restart polling.
    // It shows fixed values and is never read.
    void firmwareOnlyHeadsetShowsFixedValuesAndStartsNoTimers()
    {
        auto fwOnly = optionsOf(DeviceType::kestrin_2);
        fwOnly.fwOnly = true;
        Fixture f;
        f.connectDevice();
        f.model->setPollingParam(Polling::normal);
        QCOMPARE(f.timers->activeCount(), 2);

        // The next device is firmware-only: the full headset's polls must not carry over to it.
        auto other = std::make_shared<TestKestrinDevice>(fwOnly);
        QVERIFY(f.proxy.setDevice(other));
        f.model->setPollingParam(Polling::normal);
        QCOMPARE(f.timers->activeCount(), 0);
        QVERIFY(!f.publishingTimerRuns());
        QVERIFY(f.model->isFwOnly());
        QVERIFY(!f.model->isFullHw());
        // Fixed values the model shows for a firmware-only headset: balance 128, amp gain 136,
        // power-off 300, voice prompts 7.
        QCOMPARE(f.model->getEarcupBalance(), uint8_t(128));
        QCOMPARE(f.model->getAmpGain(), uint8_t(136));
        QCOMPARE(f.model->getAutoPowerOff(), uint16_t(300));
        QCOMPARE(f.model->getVpLevel(), uint8_t(7));
        QCOMPARE(f.model->getFwVersion(), QStringLiteral("1.2.3"));
        QVERIFY(f.model->getDongleFwVersion().isEmpty());
        QCOMPARE(other->calls(QStringLiteral("read")), QStringList());
    }

    // After a firmware-only headset, a full one polls again when asked, and publishing runs.
    void firmwareOnlyFirstThenFullHeadsetPolls()
    {
        auto fwOnly = optionsOf(DeviceType::kestrin_2);
        fwOnly.fwOnly = true;
        Fixture f(fwOnly);
        f.connectDevice();
        QVERIFY(f.proxy.setDevice(std::make_shared<TestKestrinDevice>()));
        f.advance(0);
        f.model->setPollingParam(Polling::normal);
        QCOMPARE(f.timers->activeCount(), 2);
        QVERIFY(f.publishingTimerRuns());
    }

    // The screens ask for polling again as soon as a device is lost (the head-tracking mediator
    // does), so the parameter is already `normal` when the next device becomes ready: whether that
    // device is polled must follow the new device, not the one before it.
    void pollingAskedBetweenDevicesFollowsTheNewDevice_data()
    {
        QTest::addColumn<bool>("firstFwOnly");
        QTest::addColumn<bool>("nextFwOnly");
        QTest::addColumn<int>("polls");
        QTest::newRow("firmware-only, then full headset") << true << false << 2;
        QTest::newRow("full headset, then firmware-only") << false << true << 0;
        QTest::newRow("full headset, then full headset") << false << false << 2;
    }

    // The `deviceLost` slot asks for polling before the next device is ready. The timer count
    // after the switch must match the new device: two timers, or zero when it is firmware-only.
    void pollingAskedBetweenDevicesFollowsTheNewDevice()
    {
        QFETCH(bool, firstFwOnly);
        QFETCH(bool, nextFwOnly);
        QFETCH(int, polls);
        auto first = optionsOf(DeviceType::kestrin_2);
        first.fwOnly = firstFwOnly;
        auto next = optionsOf(DeviceType::kestrin_2);
        next.fwOnly = nextFwOnly;
        Fixture f(first);
        f.connectDevice();
        f.model->setPollingParam(Polling::normal);
        QCOMPARE(f.timers->activeCount(), firstFwOnly ? 0 : 2);
        connect(f.model.get(), &KestrinDeviceModel::deviceLost, f.model.get(),
                [&f] { f.model->setPollingParam(Polling::normal); });

        QVERIFY(f.proxy.setDevice(std::make_shared<TestKestrinDevice>(next)));
        f.advance(0);
        QCOMPARE(f.model->getPollingParam(), Polling::normal);
        QCOMPARE(f.timers->activeCount(), polls);
        QCOMPARE(f.publishingTimerRuns(), !nextFwOnly);
    }

    // Head tracking asked for before the next headset is ready is tried on that headset, judged by
    // its own power state rather than by the previous one's.
    void headTrackingAskedBetweenDevicesTriesTheNewHeadset()
    {
        // The first headset is powered off. Head tracking requested on its loss must be tried on
        // the powered-on next headset, which receives the sensor call with the arguments shown.
        TestKestrinDevice::State off;
        off.poweredOn = false;
        Fixture f(optionsOf(DeviceType::kestrin_2), off);
        f.connectDevice();
        connect(f.model.get(), &KestrinDeviceModel::deviceLost, f.model.get(),
                [&f] { f.model->setPollingParam(Polling::head_tracking); });

        auto next = std::make_shared<TestKestrinDevice>(optionsOf(DeviceType::kestrin_2));
        QVERIFY(f.proxy.setDevice(next));
        f.advance(0);
        QCOMPARE(next->calls(QStringLiteral("setGyroSensorEnabled")),
                 QStringList{QStringLiteral("setGyroSensorEnabled false 60")});
    }

    // Losing the device emits `deviceLost` once, stops every timer, resets polling to `none` and
    // drops the queued amp gain without sending it.
    void losingTheDeviceStopsEverything()
    {
        Fixture f;
        f.connectDevice();
        f.model->setPollingParam(Polling::normal);
        QVERIFY(f.model->setAmpGain(7));
        QSignalSpy lost(f.model.get(), &KestrinDeviceModel::deviceLost);
        QVERIFY(f.proxy.resetImpl());
        QCOMPARE(lost.count(), 1);
        QCOMPARE(f.timers->activeCount(), 0);
        QCOMPARE(f.model->getPollingParam(), Polling::none);
        QVERIFY(!f.publishingTimerRuns());
        f.advance(1000);
        QVERIFY(f.device->calls(QStringLiteral("set")).isEmpty()); // dropped unsent
        QCOMPARE(f.model->getAmpGain(), uint8_t(7));               // the cache stays until the next device
        // The fixture still holds its `shared_ptr`, so the device outlives being dropped by the
        // proxy.
        QVERIFY(f.device.use_count() >= 1);
    }

    // A model made while the proxy already holds a headset writes to it like one announced later.
    void modelMadeOnACurrentHeadsetWritesToIt()
    {
        // The device is current before the model exists; queued writes must still reach it without
        // any later `setDevice`.
        Devices::DeviceProxy proxy;
        auto device = std::make_shared<TestKestrinDevice>(optionsOf(DeviceType::kestrin_2));
        QVERIFY(proxy.setDevice(device));
        auto manual = std::make_unique<ManualWorkerTimers>();
        ManualWorkerTimers* timers = manual.get();
        KestrinDeviceModel model(&proxy, std::move(manual));

        QVERIFY(model.setSidetoneLevel(5));
        QVERIFY(model.setGameChatMix(3));
        timers->advance(200);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(device->headset().sidetoneLevel, uint8_t(5));
        QCOMPARE(device->headset().gameChatMix, uint8_t(3));
    }

    // A device without the headset interface is not announced: no `deviceReady`, type `none`, and
    // setters refuse.
    void deviceWithoutHeadsetInterfaceIsNotAnnounced()
    {
        class SerialDevice final : public Devices::IDeviceImpl {
        public:
            Devices::DeviceCategory getCategory() const override { return Devices::DeviceCategory::Hardware; }
            DeviceType getDeviceType() const override { return DeviceType::solvarine; }
        };
        Fixture f;
        QSignalSpy ready(f.model.get(), &KestrinDeviceModel::deviceReady);
        QVERIFY(f.proxy.setDevice(std::make_shared<SerialDevice>()));
        QCOMPARE(ready.count(), 0);
        QCOMPARE(f.model->getDeviceType(), DeviceType::none);
        QVERIFY(!f.model->setEarcupBalance(125));
    }

    // Switching headsets emits `deviceLost` and then `deviceReady`, both counted right after
    // `setDevice` returns. The model then shows the second headset's values and writes only to it.
    void switchingHeadsetsReloads()
    {
        Fixture f;
        f.connectDevice();
        TestKestrinDevice::State state;
        state.vpLevel = 2;
        auto second = std::make_shared<TestKestrinDevice>(optionsOf(DeviceType::kestrin), state);
        QSignalSpy lost(f.model.get(), &KestrinDeviceModel::deviceLost);
        QSignalSpy ready(f.model.get(), &KestrinDeviceModel::deviceReady);
        QVERIFY(f.proxy.setDevice(second));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(ready.count(), 1);
        QCOMPARE(f.model->getVpLevel(), uint8_t(2));
        QCOMPARE(f.model->getDeviceType(), DeviceType::kestrin);
        QVERIFY(f.model->setAmpGain(1));
        f.settle();
        QCOMPARE(second->headset().ampGain, uint8_t(1));
        QVERIFY(f.device->calls(QStringLiteral("setAmpGain")).isEmpty());
    }

    // --- On the real worker thread and the real 100 ms tick ---------------------------------

    void simulatedHeadsetEndToEnd()
    {
        // Real worker and real tick: the fake's voice prompt level of 20 is already repaired to 15
        // when `deviceReady` fires.
        Devices::DeviceProxy proxy;
        KestrinDeviceModel model(&proxy);
        auto fake = std::make_shared<Devices::FakeKestrinDeviceImpl>();
        fake->setVpLevel(20);
        QSignalSpy ready(&model, &KestrinDeviceModel::deviceReady);
        QVERIFY(proxy.setDevice(fake));
        QCOMPARE(ready.count(), 1);
        QCOMPARE(model.getVpLevel(), uint8_t(15));

        QSignalSpy sidetone(&model, &KestrinDeviceModel::sigSidetoneLevelChanged);
        QVERIFY(model.setSidetoneLevel(5));
        QVERIFY(model.setGameChatMix(17));
        QVERIFY(model.setAutoPowerOff(1800));
        QCOMPARE(sidetone.count(), 1);
        uint8_t value = 0;
        uint16_t seconds = 0;
        // Up to 10 s for the queue to deliver all three writes; the other two values are then
        // checked directly.
        QTRY_VERIFY_WITH_TIMEOUT(fake->loadAutoPowerOff(seconds) && seconds == 1800, 10000);
        QVERIFY(fake->loadSidetoneLevel(value) && value == 5);
        QVERIFY(fake->loadGameChatMix(value) && value == 17);
        QVERIFY(fake->loadVpLevel(value) && value == 15);
        QVERIFY(!model.setMicLevel(3)); // the simulated headset is the first model
        QVERIFY(proxy.resetImpl());
    }

    // With the real tick, a refused write is put back within 5 s: a second signal fires and the
    // level returns to 0.
    void refusedWriteComesBackWithinATick()
    {
        Devices::DeviceProxy proxy;
        KestrinDeviceModel model(&proxy);
        auto device = std::make_shared<TestKestrinDevice>();
        QVERIFY(proxy.setDevice(device));
        device->refuse(QStringLiteral("setSidetoneLevel"));
        QSignalSpy sidetone(&model, &KestrinDeviceModel::sigSidetoneLevelChanged);
        QVERIFY(model.setSidetoneLevel(5));
        QCOMPARE(sidetone.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(sidetone.count(), 2, 5000);
        QCOMPARE(model.getSidetoneLevel(), uint8_t(0));
    }
};

// A `QCoreApplication`-based main; these tests need no GUI.
QTEST_GUILESS_MAIN(TestKestrinDeviceModel)
#include "tst_kestrin_device_model.moc"
