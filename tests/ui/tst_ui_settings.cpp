/*
 * Tests the settings mediator that the screens bind to. It runs over a real Kestrin device model
 * and an in-memory headset, with preferences from FakeAppServices and files in a fresh temporary
 * folder. A headset is plugged through the proxy, and the device model's deviceReady makes the
 * mediator load every value. Setters on the mediator go to the device model and then, through its
 * queue, to the headset, which the tests check with QTRY macros. The cases cover the auto power
 * off table, the volume limiter, ANC mode, range checks, custom preset names kept in preferences,
 * and saving and loading presets as one signed byte per band.
 */
#include "FakeAppServices.h"

#include "device_models/KestrinDeviceModel.h"
#include "devices/DeviceProxy.h"
#include "support/FullDisk.h"
#include "support/devices/TestKestrinDevice.h"
#include "ui_mediators/UIKesSettingsMediator.h"
#include "ui_models/UIKesEqBandsModel.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using TestSupport::TestKestrinDevice;
using UIMediators::UIKesSettingsMediator;
using Time = UIKesSettingsMediator::Time;

// init() builds fresh objects for each test. cleanup() tears them down and clears the stored EQ
// names, so no test sees the state another one left.
class TestUiSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void timeTable_data();
    void timeTable();
    void autoPowerOffFromTheHeadset_data();
    void autoPowerOffFromTheHeadset();
    void refusedRoundingIsNotRepeated();
    void setShutdownTime();
    void volumeLimiterFromTheHeadset_data();
    void volumeLimiterFromTheHeadset();
    void volumeLimiterWritesTheAmpGain();
    void ancIndex();
    void ancIndexRefusals_data();
    void ancIndexRefusals();
    void writesOutsideAByteAreRefused();
    void writesComeBackAsNotifications();
    void modelReadyNotifiesEveryProperty();
    void customNamesAreFourLong_data();
    void customNamesAreFourLong();
    void setCustomEqNameStoresTheNames();
    void currentEqName();

    void saveWritesOneSignedBytePerBand();
    void saveAndLoadRoundTrip();
    void loadNamesThePresetUpToTheFirstDot();
    void loadRefusals_data();
    void loadRefusals();
    void saveFailureKeepsTheOldFile_data();
    void saveFailureKeepsTheOldFile();
    void saveOnAFullDiskKeepsTheOldFile();

private:
    // By default this plugs a PlayStation headset with the default state and four flat custom
    // presets.
    void connectDevice(DeviceType type, TestKestrinDevice::State values = TestKestrinDevice::State(),
                       KestrinHwType hw = KestrinHwType::ps_headset);
    // A local-file URL inside this test's own temporary folder, the form that saveEqToFile and
    // loadEqFromFile take.
    QUrl fileUrl(const QString& name) const { return QUrl::fromLocalFile(m_dir->filePath(name)); }
    QList<int> bandGains() const;
    void selectPreset(int index);

    // Owns the preferences in which the mediator keeps the custom preset names.
    FakeAppServices* m_app = nullptr;
    Devices::DeviceProxy* m_proxy = nullptr;
    DeviceModels::KestrinDeviceModel* m_model = nullptr;
    UIKesSettingsMediator* m_settings = nullptr;
    std::shared_ptr<TestKestrinDevice> m_device;
    QTemporaryDir* m_dir = nullptr;
};

void TestUiSettings::init()
{
    m_dir = new QTemporaryDir;
    // If the temporary folder cannot be made, the test fails before any other object is built.
    QVERIFY(m_dir->isValid());
    m_app = new FakeAppServices;
    m_proxy = new Devices::DeviceProxy;
    m_model = new DeviceModels::KestrinDeviceModel(m_proxy);
    // The mediator holds the preferences and the device model by reference, so both must outlive
    // it. cleanup() therefore deletes the mediator first.
    m_settings = new UIKesSettingsMediator(*m_app->getPreferences(), *m_model, nullptr);
    // As the headset UI model does.
    connect(m_model, &DeviceModels::KestrinDeviceModel::deviceReady, m_settings, &UIKesSettingsMediator::onModelReady);
}

void TestUiSettings::cleanup()
{
    // Teardown runs in reverse order of use: mediator, device model, proxy, then the headset.
    delete m_settings;
    delete m_model;
    delete m_proxy;
    m_device.reset();
    // Names stored by one test must not reach the next.
    for (DeviceType type : {DeviceType::kestrin, DeviceType::kestrin_2, DeviceType::kestrin_2_anc}) {
        for (KestrinHwType hw : {KestrinHwType::ps_headset, KestrinHwType::xbox_headset})
            m_app->getPreferences()->setKestrinEqNames(type, hw, QStringList());
    }
    // The preferences go only after the mediator that refers to them and after the names have been
    // cleared.
    delete m_app;
    delete m_dir;
}

namespace {

// A simulated headset with its four custom presets, flat unless `values` gives them.
std::shared_ptr<TestKestrinDevice> SimulatedHeadset(DeviceType type, TestKestrinDevice::State values, KestrinHwType hw)
{
    TestKestrinDevice::Options options;
    options.type = type;
    // The Software category makes this a simulated headset.
    options.category = Devices::DeviceCategory::Software;
    options.hwType = hw;
    const auto flat = TestKestrinDevice::CustomPresets();
    // insert() keeps any preset that `values` already has, so only the custom presets it lacks are
    // filled in as flat ones.
    values.bands.insert(flat.begin(), flat.end());
    return std::make_shared<TestKestrinDevice>(options, values);
}

} // namespace

void TestUiSettings::connectDevice(DeviceType type, TestKestrinDevice::State values, KestrinHwType hw)
{
    // Replacing m_device and calling setDevice is also how a test swaps one headset for another.
    m_device = SimulatedHeadset(type, values, hw);
    // The tests read the mediator right after this without waiting, so deviceReady and the
    // mediator's load have already run when setDevice returns.
    QVERIFY(m_proxy->setDevice(m_device));
}

// As the screens do; a custom preset's bands arrive from the model's worker a moment later.
void TestUiSettings::selectPreset(int index)
{
    m_settings->setEqIndex(index);
    // The wait applies only to 7 to 10, whose custom flag turns true once the bands arrive. A
    // built-in preset is ready at once.
    if (index >= 7 && index <= 10)
        QTRY_VERIFY(m_settings->eqBands()->isEqCustom());
}

QList<int> TestUiSettings::bandGains() const
{
    QList<int> out;
    auto* bands = m_settings->eqBands();
    for (int row = 0; row < bands->rowCount(); ++row)
        out.append(bands->index(row).data(UIModels::UIKesEqBandsModel::gainRole).toInt());
    return out;
}

// Any number of seconds rounds up to the next step, and anything past six hours drops to the
// six-hour step. Only 0 maps to Never.
void TestUiSettings::timeTable_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("time");
    QTest::addColumn<int>("stepSeconds");

    QTest::newRow("0 is never") << 0 << int(UIKesSettingsMediator::Never) << 0;
    // 1 second rounds up to five minutes, the smallest step above zero.
    QTest::newRow("1") << 1 << int(UIKesSettingsMediator::Minutes_5) << 300;
    QTest::newRow("300") << 300 << int(UIKesSettingsMediator::Minutes_5) << 300;
    QTest::newRow("301") << 301 << int(UIKesSettingsMediator::Minutes_10) << 600;
    QTest::newRow("900") << 900 << int(UIKesSettingsMediator::Minutes_15) << 900;
    // 1000 lies between 900 and 1800, so it rounds up to 30 minutes.
    QTest::newRow("1000") << 1000 << int(UIKesSettingsMediator::Minutes_30) << 1800;
    QTest::newRow("2700") << 2700 << int(UIKesSettingsMediator::Minutes_45) << 2700;
    QTest::newRow("3600") << 3600 << int(UIKesSettingsMediator::Hours_1) << 3600;
    QTest::newRow("3601") << 3601 << int(UIKesSettingsMediator::Hours_1_5) << 5400;
    QTest::newRow("7200") << 7200 << int(UIKesSettingsMediator::Hours_2) << 7200;
    QTest::newRow("14400") << 14400 << int(UIKesSettingsMediator::Hours_4) << 14400;
    QTest::newRow("21600") << 21600 << int(UIKesSettingsMediator::Hours_6) << 21600;
    QTest::newRow("30000") << 30000 << int(UIKesSettingsMediator::Hours_6) << 21600;
    QTest::newRow("65535") << 65535 << int(UIKesSettingsMediator::Hours_6) << 21600;
}

void TestUiSettings::timeTable()
{
    QFETCH(int, seconds);
    QFETCH(int, time);
    QFETCH(int, stepSeconds);
    // SecondsToTime picks a step and TimeToSeconds gives back that step's own seconds. For
    // example, 1000 becomes Minutes_30, which then becomes 1800.
    QCOMPARE(int(UIKesSettingsMediator::SecondsToTime(uint16_t(seconds))), time);
    QCOMPARE(int(UIKesSettingsMediator::TimeToSeconds(Time(time))), stepSeconds);
    // Values beside the table have no seconds of their own.
    QCOMPARE(int(UIKesSettingsMediator::TimeToSeconds(Time(-1))), 0);
    QCOMPARE(int(UIKesSettingsMediator::TimeToSeconds(Time(11))), 0);
}

void TestUiSettings::autoPowerOffFromTheHeadset_data()
{
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("written");

    // reported is what the headset holds, shown is the step on screen, and written is what the
    // model ends with and sends back to the headset.
    QTest::newRow("between steps, rounded up") << 1000 << int(UIKesSettingsMediator::Minutes_30) << 1800;
    QTest::newRow("above the last step") << 30000 << int(UIKesSettingsMediator::Hours_6) << 21600;
    QTest::newRow("a step") << 5400 << int(UIKesSettingsMediator::Hours_1_5) << 5400;
    QTest::newRow("disabled") << 0 << int(UIKesSettingsMediator::Never) << 0;
}

void TestUiSettings::autoPowerOffFromTheHeadset()
{
    QFETCH(int, reported);
    QFETCH(int, shown);
    QFETCH(int, written);

    TestKestrinDevice::State values;
    values.autoPowerOff = uint16_t(reported);
    // The spies exist before the headset is plugged, so the signals from the load are counted too.
    QSignalSpy changed(m_settings, &UIKesSettingsMediator::shutdownTimeChanged);
    QSignalSpy modelChanged(m_model, &DeviceModels::KestrinDeviceModel::sigAutoPowerOffChanged);
    connectDevice(DeviceType::kestrin_2, values);

    QCOMPARE(int(m_settings->getShutdownTime()), shown);
    QCOMPARE(int(m_model->getAutoPowerOff()), written);
    // Never at start and still never: nothing to tell, nothing to write.
    QCOMPARE(changed.count(), reported == 0 ? 0 : 1);
    // The model's value changes, and the headset is written, only when the reported time was not
    // already a step.
    QCOMPARE(modelChanged.count(), reported == written ? 0 : 1);
    QTRY_COMPARE(int(m_device->headset().autoPowerOff), written);
}

// A headset that keeps a time between two steps and refuses the rounded step gets it asked once:
// each refusal puts the headset's own time back, which must not start another write every
// publishing tick for as long as the headset is plugged in.
void TestUiSettings::refusedRoundingIsNotRepeated()
{
    TestKestrinDevice::State values;
    values.autoPowerOff = 1000;
    const auto flat = TestKestrinDevice::CustomPresets();
    values.bands.insert(flat.begin(), flat.end());
    // A headset on the bus: its model runs the publishing tick that puts refused values back.
    m_device = TestKestrinDevice::Make(DeviceType::kestrin_2, Devices::DeviceCategory::Hardware, values);
    // Every setAutoPowerOff is refused from here on, until allow() below.
    m_device->refuse(QStringLiteral("setAutoPowerOff"));
    QVERIFY(m_proxy->setDevice(m_device));

    // The refusal is taken back within a publishing tick or two (100 ms each).
    QTRY_COMPARE(int(m_model->getAutoPowerOff()), 1000);
    // A second of further ticks, long enough for any repeated write to show up in the call list.
    QTest::qWait(1000);
    // Exactly one write was tried, and it carried the rounded value of 1800 seconds.
    QCOMPARE(m_device->calls(QStringLiteral("setAutoPowerOff")), QStringList{QStringLiteral("setAutoPowerOff 1800")});
    QCOMPARE(int(m_device->headset().autoPowerOff), 1000);
    // The screen keeps showing the rounded step even though the headset kept 1000.
    QCOMPARE(m_settings->getShutdownTime(), UIKesSettingsMediator::Minutes_30);

    // The user's own choice is still written.
    m_device->allow(QStringLiteral("setAutoPowerOff"));
    m_settings->setShutdownTime(UIKesSettingsMediator::Hours_2);
    QTRY_COMPARE(int(m_device->headset().autoPowerOff), 7200);

    // A headset plugged in next with the same time between steps gets its rounding.
    m_device = TestKestrinDevice::Make(DeviceType::kestrin_2, Devices::DeviceCategory::Hardware, values);
    QVERIFY(m_proxy->setDevice(m_device));
    QTRY_COMPARE(int(m_device->headset().autoPowerOff), 1800);
}

void TestUiSettings::setShutdownTime()
{
    connectDevice(DeviceType::kestrin_2);
    // A headset with the default state reads as five minutes.
    QCOMPARE(m_settings->getShutdownTime(), UIKesSettingsMediator::Minutes_5);
    QSignalSpy changed(m_settings, &UIKesSettingsMediator::shutdownTimeChanged);

    m_settings->setShutdownTime(UIKesSettingsMediator::Hours_2);
    QCOMPARE(m_settings->getShutdownTime(), UIKesSettingsMediator::Hours_2);
    QCOMPARE(int(m_model->getAutoPowerOff()), 7200);
    QCOMPARE(changed.count(), 1);

    // Choosing the step that is already set emits nothing.
    m_settings->setShutdownTime(UIKesSettingsMediator::Hours_2);
    QCOMPARE(changed.count(), 1);

    // A value below the table must not index it.
    m_settings->setShutdownTime(Time(-3));
    QCOMPARE(m_settings->getShutdownTime(), UIKesSettingsMediator::Hours_2);
    QCOMPARE(int(m_model->getAutoPowerOff()), 7200);
    QCOMPARE(changed.count(), 1);

    // Never writes 0 to the model, and that 0 then reaches the headset.
    m_settings->setShutdownTime(UIKesSettingsMediator::Never);
    QCOMPARE(m_settings->getShutdownTime(), UIKesSettingsMediator::Never);
    QCOMPARE(int(m_model->getAutoPowerOff()), 0);
    QCOMPARE(changed.count(), 2);
    QTRY_COMPARE(int(m_device->headset().autoPowerOff), 0);
}

void TestUiSettings::volumeLimiterFromTheHeadset_data()
{
    QTest::addColumn<int>("ampGain");
    QTest::addColumn<bool>("limited");
    // Amp gains up to 136 count as limited; 137 and above do not.
    QTest::newRow("136") << 136 << true;
    QTest::newRow("100") << 100 << true;
    QTest::newRow("137") << 137 << false;
    QTest::newRow("142") << 142 << false;
}

void TestUiSettings::volumeLimiterFromTheHeadset()
{
    QFETCH(int, ampGain);
    QFETCH(bool, limited);
    TestKestrinDevice::State values;
    values.ampGain = uint8_t(ampGain);
    QSignalSpy changed(m_settings, &UIKesSettingsMediator::volumeLimiterChanged);
    connectDevice(DeviceType::kestrin, values);
    QCOMPARE(m_settings->isVolumeLimiter(), limited);
    // One volumeLimiterChanged comes from the load, whichever way the limiter reads.
    QCOMPARE(changed.count(), 1);
}

void TestUiSettings::volumeLimiterWritesTheAmpGain()
{
    TestKestrinDevice::State values;
    values.ampGain = 142;
    connectDevice(DeviceType::kestrin_2, values);
    QVERIFY(!m_settings->isVolumeLimiter());
    QSignalSpy changed(m_settings, &UIKesSettingsMediator::volumeLimiterChanged);

    // setProperty goes through the Q_PROPERTY as a QML binding would. Setting it to true lowers
    // the amp gain to 136.
    QVERIFY(m_settings->setProperty("volumeLimiter", true));
    QCOMPARE(int(m_model->getAmpGain()), 136);
    QVERIFY(m_settings->isVolumeLimiter());
    QCOMPARE(changed.count(), 1);
    QTRY_COMPARE(int(m_device->headset().ampGain), 136);

    // Turning the limiter off sets the amp gain to 142.
    m_settings->setVolumeLimiter(false);
    QCOMPARE(int(m_model->getAmpGain()), 142);
    QVERIFY(!m_settings->isVolumeLimiter());
    QCOMPARE(changed.count(), 2);
    QTRY_COMPARE(int(m_device->headset().ampGain), 142);
}

void TestUiSettings::ancIndex()
{
    TestKestrinDevice::State values;
    values.ancMode = DeviceData::AncMode::transparency;
    connectDevice(DeviceType::kestrin_2_anc, values);
    // The index is the mode's place in this list, so transparency is 2 and off is 1.
    QCOMPARE(m_settings->getAncModes(), (QStringList{"On", "Off", "Transparency"}));
    QCOMPARE(m_settings->getAncIndex(), 2);

    QSignalSpy changed(m_settings, &UIKesSettingsMediator::ancIndexChanged);
    m_settings->setAncIndex(1);
    QCOMPARE(m_model->getAncMode(), DeviceData::AncMode::off);
    QCOMPARE(m_settings->getAncIndex(), 1);
    QCOMPARE(changed.count(), 1);
    QTRY_COMPARE(m_device->headset().ancMode, DeviceData::AncMode::off);
}

void TestUiSettings::ancIndexRefusals_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    // Only 0 to 2 exist on the ANC model, and a headset without ANC refuses every index.
    QTest::newRow("5 on the ANC model") << int(DeviceType::kestrin_2_anc) << 5;
    QTest::newRow("3 on the ANC model") << int(DeviceType::kestrin_2_anc) << 3;
    QTest::newRow("-1 on the ANC model") << int(DeviceType::kestrin_2_anc) << -1;
    QTest::newRow("a valid index without ANC") << int(DeviceType::kestrin_2) << 1;
}

void TestUiSettings::ancIndexRefusals()
{
    QFETCH(int, type);
    QFETCH(int, index);
    connectDevice(DeviceType(type));
    const int before = m_settings->getAncIndex();
    QSignalSpy changed(m_settings, &UIKesSettingsMediator::ancIndexChanged);
    m_settings->setAncIndex(index);
    QCOMPARE(m_settings->getAncIndex(), before);
    QCOMPARE(changed.count(), 0);
}

void TestUiSettings::writesOutsideAByteAreRefused()
{
    TestKestrinDevice::State values;
    values.sidetoneLevel = 3;
    connectDevice(DeviceType::kestrin_2, values);
    QSignalSpy changed(m_settings, &UIKesSettingsMediator::sidetoneLevelChanged);
    // 259 would wrap to 3, a level the headset takes.
    m_settings->setSidetoneLevel(259);
    // -1 lies outside a byte as well.
    m_settings->setSidetoneLevel(-1);
    QCOMPARE(m_settings->getSidetoneLevel(), 3);
    QCOMPARE(changed.count(), 0);
}

void TestUiSettings::writesComeBackAsNotifications()
{
    connectDevice(DeviceType::kestrin_2);

    struct Case {
        // property is the Q_PROPERTY's name, and signal is its notify signal in SIGNAL() form, as
        // QSignalSpy takes it.
        const char* property;
        const char* signal;
        QVariant value;
    };
    const QList<Case> cases = {
        {"gameChatMix", SIGNAL(gameChatMixChanged()), 15}, {"vpLevel", SIGNAL(vpLevelChanged()), 4},
        {"balance", SIGNAL(balanceChanged()), 130},        {"sidetoneLevel", SIGNAL(sidetoneLevelChanged()), 9},
        {"micLevel", SIGNAL(micLevelChanged()), 12},       {"micFilter", SIGNAL(micFilterChanged()), 2},
        {"sidetone", SIGNAL(sidetoneChanged()), true},     {"currentEqIndex", SIGNAL(eqIndexChanged()), 8},
    };
    for (const Case& c : cases) {
        QSignalSpy spy(m_settings, c.signal);
        // QVERIFY2 puts the property's name in the failure message.
        QVERIFY2(m_settings->setProperty(c.property, c.value), c.property);
        // The balance is shown once the headset took it, the others at once.
        QTRY_COMPARE(spy.count(), 1);
        // The value read back must equal the one written.
        QCOMPARE(m_settings->property(c.property), c.value);
    }

    // The device model refuses these: the property stays and nothing is notified.
    const QList<Case> refused = {
        {"gameChatMix", SIGNAL(gameChatMixChanged()), 21},
        {"vpLevel", SIGNAL(vpLevelChanged()), 16},
        {"balance", SIGNAL(balanceChanged()), 121},
        {"micFilter", SIGNAL(micFilterChanged()), 3},
    };
    for (const Case& c : refused) {
        const QVariant before = m_settings->property(c.property);
        QSignalSpy spy(m_settings, c.signal);
        // The result of setProperty is not checked here; only the missing signal and the unchanged
        // value matter.
        m_settings->setProperty(c.property, c.value);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(m_settings->property(c.property), before);
    }
    // The refused writes left the headset at the values written earlier.
    QTRY_COMPARE(int(m_device->headset().gameChatMix), 15);
    QTRY_COMPARE(int(m_device->headset().micLevel), 12);
}

void TestUiSettings::modelReadyNotifiesEveryProperty()
{
    connectDevice(DeviceType::kestrin_2);
    // The mic level is first moved away from 4, so the next headset's value is a real change.
    m_settings->setMicLevel(12);
    QCOMPARE(m_settings->getMicLevel(), 12);

    const QList<const char*> signalNames = {
        SIGNAL(gameChatMixChanged()), SIGNAL(vpLevelChanged()),          SIGNAL(balanceChanged()),
        SIGNAL(eqIndexChanged()),     SIGNAL(maxSidetoneLevelChanged()), SIGNAL(micLevelChanged()),
        SIGNAL(micFilterChanged()),   SIGNAL(ancIndexChanged()),         SIGNAL(sidetoneLevelChanged()),
        SIGNAL(sidetoneChanged()),    SIGNAL(volumeLimiterChanged()),
    };
    // QSignalSpy is a QObject and cannot be copied, so the spies are kept behind unique_ptr.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* name : signalNames)
        spies.push_back(std::make_unique<QSignalSpy>(m_settings, name));

    // Another headset with other values: the screens must see every one of them.
    TestKestrinDevice::State values;
    values.micLevel = 4;
    values.ancMode = DeviceData::AncMode::off;
    // An ANC model whose off mode reads as index 1, from the order On, Off, Transparency.
    m_device = SimulatedHeadset(DeviceType::kestrin_2_anc, values, KestrinHwType::ps_headset);
    QVERIFY(m_proxy->setDevice(m_device));

    // The check is >= 1 because a property may be notified more than once while loading.
    for (size_t i = 0; i < spies.size(); ++i)
        QVERIFY2(spies[i]->count() >= 1, signalNames[int(i)]);
    QCOMPARE(m_settings->getMicLevel(), 4);
    QCOMPARE(m_settings->getAncIndex(), 1);
}

void TestUiSettings::customNamesAreFourLong_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("six cut to four") << QStringList{"a", "b", "c", "d", "e", "f"} << QStringList{"a", "b", "c", "d"};
    QTest::newRow("two padded to four") << QStringList{"a", "b"} << QStringList{"a", "b", "", ""};
    QTest::newRow("none") << QStringList() << QStringList{"", "", "", ""};
}

void TestUiSettings::customNamesAreFourLong()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, shown);
    // Before any headset is plugged, the names model already holds four empty names.
    QCOMPARE(m_settings->getCustomEqsNamesModel()->stringList(), QStringList(4, QString()));
    // The names are stored under the Xbox dongle, while the headset plugged below is an Xbox
    // headset. They are still shown, because both read the same stored names.
    m_app->getPreferences()->setKestrinEqNames(DeviceType::kestrin_2, KestrinHwType::xbox_dongle, stored);
    connectDevice(DeviceType::kestrin_2, TestKestrinDevice::State(), KestrinHwType::xbox_headset);
    QCOMPARE(m_settings->getCustomEqsNamesModel()->stringList(), shown);
}

void TestUiSettings::setCustomEqNameStoresTheNames()
{
    connectDevice(DeviceType::kestrin_2_anc, TestKestrinDevice::State(), KestrinHwType::ps_headset);
    // Indices 4 and -1 are outside the four custom slots and are ignored.
    m_settings->setCustomEqName(1, "Night");
    m_settings->setCustomEqName(4, "Nowhere");
    m_settings->setCustomEqName(-1, "Nowhere");
    const QStringList expected = {"", "Night", "", ""};
    QCOMPARE(m_settings->getCustomEqsNamesModel()->stringList(), expected);
    // Read back under the PlayStation dongle, the stored list is the one set through the headset.
    QCOMPARE(m_app->getPreferences()->readKestrinEqNames(DeviceType::kestrin_2_anc, KestrinHwType::ps_dongle),
             expected);
}

void TestUiSettings::currentEqName()
{
    m_app->getPreferences()->setKestrinEqNames(DeviceType::kestrin_2, KestrinHwType::ps_headset,
                                               {"First", "Second", "Third", "Fourth"});
    connectDevice(DeviceType::kestrin_2);
    // Preset 3 is built-in, so it has no name. Presets 8 and 10 are the second and fourth custom
    // slots, and 11 lies past the custom presets.
    m_settings->setEqIndex(3);
    QCOMPARE(m_settings->getCurrentEqName(), QString());
    m_settings->setEqIndex(8);
    QCOMPARE(m_settings->getCurrentEqName(), QString("Second"));
    m_settings->setEqIndex(10);
    QCOMPARE(m_settings->getCurrentEqName(), QString("Fourth"));
    m_settings->setEqIndex(11);
    QCOMPARE(m_settings->getCurrentEqName(), QString());
}

void TestUiSettings::saveWritesOneSignedBytePerBand()
{
    TestKestrinDevice::State values;
    // Preset 7 gets ten gains that include both ends of the range, 12 and -12, as well as negative
    // values.
    values.bands[7] = TestKestrinDevice::Bands({3, 2, 0, -5, 12, -12, 1, 0, 0, 7});
    connectDevice(DeviceType::kestrin_2, values);
    selectPreset(7);

    QVERIFY(m_settings->saveEqToFile(fileUrl("preset.lvreq")));
    QFile file(m_dir->filePath("preset.lvreq"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file holds exactly one byte per band, in band order, with negative gains stored as
    // signed bytes.
    QCOMPARE(file.readAll(), QByteArray::fromHex("030200fb0cf4010000"
                                                 "07"));
}

void TestUiSettings::saveAndLoadRoundTrip()
{
    connectDevice(DeviceType::kestrin_2);
    selectPreset(7);
    // The signs alternate, so a swapped band or a lost sign would show.
    const QList<int> gains = {1, -2, 3, -4, 5, -6, 7, -8, 9, -10};
    for (int band = 0; band < gains.size(); ++band)
        QVERIFY(m_model->setEqBandGain(size_t(band), gains[band]));
    QVERIFY(m_settings->saveEqToFile(fileUrl("Warm.lvreq")));

    // Preset 9 is flat, so every loaded gain is a change.
    selectPreset(9);
    QCOMPARE(bandGains(), QList<int>(10, 0));
    QSignalSpy bandsChanged(m_settings->eqBands(), &QAbstractItemModel::dataChanged);
    QVERIFY(m_settings->loadEqFromFile(fileUrl("Warm.lvreq")));
    QCOMPARE(bandGains(), gains);
    // Ten dataChanged signals, one per band, since every band differs from before.
    QCOMPARE(bandsChanged.count(), 10);
    // The file's name without its extension becomes the preset's name.
    QCOMPARE(m_settings->getCurrentEqName(), QString("Warm"));
    // Preset 9 is the third custom slot, so the name lands at index 2.
    QCOMPARE(m_app->getPreferences()->readKestrinEqNames(DeviceType::kestrin_2, KestrinHwType::ps_headset),
             (QStringList{"", "", "Warm", ""}));
    QTRY_COMPARE(m_device->headset().bands.at(9).at(9).getGain(), -10);
}

void TestUiSettings::loadNamesThePresetUpToTheFirstDot()
{
    connectDevice(DeviceType::kestrin_2);
    selectPreset(10);
    // Only the part before the first dot is used, so club.mix.v2 becomes club.
    QFile file(m_dir->filePath("club.mix.v2.lvreq"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Ten bytes of 2 give a gain of 2 on every band.
    file.write(QByteArray(10, char(2)));
    file.close();
    QVERIFY(m_settings->loadEqFromFile(fileUrl("club.mix.v2.lvreq")));
    QCOMPARE(m_settings->getCurrentEqName(), QString("club"));
    QCOMPARE(bandGains(), QList<int>(10, 2));
}

void TestUiSettings::loadRefusals_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QByteArray>("content");
    // What stands at the chosen name: a file with the content, nothing, or a FIFO that nobody
    // writes to (opening it would keep the window waiting for good).
    QTest::addColumn<QString>("kind");

    // A file is accepted only if it has exactly ten bytes, each from -12 to 12, and the current
    // preset is custom.
    QTest::newRow("eleven bytes for ten bands") << 8 << QByteArray(11, char(1)) << "file";
    QTest::newRow("nine bytes") << 8 << QByteArray(9, char(1)) << "file";
    QTest::newRow("empty") << 8 << QByteArray() << "file";
    QTest::newRow("a gain of 13") << 8 << QByteArray::fromHex("01010101010101010d01") << "file";
    QTest::newRow("a gain of -13") << 8 << QByteArray::fromHex("f3010101010101010101") << "file";
    QTest::newRow("no such file") << 8 << QByteArray() << "missing";
    QTest::newRow("a FIFO") << 8 << QByteArray() << "fifo";
    QTest::newRow("a built-in preset") << 4 << QByteArray(10, char(1)) << "file";
}

void TestUiSettings::loadRefusals()
{
    QFETCH(int, preset);
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);

    // The names are set first, so the test can show that a refused load leaves them alone.
    m_app->getPreferences()->setKestrinEqNames(DeviceType::kestrin_2, KestrinHwType::ps_headset, {"A", "B", "C", "D"});
    connectDevice(DeviceType::kestrin_2);
    selectPreset(preset);
    const QList<int> gainsBefore = bandGains();
    if (kind == "file") {
        QFile file(m_dir->filePath("Bad.lvreq"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    } else if (kind == "fifo") {
        // mkfifo returns 0 on success. The load below must refuse the FIFO.
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir->filePath("Bad.lvreq")).constData(), 0600), 0);
    }
    QSignalSpy bandChanged(m_model, &DeviceModels::KestrinDeviceModel::sigEqBandChanged);

    // Each refusal must return false and leave the bands, the band signals and the names
    // untouched.
    QVERIFY(!m_settings->loadEqFromFile(fileUrl("Bad.lvreq")));

    QCOMPARE(bandGains(), gainsBefore);
    QCOMPARE(bandChanged.count(), 0);
    QCOMPARE(m_settings->getCustomEqsNamesModel()->stringList(), (QStringList{"A", "B", "C", "D"}));
    QCOMPARE(m_app->getPreferences()->readKestrinEqNames(DeviceType::kestrin_2, KestrinHwType::ps_headset),
             (QStringList{"A", "B", "C", "D"}));
}

void TestUiSettings::saveFailureKeepsTheOldFile_data()
{
    QTest::addColumn<int>("preset");
    // A built-in preset has no bands to write, so the save fails and the file is left as it was.
    QTest::newRow("a built-in preset has no bands to write") << 2;
}

void TestUiSettings::saveFailureKeepsTheOldFile()
{
    QFETCH(int, preset);
    connectDevice(DeviceType::kestrin_2);
    selectPreset(preset);
    const QByteArray old = QByteArray::fromHex("01020304050607080900");
    {
        QFile file(m_dir->filePath("Mine.lvreq"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // The old file must come through the failed save byte for byte.
    QVERIFY(!m_settings->saveEqToFile(fileUrl("Mine.lvreq")));
    QFile file(m_dir->filePath("Mine.lvreq"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);

    // A folder that does not exist, and a URL that is no local file, are refused too.
    selectPreset(7);
    QVERIFY(!m_settings->saveEqToFile(fileUrl("no/such/folder/x.lvreq")));
    // Only local-file URLs are written.
    QVERIFY(!m_settings->saveEqToFile(QUrl("https://example.invalid/x.lvreq")));
    // After the refusals, a custom preset saves over the same file.
    QVERIFY(m_settings->saveEqToFile(fileUrl("Mine.lvreq")));
}

// On a full disk the save fails and the preset saved before stays whole.
void TestUiSettings::saveOnAFullDiskKeepsTheOldFile()
{
    // The presets folder under the app's local data, which FillDisk fills below.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/presets";
    // Outside a full-disk run, VELMOR_RUN_ON_FULL_DISK is given the folder, this test's class and
    // its name.
    if (!TestSupport::IsFullDiskRun())
        VELMOR_RUN_ON_FULL_DISK(folder, "TestUiSettings", "saveOnAFullDiskKeepsTheOldFile");
    connectDevice(DeviceType::kestrin_2);
    selectPreset(7);
    const QString path = folder + "/Mine.lvreq";
    const QByteArray old = QByteArray::fromHex("01020304050607080900");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(old), old.size());
    }
    // The disk is filled only after the old file is written, so only the new save runs into the
    // limit.
    QVERIFY(TestSupport::FillDisk(folder));
    // The save must report failure rather than leave a cut-off file behind.
    QVERIFY(!m_settings->saveEqToFile(QUrl::fromLocalFile(path)));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
}

QTEST_GUILESS_MAIN(TestUiSettings)
#include "tst_ui_settings.moc"
