/*
 * Tests the Kestrin settings write queue (`Buffer`), plus the compile-time check that a list
 * beside the settings table names each setting exactly once. Each test builds a `Buffer` on
 * `ManualWorkerTimers` and binds it to a `TestKestrinDevice`, so nothing reaches the device until
 * `timers.advance` runs the ticks that are due. The test then reads the device's call log and
 * headset state. The queue keeps one entry per key that holds only the newest value, sends one key
 * per 10 ms tick starting at once, and stops its timer when empty. An eq index change writes
 * pending bands synchronously before the index, and refusals come back through `readFailedKeys`.
 */
#include "device_models/KestrinDeviceModelBuffer.h"
#include "support/devices/ManualWorkerTimers.h"
#include "support/devices/TestKestrinDevice.h"

#include <QTest>

#include <functional>

using DeviceModels::KestrinDeviceModel;
using TestSupport::ManualWorkerTimers;
using TestSupport::TestKestrinDevice;
using Buffer = KestrinDeviceModel::Buffer;
using Setting = Devices::KestrinSetting;
using StoreOperation = std::function<void(Buffer&)>;
// Registering the `std::function` type lets a `QTest` data column carry a store lambda, which
// `QFETCH` at 371 then takes out by this type.
Q_DECLARE_METATYPE(StoreOperation)

// The check that keeps a list beside the settings table whole fails a list that misses a setting,
// names one twice, or names a number that is no setting (the band lists' kind, the end marker).
namespace {
// The complete list, eleven entries from `gameChatMix` to `eqIndex`, which the first
// `static_assert` below must accept.
constexpr Setting c_everySetting[] = {Setting::gameChatMix,  Setting::noiseReduction, Setting::ancMode,
                                      Setting::vpLevel,      Setting::earcupBalance,  Setting::ampGain,
                                      Setting::micLevel,     Setting::sidetoneLevel,  Setting::sidetone,
                                      Setting::autoPowerOff, Setting::eqIndex};
// Same as the full list but without `ancMode`, so one setting is missing.
constexpr Setting c_oneMissing[] = {
    Setting::gameChatMix, Setting::noiseReduction, Setting::vpLevel,  Setting::earcupBalance, Setting::ampGain,
    Setting::micLevel,    Setting::sidetoneLevel,  Setting::sidetone, Setting::autoPowerOff,  Setting::eqIndex};
// `sidetone` appears twice, so the length is right but one setting is named twice.
constexpr Setting c_oneTwice[] = {Setting::gameChatMix,  Setting::noiseReduction, Setting::ancMode,
                                  Setting::vpLevel,      Setting::earcupBalance,  Setting::ampGain,
                                  Setting::micLevel,     Setting::sidetoneLevel,  Setting::sidetone,
                                  Setting::autoPowerOff, Setting::eqIndex,        Setting::sidetone};
// The last entry is a number cast to `Setting` that has no row of its own, so a bare enum range
// check would not be enough to reject it.
constexpr Setting c_bandsKind[] = {Setting::gameChatMix,  Setting::noiseReduction, Setting::ancMode,
                                   Setting::vpLevel,      Setting::earcupBalance,  Setting::ampGain,
                                   Setting::micLevel,     Setting::sidetoneLevel,  Setting::sidetone,
                                   Setting::autoPowerOff, Setting::eqIndex,        Setting(Devices::c_eqBandsKind)};
// `Setting::end` is the marker past the last real setting and must never count as one.
constexpr Setting c_pastTheEnd[] = {Setting::gameChatMix,  Setting::noiseReduction, Setting::ancMode,
                                    Setting::vpLevel,      Setting::earcupBalance,  Setting::ampGain,
                                    Setting::micLevel,     Setting::sidetoneLevel,  Setting::sidetone,
                                    Setting::autoPowerOff, Setting::eqIndex,        Setting::end};
// These run at compile time, so if `NamesEverySettingOnce` is broken the test build fails before
// any slot runs.
static_assert(Devices::NamesEverySettingOnce(c_everySetting));
static_assert(!Devices::NamesEverySettingOnce(c_oneMissing));
static_assert(!Devices::NamesEverySettingOnce(c_oneTwice));
static_assert(!Devices::NamesEverySettingOnce(c_bandsKind));
static_assert(!Devices::NamesEverySettingOnce(c_pastTheEnd));
// A list of only some settings, as the implementation's read list is.
static_assert(Devices::NamesEverySettingOnce(c_oneMissing, [](const Devices::KestrinSettingInfo& info) {
    // The predicate narrows which rows the list has to cover: `ancMode` is dropped here, so the
    // list missing exactly that setting passes.
    return info.setting != Setting::ancMode;
}));
} // namespace

// Every slot builds its own `Fixture`, so no queue, timer or failed-key state carries from one
// test to the next.
class TestKestrinBuffer : public QObject {
    Q_OBJECT

    struct Fixture {
        // Type defaults to the plain second model; tests needing every setting or biquad band
        // writes pass `kestrin_2_anc` instead.
        explicit Fixture(DeviceType type = DeviceType::kestrin_2, const TestKestrinDevice::State& state = {})
            : device(
                  [type] {
                      // The device constructor takes `Options`, so an immediately invoked lambda
                      // builds them in the initializer list.
                      TestKestrinDevice::Options options;
                      options.type = type;
                      return options;
                  }(),
                  state)
            , buffer(timers)
        {
            // Without this binding the buffer writes nothing and records no failures, as
            // `noDeviceWritesNothing` shows.
            buffer.setDevMain(&device, type);
        }
        // Declaration order is the construction order, so `timers` exists before `buffer(timers)`
        // receives it, and `buffer` is destroyed first.
        ManualWorkerTimers timers;
        TestKestrinDevice device;
        Buffer buffer;
    };

    // Only the listed presets get a bands entry, ten zero-gain bands each; any other preset has no
    // bands for the device to load.
    static TestKestrinDevice::State withBands(std::initializer_list<uint8_t> presets)
    {
        TestKestrinDevice::State state;
        for (uint8_t preset : presets)
            state.bands[preset] = TestKestrinDevice::Bands({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        return state;
    }

private slots:
    // Three stores land before any tick, so the single pending `sidetoneLevel` entry ends up
    // holding 5, and 100 ms of ticks send exactly one call.
    void repeatedChangesOfOneSettingCoalesce()
    {
        Fixture f;
        f.buffer.setSidetoneLevel(3);
        f.buffer.setSidetoneLevel(4);
        f.buffer.setSidetoneLevel(5);
        f.timers.advance(100);
        QCOMPARE(f.device.calls(QStringLiteral("set")), QStringList{QStringLiteral("setSidetoneLevel 5")});
        QCOMPARE(f.device.headset().sidetoneLevel, uint8_t(5));
    }

    // Four distinct keys go out in first-store order, one per tick: at 0, 10, 20 and 30 ms.
    void keysGoOutInOrderOnePerTick()
    {
        Fixture f;
        f.buffer.setVpLevel(4);
        f.buffer.setAmpGain(100);
        // Re-storing a key that is already pending does not move it to the back of the queue.
        f.buffer.setVpLevel(5); // already pending: keeps its place, sends the newest value
        f.buffer.setSidetoneEnabled(true);
        f.buffer.setAutoPowerOff(600);
        QVERIFY(!f.buffer.isFree());

        f.timers.advance(0); // the first tick runs at once
        QCOMPARE(f.device.calls(), QStringList{QStringLiteral("setVpLevel 5")});
        f.timers.advance(10);
        f.timers.advance(10);
        f.timers.advance(10);
        QCOMPARE(f.device.calls(),
                 QStringList({QStringLiteral("setVpLevel 5"), QStringLiteral("setAmpGain 100"),
                              QStringLiteral("setSidetone true"), QStringLiteral("setAutoPowerOff 600")}));
        // After the fourth send the queue is empty, but the buffer only reports free once a tick
        // has looked and found nothing.
        QVERIFY(!f.buffer.isFree());
        f.timers.advance(10); // finds nothing and stops
        QVERIFY(f.buffer.isFree());
        // The empty tick also stops the timer, so an idle buffer leaves no timer running.
        QCOMPARE(f.timers.activeCount(), 0);
    }

    // Walks every declared setting, not only those with a row: each has its row; each setting the
    // model hands to the queue reaches the headset through its row's set operation (the headset
    // then holds the value), a refusal is recorded once under the setting's key, and a setting
    // the queue does not send stays unsent.
    void everySettingIsSentAsItsRowSays_data()
    {
        // One row per number below `Setting::end`, skipping the bands kind, which is keyed per
        // preset and is not a plain setting.
        QTest::addColumn<int>("setting");
        for (int number = 0; number < int(Setting::end); ++number) {
            if (number == Buffer::EqBandsKind)
                continue;
            const Devices::KestrinSettingInfo* info = Devices::FindSetting(size_t(number));
            // A number with no table row still gets a row, named "setting N", so the missing row
            // fails visibly at 306 instead of being skipped.
            QTest::addRow("%s", info ? info->name : qPrintable(QStringLiteral("setting %1").arg(number))) << number;
        }
    }

    void everySettingIsSentAsItsRowSays()
    {
        QFETCH(int, setting);
        const Devices::KestrinSettingInfo* row = Devices::FindSetting(size_t(setting));
        QVERIFY2(row, "a declared setting without its row");
        // The table must be indexed by setting number, e.g. `FindSetting(3)` must return the row
        // whose `setting` is 3.
        QCOMPARE(int(row->setting), setting);
        const Devices::KestrinSettingInfo& info = *row;
        // The ANC headset has every setting; the value is one the headset does not hold yet.
        Fixture f(DeviceType::kestrin_2_anc);
        uint16_t before = 0;
        QVERIFY(info.load(f.device, before));
        // Picks a value different from the headset's current one, so the write is observable.
        // Example: `min` 0 and `before` 0 gives 1; `before` 5 gives 0.
        const uint16_t value = uint16_t(before == info.min ? info.min + 1 : info.min);
        f.device.clearCalls();
        f.buffer.store(info.setting, value);
        // The first tick sends the key; the tick 10 ms later finds the queue empty and stops it,
        // which is why `isFree` holds next.
        f.timers.advance(0);
        f.timers.advance(10);
        QVERIFY(f.buffer.isFree());
        const QStringList sent = f.device.calls(QStringLiteral("set"));
        // Rows with `queued` false are not sent through this queue: the store leaves no call and
        // no failed key.
        if (!info.queued) {
            QVERIFY(sent.isEmpty());
            QVERIFY(f.buffer.readFailedKeys().empty());
            return;
        }
        QCOMPARE(sent.size(), 1);
        uint16_t held = 0;
        QVERIFY(info.load(f.device, held));
        // Reading back through the row's own `load` proves the set operation changed the matching
        // headset field.
        QCOMPARE(held, value);

        f.device.clearCalls();
        // The operation name is the call's first word, e.g. `setVpLevel` from "setVpLevel 1", so
        // only that setter is refused.
        f.device.refuse(sent.front().section(QLatin1Char(' '), 0, 0));
        f.buffer.store(info.setting, before);
        f.timers.advance(100);
        QCOMPARE(f.device.calls(QStringLiteral("set")).size(), 1);
        // A refusal is recorded under the setting's key, and `readFailedKeys` clears what it
        // returns: the second read at 336 is empty.
        QCOMPARE(f.buffer.readFailedKeys(), std::vector<Buffer::Key>{Buffer::MakeKey(info.setting)});
        QVERIFY(f.buffer.readFailedKeys().empty());
    }

    // The named store operations are the table's, setting by setting.
    void namedStoreOperationsReachTheirSetters_data()
    {
        QTest::addColumn<StoreOperation>("store");
        QTest::addColumn<QString>("call");
        // Adds one data row: a label, the store lambda, and the exact call text the device should
        // log.
        const auto row = [](const char* name, StoreOperation store, const char* call) {
            QTest::newRow(name) << store << QString::fromLatin1(call);
        };
        row(
            "game/chat mix", [](Buffer& b) { b.setGameChatMix(7); }, "setGameChatMix 7");
        row(
            "noise reduction", [](Buffer& b) { b.setNoiseReduction(2); }, "setNoiseReduction 2");
        // The call log prints the mode as its number, so `AncMode::off` appears as 2.
        row(
            "anc mode", [](Buffer& b) { b.setAncMode(DeviceData::AncMode::off); }, "setAncMode 2");
        row(
            "voice prompts", [](Buffer& b) { b.setVpLevel(7); }, "setVpLevel 7");
        row(
            "earcup balance", [](Buffer& b) { b.setEarcupBalance(125); }, "setEarcupBalance 125");
        row(
            "amp gain", [](Buffer& b) { b.setAmpGain(7); }, "setAmpGain 7");
        row(
            "mic level", [](Buffer& b) { b.setMicLevel(7); }, "setMicLevel 7");
        row(
            "sidetone level", [](Buffer& b) { b.setSidetoneLevel(7); }, "setSidetoneLevel 7");
        row(
            "sidetone", [](Buffer& b) { b.setSidetoneEnabled(true); }, "setSidetone true");
        row(
            "auto power-off", [](Buffer& b) { b.setAutoPowerOff(7); }, "setAutoPowerOff 7");
    }

    void namedStoreOperationsReachTheirSetters()
    {
        QFETCH(StoreOperation, store);
        QFETCH(QString, call);
        // The ANC headset is used because it accepts every setting, including `ancMode` and
        // `micLevel`.
        Fixture f(DeviceType::kestrin_2_anc);
        store(f.buffer);
        // Only the first tick runs, and it sends the single pending key.
        f.timers.advance(0);
        QCOMPARE(f.device.calls(QStringLiteral("set")), QStringList{call});
    }

    // The queue reuses its one timer: after it stops on an empty tick, a new store reactivates
    // timer id 0 rather than creating a second timer.
    void stoppedTimerRestartsWithItsId()
    {
        Fixture f;
        f.buffer.setGameChatMix(1);
        f.timers.advance(0);
        QCOMPARE(f.timers.activeCount(), 1);
        QCOMPARE(f.timers.intervalOf(0), uint32_t(10));
        f.timers.advance(10);
        QCOMPARE(f.timers.activeCount(), 0);
        QVERIFY(f.buffer.isFree());

        f.buffer.setGameChatMix(2);
        QVERIFY(f.timers.isActive(0));
        f.timers.advance(0);
        QCOMPARE(f.device.headset().gameChatMix, uint8_t(2));
    }

    // While paused, ticks keep coming but skip sending, and the key stays pending. Once unpaused,
    // the next tick (10 ms later) sends it.
    void pausedTicksSkip()
    {
        Fixture f;
        f.buffer.setPaused(true);
        f.buffer.setAmpGain(9);
        f.timers.advance(100);
        QVERIFY(f.device.calls().isEmpty());
        QVERIFY(!f.buffer.isFree());
        f.buffer.setPaused(false);
        f.timers.advance(10);
        QCOMPARE(f.device.calls(), QStringList{QStringLiteral("setAmpGain 9")});
    }

    // Switching devices drops both pending writes and failed keys and stops the timer, so neither
    // the old nor the new headset receives anything.
    void newDeviceDropsPendingKeysUnsent()
    {
        Fixture f;
        f.buffer.setAmpGain(9);
        f.buffer.setVpLevel(3);
        f.buffer.addFailedKey(Buffer::MakeKey(Setting::micLevel));
        TestKestrinDevice other;
        f.buffer.setDevMain(&other, DeviceType::kestrin_2);
        QVERIFY(f.buffer.isFree());
        QCOMPARE(f.timers.activeCount(), 0);
        f.timers.advance(100);
        QVERIFY(f.device.calls().isEmpty());
        QVERIFY(other.calls().isEmpty());
        QVERIFY(f.buffer.readFailedKeys().empty());
    }

    // With no device bound, a store does not even stay pending: the buffer is free and no failure
    // is recorded.
    void noDeviceWritesNothing()
    {
        ManualWorkerTimers timers;
        Buffer buffer(timers);
        buffer.setAmpGain(9);
        timers.advance(100);
        QVERIFY(buffer.isFree());
        QVERIFY(buffer.readFailedKeys().empty());
    }

    // Bands are keyed per preset, so storing preset 8 does not overwrite the pending bands of
    // preset 7.
    void eachPresetKeepsItsOwnPendingBands()
    {
        Fixture f(DeviceType::kestrin_2, withBands({7, 8}));
        const auto bands7 = TestKestrinDevice::Bands({1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        const auto bands8 = TestKestrinDevice::Bands({-2, -2, -2, -2, -2, -2, -2, -2, -2, -2});
        f.buffer.setEqBands(7, bands7);
        f.buffer.setEqBands(8, bands8);
        f.timers.advance(100);
        QCOMPARE(f.device.headset().bands.at(7), bands7);
        QCOMPARE(f.device.headset().bands.at(8), bands8);
    }

    // `setCurrentEqIndex` writes synchronously: the calls are already logged without any
    // `advance`. Both presets' pending bands go out first, then the index.
    void eqIndexChangeWritesPendingBandsFirst()
    {
        Fixture f(DeviceType::kestrin_2, withBands({7, 8}));
        const auto bands7 = TestKestrinDevice::Bands({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        const auto bands8 = TestKestrinDevice::Bands({3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
        f.buffer.setEqBands(7, bands7);
        f.buffer.setAmpGain(50);
        f.buffer.setEqBands(8, bands8);
        f.buffer.setCurrentEqIndex(8);
        QCOMPARE(f.device.calls(),
                 QStringList({QStringLiteral("setEqBands 7 1,2,3,4,5,6,7,8,9,10"),
                              QStringLiteral("setEqBands 8 3,3,3,3,3,3,3,3,3,3"), QStringLiteral("setEqIndex 8")}));
        // Bands flushed this way leave no failure and leave the queue unpaused.
        QVERIFY(f.buffer.readFailedKeys().empty());
        QVERIFY(!f.buffer.isPaused());
        // The other settings still go out through the queue.
        f.timers.advance(100);
        QCOMPARE(f.device.calls().last(), QStringLiteral("setAmpGain 50"));
        // Still two bands calls after the tick, so keys flushed ahead of the index are not sent
        // again by the queue.
        QCOMPARE(f.device.calls(QStringLiteral("setEqBands")).size(), 2);
    }

    // With the bands always refused, they are tried exactly `EqBandsAttempts` times and the index
    // is never sent. The headset keeps index 1.
    void bandsThatKeepFailingHoldTheIndexBack()
    {
        Fixture f(DeviceType::kestrin_2, withBands({7}));
        f.device.refuse(QStringLiteral("setEqBands"));
        f.buffer.setEqBands(7, TestKestrinDevice::Bands({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
        f.buffer.setCurrentEqIndex(8);
        QCOMPARE(f.device.calls(QStringLiteral("setEqBands")).size(), Buffer::EqBandsAttempts);
        QVERIFY(f.device.calls(QStringLiteral("setEqIndex")).isEmpty());
        QCOMPARE(f.device.headset().eqIndex, uint8_t(1));
        // Failed keys: 10 for the index, then the preset's bands key `7 << 8 | 11`, which is 1803.
        QCOMPARE(f.buffer.readFailedKeys(), std::vector<Buffer::Key>({10, Buffer::Key(7 << 8 | 11)}));
    }

    // `refuse(..., 3)` rejects the first three writes, so the fourth succeeds; the index then goes
    // through with no failure recorded.
    void bandsSucceedingOnARetryLetTheIndexThrough()
    {
        Fixture f(DeviceType::kestrin_2, withBands({7}));
        f.device.refuse(QStringLiteral("setEqBands"), 3);
        f.buffer.setEqBands(7, TestKestrinDevice::Bands({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
        f.buffer.setCurrentEqIndex(7);
        QCOMPARE(f.device.calls(QStringLiteral("setEqBands")).size(), 4);
        QCOMPARE(f.device.headset().eqIndex, uint8_t(7));
        QVERIFY(f.buffer.readFailedKeys().empty());
    }

    // A refused index on its own records just key 10.
    void refusedIndexIsAFailedKey()
    {
        Fixture f;
        f.device.refuse(QStringLiteral("setEqIndex"));
        f.buffer.setCurrentEqIndex(3);
        QCOMPARE(f.buffer.readFailedKeys(), std::vector<Buffer::Key>{10});
    }

    // On the ANC headset, pending bands are compared with the ones loaded from the headset, and
    // only differing bands are written. Here only band 4 differs, so one biquad write is made for
    // preset 7, band 4.
    void ancHeadsetGetsOnlyTheChangedBands()
    {
        Fixture f(DeviceType::kestrin_2_anc, withBands({7}));
        auto bands = TestKestrinDevice::Bands({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        bands[4].setGain(-5);
        f.buffer.setEqBands(7, bands);
        f.timers.advance(0);
        QCOMPARE(f.device.calls(QStringLiteral("write")),
                 QStringList{QStringLiteral("writeUserEqBiquad 7 4 6 500 -5")});
        QCOMPARE(f.device.headset().bands.at(7), bands);
        QVERIFY(f.buffer.readFailedKeys().empty());
    }

    void ancBandsThatCannotBeComparedAreLeftAlone_data()
    {
        QTest::addColumn<bool>("loadFails");
        QTest::newRow("bands cannot be loaded") << true;
        QTest::newRow("band count differs") << false;
    }

    // Two ways comparing can fail: no bands load at all, or the loaded preset has nine bands
    // against ten pending.
    void ancBandsThatCannotBeComparedAreLeftAlone()
    {
        QFETCH(bool, loadFails);
        auto state = withBands({7});
        // Clearing the map leaves nothing for preset 7 to load; the else branch drops the last
        // band instead.
        if (loadFails)
            state.bands.clear();
        else
            state.bands[7].pop_back();
        Fixture f(DeviceType::kestrin_2_anc, state);
        f.buffer.setEqBands(7, TestKestrinDevice::Bands({2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
        f.timers.advance(0);
        QVERIFY(f.device.calls(QStringLiteral("write")).isEmpty());
        // Not recorded either: the model would queue it again, and it would fail again, for ever.
        QVERIFY(f.buffer.readFailedKeys().empty());
        // The key was taken off the queue without a write, so the next tick finds it empty.
        f.timers.advance(10);
        QVERIFY(f.buffer.isFree());

        // Before an index change the same bands give up at once.
        f.buffer.setEqBands(7, TestKestrinDevice::Bands({2, 2, 2, 2, 2, 2, 2, 2, 2, 2}));
        f.device.clearCalls();
        f.buffer.setCurrentEqIndex(7);
        // When the same uncomparable bands are flushed ahead of an index change, the flush loads
        // once and gives up without retrying. It records the index key and the bands key, 10 and
        // 1803.
        QCOMPARE(f.device.calls(QStringLiteral("loadEqBands")).size(), 1);
        QVERIFY(f.device.calls(QStringLiteral("setEqIndex")).isEmpty());
        QCOMPARE(f.buffer.readFailedKeys(), std::vector<Buffer::Key>({10, Buffer::Key(7 << 8 | 11)}));
    }

    // Bands 0 and 2 differ from the headset's zeros, so two biquad writes are made. The first is
    // refused (refusal count 1), yet the second is still tried.
    void ancBiquadRefusalIsAFailedKey()
    {
        Fixture f(DeviceType::kestrin_2_anc, withBands({9}));
        f.device.refuse(QStringLiteral("writeUserEqBiquad"), 1);
        f.buffer.setEqBands(9, TestKestrinDevice::Bands({1, 0, 1, 0, 0, 0, 0, 0, 0, 0}));
        f.timers.advance(0);
        // Every changed band is tried; one refusal fails the key.
        QCOMPARE(f.device.calls(QStringLiteral("write")).size(), 2);
        // The failure is recorded once, under preset 9's bands key: `9 << 8 | 11` is 2315.
        QCOMPARE(f.buffer.readFailedKeys(), std::vector<Buffer::Key>{Buffer::Key(9 << 8 | 11)});
    }

    // A key counts as pending from the store until the tick that sends it.
    void pendingKeysAreVisible()
    {
        Fixture f;
        f.buffer.setMicLevel(3);
        QVERIFY(f.buffer.isPending(Buffer::MakeKey(Setting::micLevel)));
        QVERIFY(!f.buffer.isPending(Buffer::MakeKey(Setting::ampGain)));
        f.timers.advance(0);
        QVERIFY(!f.buffer.isPending(Buffer::MakeKey(Setting::micLevel)));
    }

    void keyBeingWrittenCountsAsPending()
    {
        Fixture f;
        const Buffer::Key key = Buffer::MakeKey(Setting::ampGain);
        bool pendingDuringWrite = false;
        // The hook runs inside the device call, so it sees the buffer state at the moment of the
        // write.
        f.device.setCallHook([&](const QString&) { pendingDuringWrite = f.buffer.isPending(key); });
        f.device.refuse(QStringLiteral("setAmpGain"));
        f.buffer.setAmpGain(3);
        f.timers.advance(0);
        // The model must not put the old value back while a newer one is still on its way.
        QVERIFY(pendingDuringWrite);
        QVERIFY(!f.buffer.isPending(key));
        QCOMPARE(f.buffer.readFailedKeys(), std::vector<Buffer::Key>{key});
    }

    // Runs on a real worker thread: 21 rounds store two keys each while ticks may already be
    // draining. Coalescing means only the last value, 20, has to arrive.
    void drainsOnTheWorkerThread()
    {
        auto timers = DeviceModels::CreateThreadWorkerTimers();
        TestKestrinDevice device;
        Buffer buffer(*timers);
        buffer.setDevMain(&device, DeviceType::kestrin_2);
        for (uint8_t level = 0; level <= 20; ++level) {
            buffer.setGameChatMix(level);
            buffer.setSidetoneLevel(level);
        }
        // Polls for up to 10 s, since real ticks are 10 ms apart and the thread runs
        // independently.
        QTRY_VERIFY_WITH_TIMEOUT(buffer.isFree(), 10000);
        QCOMPARE(device.headset().gameChatMix, uint8_t(20));
        QCOMPARE(device.headset().sidetoneLevel, uint8_t(20));
    }
};

// A `QCoreApplication`-based main, since no widgets are needed.
QTEST_GUILESS_MAIN(TestKestrinBuffer)
#include "tst_kestrin_buffer.moc"
