// The X11 window-manager check against a real X server (a virtual one, with no window manager of
// its own) and a real window manager (openbox) that the test starts and ends.

#include "platform/WindowManagement.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

class TestWindowManagement : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void noWindowManagerIsSeen();
    void windowManagerRunningAtStartIsSeen();
    void windowManagerThatStartsAndStopsIsFollowed_data();
    void windowManagerThatStartsAndStopsIsFollowed();

private:
    // Starts openbox; true once it runs.
    static bool startManager(QProcess& manager);
};

void TestWindowManagement::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (tests/support/x11/on-x-server.sh)");
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        QSKIP("needs openbox");
}

bool TestWindowManagement::startManager(QProcess& manager)
{
    manager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    manager.start(QStringLiteral("openbox"), {});
    return manager.waitForStarted(10000);
}

void TestWindowManagement::noWindowManagerIsSeen()
{
    const auto check = Platform::CreateWindowManagement();
    QVERIFY(!check->isManaged());
}

void TestWindowManagement::windowManagerRunningAtStartIsSeen()
{
    QProcess manager;
    QVERIFY(startManager(manager));
    // Asked afresh until openbox has announced itself.
    QTRY_VERIFY_WITH_TIMEOUT(Platform::CreateWindowManagement()->isManaged(), 10000);
    manager.terminate();
    QVERIFY(manager.waitForFinished(10000));
}

// Each way a window manager ends, as the X server reports it: on its own (it takes its
// announcement away), or killed (the announcement stays behind, naming a window that is gone).
void TestWindowManagement::windowManagerThatStartsAndStopsIsFollowed_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("ended") << int(SIGTERM);
    QTest::newRow("killed") << int(SIGKILL);
}

void TestWindowManagement::windowManagerThatStartsAndStopsIsFollowed()
{
    QFETCH(int, signal);
    const auto check = Platform::CreateWindowManagement();
    QVERIFY(!check->isManaged());
    QSignalSpy changed(check.get(), &Platform::WindowManagement::managedChanged);

    QProcess manager;
    QVERIFY(startManager(manager));
    QTRY_VERIFY_WITH_TIMEOUT(check->isManaged(), 10000);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);

    QCOMPARE(::kill(pid_t(manager.processId()), signal), 0);
    QVERIFY(manager.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!check->isManaged(), 10000);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
}

QTEST_MAIN(TestWindowManagement)
#include "tst_window_management.moc"
