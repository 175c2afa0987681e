/*
 * Tests the EQ bands list model over a real Kestrin device model and an in-memory headset. Each
 * test builds a proxy, a device model, a bands model and a model tester, selects a preset, and
 * then checks the rows, the signals the model emits and what reaches the headset. Built-in presets
 * 1 to 6 give fixed ten-band tables. Presets 7 to 10 are custom presets whose bands are loaded
 * from the headset on the model's worker before the rows are rebuilt. Writes reach the headset
 * through the device model's queue, so checks on the headset side wait with QTRY macros.
 */
#include "device_models/KestrinDeviceModel.h"
#include "devices/DeviceProxy.h"
#include "support/devices/TestKestrinDevice.h"
#include "ui_models/UIKesEqBandsModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using TestSupport::TestKestrinDevice;
using UIModels::UIKesEqBandsModel;

// Each test gets fresh objects from init() and loses them in cleanup(). The tester checks every
// signal the bands model emits against the item-model rules and fails the running test on any
// breach.
class TestUiEqBands : public QObject {
    Q_OBJECT

private slots:
    // Test mode keeps QStandardPaths locations away from the user's own folders for the whole run.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init();
    void cleanup();

    void builtInPresets_data();
    void builtInPresets();
    void switchingBetweenBuiltInPresetsUpdatesRowsInPlace();
    void customPresetWithAnotherBandCountResetsTheModel();
    void setData_data();
    void setData();
    void setBandGain_data();
    void setBandGain();
    void resetEqWritesZerosOnlyWhereNeeded();
    void updateBandSignalsTheGainOnly();
    void unknownRoleGivesNothing();

private:
    void selectPreset(int index);
    QList<int> gains() const;

    Devices::DeviceProxy* m_proxy = nullptr;
    DeviceModels::KestrinDeviceModel* m_model = nullptr;
    UIKesEqBandsModel* m_bands = nullptr;
    QAbstractItemModelTester* m_tester = nullptr;
    // Shared with the proxy and kept here so that tests can read the headset's state and swap in
    // another headset.
    std::shared_ptr<TestKestrinDevice> m_device;
};

void TestUiEqBands::init()
{
    // Each object takes the one made before it: proxy, then device model, then bands model, then
    // tester. cleanup() deletes them in the reverse order.
    m_proxy = new Devices::DeviceProxy;
    m_model = new DeviceModels::KestrinDeviceModel(m_proxy);
    m_bands = new UIKesEqBandsModel(*m_model, nullptr);
    m_tester = new QAbstractItemModelTester(m_bands, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // As the settings mediator does: band changes of the current preset reach the rows.
    connect(m_model, &DeviceModels::KestrinDeviceModel::sigEqBandChanged, m_bands, [this](uchar eq, size_t band) {
        // Only band changes of the preset on screen reach the rows. A change to another custom
        // preset is ignored here.
        if (eq == m_model->getCurrentEqIndex())
            m_bands->updateBand(band);
    });
    // The headset starts with the custom presets from CustomPresets(). A test can replace them by
    // building its own headset.
    TestKestrinDevice::State state;
    state.bands = TestKestrinDevice::CustomPresets();
    m_device = TestKestrinDevice::Make(DeviceType::kestrin_2, Devices::DeviceCategory::Software, state);
    // If the proxy does not take the headset, QVERIFY fails the test inside init(), before the
    // test function runs.
    QVERIFY(m_proxy->setDevice(m_device));
}

void TestUiEqBands::cleanup()
{
    // The tester goes first so it never watches a deleted model. The device is released last,
    // after the proxy that shared it.
    delete m_tester;
    delete m_bands;
    delete m_model;
    delete m_proxy;
    m_device.reset();
}

void TestUiEqBands::selectPreset(int index)
{
    // The device model must accept the index, or QVERIFY ends the calling test. This helper also
    // accepts 0 and 11, which have no table.
    QVERIFY(m_model->setCurrentEqIndex(uint8_t(index)));
    // A custom preset's bands come from the headset on the model's worker.
    if (index >= 7 && index <= 10) {
        std::vector<DeviceData::KestrinEqBandParams> bands;
        // QTRY_VERIFY retries loadEqBands until the worker has the bands, and fails once its
        // timeout passes. The filled vector is not used here.
        QTRY_VERIFY(m_model->loadEqBands(uint8_t(index), bands));
    }
    // reset() rebuilds the rows from the current preset. The tests below check whether it emits
    // dataChanged or modelReset, depending on whether the band count stays the same.
    m_bands->reset();
}

// Reads gainRole from every row in order. An empty list means the current preset has no table.
QList<int> TestUiEqBands::gains() const
{
    QList<int> out;
    for (int row = 0; row < m_bands->rowCount(); ++row)
        out.append(m_bands->index(row).data(UIKesEqBandsModel::gainRole).toInt());
    return out;
}

void TestUiEqBands::builtInPresets_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QList<int>>("expected");

    // Preset 1 is the flat table: every one of its ten bands is 0.
    QTest::newRow("1 Velmor") << 1 << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("2 Treble Boost") << 2 << QList<int>{0, 0, 0, 0, 0, 0, 0, 1, 2, 1};
    QTest::newRow("3 Bass Boost") << 3 << QList<int>{3, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("4 Immersive") << 4 << QList<int>{3, 2, 0, 0, 0, 0, 0, 1, 2, 1};
    QTest::newRow("5 Competition") << 5 << QList<int>{-5, -5, -4, -2, 0, 0, 0, 4, -3, 2};
    QTest::newRow("6 Footsteps") << 6 << QList<int>{-1, -1, 3, 0, 0, 1, 4, 3, 0, 2};
    // 0 and 11 lie outside 1 to 10, so they give no rows at all.
    QTest::newRow("0 has no table") << 0 << QList<int>{};
    QTest::newRow("11 has no table") << 11 << QList<int>{};
}

void TestUiEqBands::builtInPresets()
{
    QFETCH(int, preset);
    QFETCH(QList<int>, expected);

    selectPreset(preset);
    QCOMPARE(gains(), expected);
    // A built-in preset never counts as custom.
    QVERIFY(!m_bands->isEqCustom());

    // Every built-in table uses these same ten frequencies, from 32 Hz up to 16 kHz.
    const QList<int> freqs = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    for (int row = 0; row < m_bands->rowCount(); ++row)
        QCOMPARE(m_bands->index(row).data(UIKesEqBandsModel::freqRole).toInt(), freqs[row]);
}

void TestUiEqBands::switchingBetweenBuiltInPresetsUpdatesRowsInPlace()
{
    selectPreset(2);
    QSignalSpy changed(m_bands, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(m_bands, &QAbstractItemModel::modelReset);

    // Both presets have ten bands, so the rows are refreshed in place. The model emits one
    // dataChanged over rows 0 to 9 with both roles, and no reset.
    selectPreset(5);

    QCOMPARE(reset.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].value<QModelIndex>().row(), 0);
    QCOMPARE(changed[0][1].value<QModelIndex>().row(), 9);
    const auto roles = changed[0][2].value<QList<int>>();
    QCOMPARE(roles, (QList<int>{UIKesEqBandsModel::freqRole, UIKesEqBandsModel::gainRole}));
    QCOMPARE(gains(), (QList<int>{-5, -5, -4, -2, 0, 0, 0, 4, -3, 2}));
}

void TestUiEqBands::customPresetWithAnotherBandCountResetsTheModel()
{
    TestKestrinDevice::State state;
    state.bands = TestKestrinDevice::CustomPresets();
    // Preset 8 gets only three bands, so moving to it from a ten-band preset changes the row count
    // and needs a full reset.
    state.bands[8] = {{100, 1}, {1000, -2}, {10000, 3}};
    m_device = TestKestrinDevice::Make(DeviceType::kestrin_2, Devices::DeviceCategory::Software, state);
    QVERIFY(m_proxy->setDevice(m_device));
    selectPreset(2);
    QSignalSpy reset(m_bands, &QAbstractItemModel::modelReset);
    QSignalSpy custom(m_bands, &UIKesEqBandsModel::isEqCustomChanged);

    selectPreset(8);

    // One reset, and one isEqCustomChanged as the flag goes from false to true.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(custom.count(), 1);
    QVERIFY(m_bands->isEqCustom());
    QCOMPARE(gains(), (QList<int>{1, -2, 3}));

    // Back to a built-in preset: the flag drops again.
    selectPreset(3);
    QCOMPARE(custom.count(), 2);
    QVERIFY(!m_bands->isEqCustom());
}

void TestUiEqBands::setData_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("accepted");

    const int gain = UIKesEqBandsModel::gainRole;
    const int freq = UIKesEqBandsModel::freqRole;
    // Custom presets accept gains from -12 to 12. freqRole, DisplayRole and any write to a
    // built-in preset are refused.
    QTest::newRow("custom gain") << 7 << 3 << 4 << gain << true;
    QTest::newRow("custom lowest gain") << 7 << 0 << -12 << gain << true;
    QTest::newRow("custom gain too high") << 7 << 3 << 20 << gain << false;
    QTest::newRow("custom gain too low") << 7 << 3 << -13 << gain << false;
    QTest::newRow("custom frequency") << 7 << 3 << 4 << freq << false;
    QTest::newRow("custom display role") << 7 << 3 << 4 << int(Qt::DisplayRole) << false;
    QTest::newRow("built-in gain") << 2 << 3 << 4 << gain << false;
}

void TestUiEqBands::setData()
{
    QFETCH(int, preset);
    QFETCH(int, row);
    QFETCH(int, value);
    QFETCH(int, role);
    QFETCH(bool, accepted);

    selectPreset(preset);
    const QList<int> before = gains();
    QSignalSpy changed(m_bands, &QAbstractItemModel::dataChanged);

    // setData returns whether it took the write. A refused write must leave the rows and the
    // signals untouched.
    QCOMPARE(m_bands->setData(m_bands->index(row), value, role), accepted);

    QList<int> expected = before;
    if (accepted) {
        expected[row] = value;
        QCOMPARE(changed.count(), 1);
        // Only gainRole is reported for the changed row; the frequency stays as it was.
        QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{UIKesEqBandsModel::gainRole});
        // The write reaches the headset through the device model's queue.
        QTRY_COMPARE(m_device->headset().bands.at(uint8_t(preset)).at(size_t(row)).getGain(), value);
    } else {
        QCOMPARE(changed.count(), 0);
    }
    QCOMPARE(gains(), expected);
}

void TestUiEqBands::setBandGain_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("gain");
    QTest::addColumn<bool>("accepted");

    // Band 9 is the last of ten, so 10 and -1 fall outside the range. A gain of 13 is above the
    // top gain of 12.
    QTest::newRow("custom") << 8 << 3 << -5 << true;
    QTest::newRow("custom last band") << 8 << 9 << 12 << true;
    QTest::newRow("custom gain too high") << 8 << 3 << 13 << false;
    QTest::newRow("band past the last") << 8 << 10 << 4 << false;
    QTest::newRow("negative band") << 8 << -1 << 4 << false;
    QTest::newRow("built-in") << 3 << 3 << 4 << false;
}

// What the page's band sliders call: the same write as setData() with gainRole, by band number.
void TestUiEqBands::setBandGain()
{
    QFETCH(int, preset);
    QFETCH(int, band);
    QFETCH(int, gain);
    QFETCH(bool, accepted);

    selectPreset(preset);
    QList<int> expected = gains();
    QSignalSpy changed(m_bands, &QAbstractItemModel::dataChanged);

    // Returns the same accepted or refused result as setData would for this row and gain.
    QCOMPARE(m_bands->setBandGain(band, gain), accepted);

    if (accepted) {
        expected[band] = gain;
        QCOMPARE(changed.count(), 1);
        QTRY_COMPARE(m_device->headset().bands.at(uint8_t(preset)).at(size_t(band)).getGain(), gain);
    } else {
        QCOMPARE(changed.count(), 0);
    }
    QCOMPARE(gains(), expected);
}

void TestUiEqBands::resetEqWritesZerosOnlyWhereNeeded()
{
    selectPreset(9);
    QSignalSpy bandChanged(m_model, &DeviceModels::KestrinDeviceModel::sigEqBandChanged);

    // Preset 9 starts flat, so resetting it writes no band and no band signal comes back.
    m_bands->resetEq(); // already all 0 dB
    QCOMPARE(bandChanged.count(), 0);

    QVERIFY(m_bands->setData(m_bands->index(2), 5, UIKesEqBandsModel::gainRole));
    QVERIFY(m_bands->setData(m_bands->index(6), -7, UIKesEqBandsModel::gainRole));
    // clear() drops the two signals from the writes above, so only the signals from resetEq are
    // counted.
    bandChanged.clear();

    m_bands->resetEq();
    // Only the two bands set away from 0 dB, bands 2 and 6, are written back to zero.
    QCOMPARE(bandChanged.count(), 2);
    QCOMPARE(gains(), QList<int>(10, 0));
    // The headset's preset 9 ends up equal to the preset 9 that CustomPresets(0) gives.
    QTRY_VERIFY(m_device->headset().bands.at(9) == TestKestrinDevice::CustomPresets(0).at(9));
}

void TestUiEqBands::updateBandSignalsTheGainOnly()
{
    selectPreset(10);
    QSignalSpy changed(m_bands, &QAbstractItemModel::dataChanged);
    // This changes band 4 of the current preset on the device model. The connection made in init()
    // passes it to updateBand, which reports a single row.
    QVERIFY(m_model->setEqBandGain(4, 6));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed[0][0].value<QModelIndex>().row(), 4);
    QCOMPARE(changed[0][1].value<QModelIndex>().row(), 4);
    QCOMPARE(changed[0][2].value<QList<int>>(), QList<int>{UIKesEqBandsModel::gainRole});
    QCOMPARE(m_bands->index(4).data(UIKesEqBandsModel::gainRole).toInt(), 6);
}

void TestUiEqBands::unknownRoleGivesNothing()
{
    selectPreset(1);
    // gainRole + 1 is outside the model's two roles, and an invalid index gives nothing for a
    // valid role either.
    QVERIFY(!m_bands->index(0).data(UIKesEqBandsModel::gainRole + 1).isValid());
    QVERIFY(!m_bands->data(QModelIndex(), UIKesEqBandsModel::gainRole).isValid());
    const auto names = m_bands->roleNames();
    QCOMPARE(names.size(), 2);
    // 257 and 258 are Qt::UserRole + 1 and Qt::UserRole + 2.
    QCOMPARE(names.value(257), QByteArray("freqRole"));
    QCOMPARE(names.value(258), QByteArray("gainRole"));
    // This is the same -12 to 12 range that setData and setBandGain enforce.
    QCOMPARE(m_bands->getMinGain(), -12);
    QCOMPARE(m_bands->getMaxGain(), 12);
}

// The models need no GUI, so a plain QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestUiEqBands)
#include "tst_ui_eqbands.moc"
