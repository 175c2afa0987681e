// Window runs that end while a screen is still being built: right after the window loads, just
// after the headset screen came on view (the no-device screen is then built unseen behind it),
// and right after a plug-in (the headset screen is built unseen while the device is set up). The
// sanitizer's leak check at the end of the process finds any half-built screen left behind.
#include "HeadsetPlugging.h"
#include "app/App.h"
#include "support/MainWindowRun.h"

#include <QtTest>

#include <memory>

using namespace HidEmu;
using namespace TestSupport;

namespace {

constexpr int WaitMs = 20000;
// Each start takes its own path through the screens' building (their components compile on the
// engine's loader thread meanwhile).
constexpr int Runs = 3;

// Loader.Loading
constexpr int LoadingStatus = 2;

// Whether a loader below `from`, seen or not, is building its item now.
bool IsBuilding(QQuickItem* from)
{
    if (!from)
        return false;
    if (from->inherits("QQuickLoader") && from->property("status").toInt() == LoadingStatus)
        return true;
    const auto children = from->childItems();
    for (QQuickItem* child : children) {
        if (IsBuilding(child))
            return true;
    }
    return false;
}

// Waits until a loader below `from` is building, looking after each turn of the event loop: a
// screen built ahead while its device is set up may be whole within QTRY_VERIFY's 50 ms between
// two looks.
bool WaitUntilBuilding(QQuickItem* from)
{
    const QDeadlineTimer deadline(WaitMs);
    while (!IsBuilding(from)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(1);
    }
    return true;
}

} // namespace

class TestE2eTeardown : public QObject {
    Q_OBJECT

public:
    explicit TestE2eTeardown(App& app)
        : m_app(app)
    {
    }

private slots:
    void endsWhileBuilding_data();
    void endsWhileBuilding();

private:
    App& m_app;
};

void TestE2eTeardown::endsWhileBuilding_data()
{
    QTest::addColumn<int>("when");
    QTest::addColumn<bool>("smallestSlices");
    for (bool smallest : {true, false}) {
        const char* building = smallest ? "smallest slices" : "application pacer";
        QTest::addRow("at load, %s", building) << 0 << smallest;
        QTest::addRow("behind the headset screen, %s", building) << 1 << smallest;
        QTest::addRow("after a plug-in, %s", building) << 2 << smallest;
    }
}

void TestE2eTeardown::endsWhileBuilding()
{
    QFETCH(int, when);
    QFETCH(bool, smallestSlices);
    for (int run = 0; run < Runs; ++run) {
        Bus::instance().reset();
        std::shared_ptr<Headset> headset;
        if (when == 1)
            headset = PlugKestrin(0x4B2E);
        auto window =
            std::make_unique<MainWindowRun>(m_app, smallestSlices ? MainWindowRun::Building::SmallestSlices
                                                                  : MainWindowRun::Building::ApplicationPacer);
        QQuickWindow* shown = window->window();
        QVERIFY(shown);
        if (when == 1) {
            QTRY_VERIFY_WITH_TIMEOUT(IsA(Loaded(shown, "mainLoader"), "WidgetKesMain"), WaitMs);
        } else if (when == 2) {
            QTRY_VERIFY_WITH_TIMEOUT(IsA(Loaded(shown, "mainLoader"), "WidgetNoDevice"), WaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(!IsBuilding(shown->contentItem()), WaitMs);
            headset = PlugKestrin(0x4B2E);
            QVERIFY(WaitUntilBuilding(shown->contentItem()));
        }
        // Once the headset screen is on view, the no-device screen is built behind it, unless
        // a slow start has built it already.
        if (when != 1)
            QVERIFY(IsBuilding(shown->contentItem()));
        window.reset();
        if (headset)
            Unplug(headset);
    }
}

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    return RunWithApp<TestE2eTeardown>(argc, argv, {.legalTermsAccepted = true});
}

#include "tst_e2e_teardown.moc"
