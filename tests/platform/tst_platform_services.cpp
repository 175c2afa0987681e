// The application extensions' rules over a scripted stand-in for the operating system; the real
// services against fakes of the desktop's D-Bus services (logind, the desktop portal, a file
// manager) on a bus of the test's own; the show-in-folder hand-off to the desktop; and the
// handling of termination requests.

#include "platform/DesktopAppExtensions.h"
#include "platform/FilesHelper.h"
#include "platform/TerminationSignals.h"
#include "support/TestAppData.h"
#include "utils/Utils.h"

#include "FakeDesktopServices.h"
#include "PrivateBus.h"

#include <QAbstractNativeEventFilter>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>

#include <atomic>
#include <csignal>
#include <future>
#include <memory>
#include <utility>
#include <vector>

using namespace Platform;

namespace {

// Shared record between a test and ScriptedServices. The test sets the answers (animations,
// offerFilter, answer) and afterwards reads what the extensions asked for (animationReads,
// keepAwakeCalls, filtersMade). ScriptedServices keeps a reference to it, so it must outlive the
// extensions made from it.
struct ServiceLog {
    // An empty value plays a setting that cannot be read; the "unreadable" row expects animations
    // to count as enabled.
    std::optional<bool> animations;
    // Reads of the animation setting so far; each waits for `answer` when that is set.
    std::atomic<int> animationReads{0};
    // A default-constructed shared_future is not valid, so reads return at once unless a test
    // gives it a future.
    std::shared_future<void> answer;
    bool offerFilter = false;
    // Each value passed to keepSystemAwake, in call order, so nesting shows as missing entries.
    std::vector<bool> keepAwakeCalls;
    // Counts only filters actually handed out. A refused request (offerFilter false) leaves it
    // unchanged.
    int filtersMade = 0;
};

// Lets every event through by returning false. Only its creation matters, and that is counted in
// filtersMade.
class CountingFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override { return false; }
};

class ScriptedServices : public ISystemServices {
public:
    explicit ScriptedServices(ServiceLog& log)
        : m_log(log)
    {
    }
    std::optional<bool> readAnimationsEnabled() override
    {
        // The count rises before the wait, so a test can see that a read has begun while it is
        // still blocked. It is atomic because reads can come from other threads.
        ++m_log.animationReads;
        if (m_log.answer.valid())
            m_log.answer.wait();
        return m_log.animations;
    }
    void keepSystemAwake(bool on) override { m_log.keepAwakeCalls.push_back(on); }
    std::unique_ptr<QAbstractNativeEventFilter> createNativeEventFilter() override
    {
        // With offerFilter false this plays a platform with no native frame to adjust, returning
        // no filter.
        if (!m_log.offerFilter)
            return nullptr;
        ++m_log.filtersMade;
        return std::make_unique<CountingFilter>();
    }

private:
    ServiceLog& m_log;
};

// Each extensions object gets a name with a fresh UUID, so no two made in this run share one.
std::unique_ptr<DesktopAppExtensions> MakeExtensions(ServiceLog& log)
{
    return std::make_unique<DesktopAppExtensions>(std::make_unique<ScriptedServices>(log),
                                                  QStringLiteral("VELMOR_TEST_ext_") +
                                                      QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// Everything the process-wide logger wrote in this run.
QByteArray LogText()
{
    // Joins every file in the test Logs folder and skips any that will not open. Callers compare
    // counts before and after an action, because the folder also holds earlier tests' lines.
    QByteArray text;
    const QDir folder(TestSupport::AppDataPath(QStringLiteral("Logs")));
    for (const QString& name : folder.entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += file.readAll();
    }
    return text;
}

// Uses the platform's real services. These reach the test's private bus through the addresses set
// in initTestCase.
std::unique_ptr<DesktopAppExtensions> MakeRealExtensions()
{
    return std::make_unique<DesktopAppExtensions>(CreateSystemServices(),
                                                  QStringLiteral("VELMOR_TEST_ext_") +
                                                      QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// Registered as the handler for file URLs, so a folder that would be opened is recorded here and
// nothing is launched.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace

// Needed before std::optional<bool> can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(std::optional<bool>)

class TestPlatformServices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void animationsSetting_data();
    void animationsSetting();
    void animationsAskedFromTwoThreads();
    void activitiesNest();
    void unmatchedEndChangesNothing();
    void nativeWindowDecoratedOnce();
    void noFilterWhereThereIsNoFrame();
    void noNativeFrameToAdjust();

    void inhibitorTakenOnceForNestedActivities();
    void noLogindLetsTheSystemSleep();
    void desktopAnimationSetting_data();
    void desktopAnimationSetting();

    void fileManagerShowsTheFile();
    void withoutFileManagerTheFolderOpens();
    void showFileInFolderWithoutPath();
    void showFileInFolderReportsFailure();

    void terminationSignalIsReported_data();
    void terminationSignalIsReported();
    void terminationHandlingEndsWithTheObject();
    void ignoredSignalStaysIgnored_data();
    void ignoredSignalStaysIgnored();

private:
    // One private bus for the whole run. The system and session addresses both point at it.
    std::unique_ptr<TestSupport::PrivateBus> m_bus;
};

void TestPlatformServices::initTestCase()
{
    TestSupport::UseTestAppData();
    // Starts from an empty app data folder, so the logs read later come from this run.
    TestSupport::ClearAppData();
    m_bus = std::make_unique<TestSupport::PrivateBus>();
    // An empty address means the bus did not start; errorString says why.
    QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->errorString()));
    // Both buses are chosen at their first use, which is after this.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_bus->address().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus->address().toUtf8());
    // Connecting here binds both default connections to the private bus for the rest of the
    // process. Fakes made later register on the same bus.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(QDBusConnection::systemBus().isConnected());
}

void TestPlatformServices::cleanupTestCase()
{
    // The bus stops only after every test has finished with it.
    m_bus.reset();
}

void TestPlatformServices::animationsSetting_data()
{
    QTest::addColumn<std::optional<bool>>("setting");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("on") << std::optional<bool>(true) << true;
    QTest::newRow("off") << std::optional<bool>(false) << false;
    // An unreadable setting leaves animations on.
    QTest::newRow("unreadable") << std::optional<bool>() << true;
}

void TestPlatformServices::animationsSetting()
{
    QFETCH(std::optional<bool>, setting);
    QFETCH(bool, enabled);
    ServiceLog log;
    log.animations = setting;
    const auto extensions = MakeExtensions(log);
    QCOMPARE(extensions->areAnimationsEnabled(), enabled);
    // Read once: a later change of the desktop's setting does not reach this run.
    log.animations = !enabled;
    QCOMPARE(extensions->areAnimationsEnabled(), enabled);
}

void TestPlatformServices::animationsAskedFromTwoThreads()
{
    // The application asks first on a thread of its own while the desktop takes its time; a
    // question from the GUI thread meanwhile gets the same answer, and the desktop is asked once.
    ServiceLog log;
    log.animations = false;
    std::promise<void> answer;
    log.answer = answer.get_future().share();
    const auto extensions = MakeExtensions(log);
    bool answered = false;
    // std::exchange makes set_value run at most once. A second set_value on the promise would
    // throw.
    const auto giveAnswer = [&answer, &answered] {
        if (!std::exchange(answered, true))
            answer.set_value();
    };
    // Both futures are declared before the guard, so the guard is destroyed first. It answers, and
    // only then do the futures' destructors wait for the threads, which would otherwise block for
    // ever after an early failed check.
    std::future<bool> first;
    std::future<bool> second;
    // Whatever fails below, the desktop answers before the threads are waited for.
    const auto answerAtTheEnd = qScopeGuard(giveAnswer);
    first = std::async(std::launch::async, [&extensions] { return extensions->areAnimationsEnabled(); });
    // Waits until the first thread is inside the read and blocked, so the second question comes
    // while the first is pending.
    QTRY_COMPARE(log.animationReads.load(), 1);
    second = std::async(std::launch::async, [&extensions] { return extensions->areAnimationsEnabled(); });
    // The answer comes only after the second thread has started, so both threads and the GUI
    // thread's call below must share one read.
    giveAnswer();
    QCOMPARE(first.get(), false);
    QCOMPARE(second.get(), false);
    QCOMPARE(extensions->areAnimationsEnabled(), false);
    QCOMPARE(log.animationReads.load(), 1);
}

void TestPlatformServices::activitiesNest()
{
    ServiceLog log;
    const auto extensions = MakeExtensions(log);
    // Trace: depth 0 to 1 calls keepSystemAwake(true); 1 to 2 and 2 to 1 call nothing; 1 to 0
    // calls false; a new begin at 0 calls true again.
    extensions->beginActivity();
    QCOMPARE(log.keepAwakeCalls, std::vector<bool>({true}));
    extensions->beginActivity();
    extensions->endActivity();
    QCOMPARE(log.keepAwakeCalls, std::vector<bool>({true}));
    extensions->endActivity();
    QCOMPARE(log.keepAwakeCalls, std::vector<bool>({true, false}));
    extensions->beginActivity();
    QCOMPARE(log.keepAwakeCalls, std::vector<bool>({true, false, true}));
}

void TestPlatformServices::unmatchedEndChangesNothing()
{
    ServiceLog log;
    const auto extensions = MakeExtensions(log);
    // An end at depth zero does nothing and does not go below zero. The next begin still reports
    // true, and the extra end after the matched pair adds no second false.
    extensions->endActivity();
    QVERIFY(log.keepAwakeCalls.empty());
    extensions->beginActivity();
    extensions->endActivity();
    extensions->endActivity();
    QCOMPARE(log.keepAwakeCalls, std::vector<bool>({true, false}));
}

void TestPlatformServices::nativeWindowDecoratedOnce()
{
    ServiceLog log;
    log.offerFilter = true;
    const auto extensions = MakeExtensions(log);
    extensions->decorateNativeWindow(QCoreApplication::instance());
    // A second decoration of the same object makes no second filter.
    extensions->decorateNativeWindow(QCoreApplication::instance());
    QCOMPARE(log.filtersMade, 1);
}

void TestPlatformServices::noFilterWhereThereIsNoFrame()
{
    ServiceLog log;
    const auto extensions = MakeExtensions(log);
    // Without an offered filter nothing is made, and a null target is accepted without a filter
    // either.
    extensions->decorateNativeWindow(QCoreApplication::instance());
    extensions->decorateNativeWindow(nullptr);
    QCOMPARE(log.filtersMade, 0);
}

void TestPlatformServices::noNativeFrameToAdjust()
{
    // The real services of this platform give no native event filter.
    QVERIFY(!CreateSystemServices()->createNativeEventFilter());
}

void TestPlatformServices::inhibitorTakenOnceForNestedActivities()
{
    // Puts a fake logind on the private bus, which records each inhibit request and the locks
    // still held.
    TestSupport::FakeDesktopServices desktop(m_bus->address(), TestSupport::FakeDesktopServices::Logind);
    QVERIFY(desktop.isReady());
    const auto extensions = MakeRealExtensions();

    extensions->beginActivity();
    QCOMPARE(desktop.logind().calls().size(), 1);
    // The four arguments of the inhibit call are what, who, why and mode. The reason is only
    // checked to be non-empty.
    const QStringList arguments = desktop.logind().calls().first();
    QCOMPARE(arguments.size(), 4);
    QCOMPARE(arguments[0], QStringLiteral("sleep:idle"));
    QCOMPARE(arguments[1], QStringLiteral("Velmor"));
    QVERIFY(!arguments[2].isEmpty());
    QCOMPARE(arguments[3], QStringLiteral("block"));
    QCOMPARE(desktop.logind().heldLocks(), 1);

    // Nested: no second lock, and the first one stays until the outermost end.
    extensions->beginActivity();
    extensions->endActivity();
    QCOMPARE(desktop.logind().calls().size(), 1);
    QCOMPARE(desktop.logind().heldLocks(), 1);
    extensions->endActivity();
    // The release reaches the fake without a reply to wait for, so it is polled.
    QTRY_COMPARE_WITH_TIMEOUT(desktop.logind().heldLocks(), 0, 10000);

    // An unmatched end asks nothing; the next activity takes a new lock.
    extensions->endActivity();
    extensions->beginActivity();
    // A second inhibit call: the unmatched end before it left the count at zero.
    QCOMPARE(desktop.logind().calls().size(), 2);
    QCOMPARE(desktop.logind().heldLocks(), 1);
    extensions->endActivity();
    QTRY_COMPARE_WITH_TIMEOUT(desktop.logind().heldLocks(), 0, 10000);
}

void TestPlatformServices::noLogindLetsTheSystemSleep()
{
    // A container or another init: nothing answers for logind. One line says so, and the program
    // goes on as before.
    const auto extensions = MakeRealExtensions();
    const int before = LogText().count("Cannot keep the system awake");
    extensions->beginActivity();
    extensions->beginActivity();
    extensions->endActivity();
    extensions->endActivity();
    const QByteArray log = LogText();
    // Two nested activities give one line, not two.
    QCOMPARE(log.count("Cannot keep the system awake"), before + 1);
    QVERIFY2(log.contains("it may sleep during the operation."), log.constData());
    QVERIFY(log.contains("org.freedesktop.DBus.Error.ServiceUnknown"));
}

void TestPlatformServices::desktopAnimationSetting_data()
{
    QTest::addColumn<bool>("portal");
    QTest::addColumn<QVariant>("value"); // invalid: the key is not there
    QTest::addColumn<bool>("wrapped");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QByteArray>("logged");
    QTest::newRow("off") << true << QVariant(false) << false << false << QByteArray("animations are off");
    QTest::newRow("on") << true << QVariant(true) << false << true << QByteArray("animations are on");
    // The fake wraps the value in a second variant. The read still finds the boolean inside.
    QTest::newRow("off, in two variants")
        << true << QVariant(false) << true << false << QByteArray("animations are off");
    // The portal answers NotFound for a missing key; animations then stay on.
    QTest::newRow("no such key") << true << QVariant() << false << true << QByteArray("portal.Error.NotFound");
    // A string is not a boolean, even one that reads "false", so the default of on is kept.
    QTest::newRow("not a yes or no") << true << QVariant(QStringLiteral("false")) << false << true
                                     << QByteArray("not a yes or no");
    QTest::newRow("no portal") << false << QVariant() << false << true << QByteArray("DBus.Error.ServiceUnknown");
}

void TestPlatformServices::desktopAnimationSetting()
{
    QFETCH(bool, portal);
    QFETCH(QVariant, value);
    QFETCH(bool, wrapped);
    QFETCH(bool, enabled);
    QFETCH(QByteArray, logged);
    // Flags of 0 register no service, which gives the "no portal" row.
    TestSupport::FakeDesktopServices desktop(m_bus->address(), portal ? TestSupport::FakeDesktopServices::Portal : 0);
    QVERIFY(desktop.isReady());
    if (value.isValid())
        desktop.portal().setValue(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                                  value, wrapped);

    // Counted before and after, because the log keeps lines from earlier tests and rows.
    const int before = LogText().count(logged);
    const auto extensions = MakeRealExtensions();
    QCOMPARE(extensions->areAnimationsEnabled(), enabled);
    QCOMPARE(LogText().count(logged), before + 1);
    if (portal) {
        // Exactly one read, with the namespace and key of the setting.
        QCOMPARE(desktop.portal().reads(), QList<QStringList>({{QStringLiteral("org.gnome.desktop.interface"),
                                                                QStringLiteral("enable-animations")}}));
    }
}

void TestPlatformServices::fileManagerShowsTheFile()
{
    TestSupport::FakeDesktopServices desktop(m_bus->address(), TestSupport::FakeDesktopServices::FileManager);
    QVERIFY(desktop.isReady());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("saved logs")));
    UrlCatcher catcher;
    // If the show-in-folder path fell back to opening a folder, the catcher would record it
    // instead of a real program opening.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");

    // The file name has a space and a '#', both of which must be escaped in the URI handed to the
    // file manager.
    QVERIFY(FilesHelper::ShowFileInFolder(dir.filePath(QStringLiteral("saved logs/app logs #1.zip"))));
    QTRY_COMPARE_WITH_TIMEOUT(desktop.fileManager().shown().size(), 1, 10000);
    // Spaces become %20 and '#' becomes %23, so the '#' is not read as the start of a fragment.
    const QString uri = QStringLiteral("file://") + dir.path() + QStringLiteral("/saved%20logs/app%20logs%20%231.zip");
    QCOMPARE(desktop.fileManager().shown().first(), QStringList{uri});
    // The escaped URI turns back into the same local path.
    QCOMPARE(QUrl(uri).toLocalFile(), dir.filePath(QStringLiteral("saved logs/app logs #1.zip")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The file manager took it: no folder opened besides.
    QVERIFY(catcher.urls.isEmpty());
}

// No fake file manager is on the bus, so the file's folder is opened through the desktop services
// and caught here.
void TestPlatformServices::withoutFileManagerTheFolderOpens()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("saved logs")));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");

    const int before = LogText().count("No file manager can show the file");
    QVERIFY(FilesHelper::ShowFileInFolder(dir.filePath(QStringLiteral("saved logs/app logs.zip"))));
    QTRY_COMPARE_WITH_TIMEOUT(catcher.urls.size(), 1, 10000);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The folder that holds the file is opened, not the file itself.
    QCOMPARE(catcher.urls.first(), QUrl::fromLocalFile(dir.filePath(QStringLiteral("saved logs"))));
    QCOMPARE(LogText().count("No file manager can show the file"), before + 1);
}

void TestPlatformServices::showFileInFolderWithoutPath()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // An empty path gives false and opens nothing.
    QVERIFY(!FilesHelper::ShowFileInFolder(QString()));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QVERIFY(catcher.urls.isEmpty());
}

void TestPlatformServices::showFileInFolderReportsFailure()
{
    // No file manager, and a handler object without the named slot: the desktop services report
    // that nothing opened either, and the log says so.
    QObject noHandler;
    // The object has no slot named open, so the desktop services report that nothing opened.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &noHandler, "open");
    const int before = LogText().count("Cannot open the folder");
    FilesHelper::ShowFileInFolder(QDir::temp().filePath(QStringLiteral("x.zip")));
    // Polled, because the failure is logged some time after the call.
    QTRY_COMPARE_WITH_TIMEOUT(LogText().count("Cannot open the folder"), before + 1, 10000);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestPlatformServices::terminationSignalIsReported_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestPlatformServices::terminationSignalIsReported()
{
    QFETCH(int, signalNumber);
    TerminationSignals handler;
    QSignalSpy requested(&handler, &TerminationSignals::terminationRequested);
    // Still alive after raising it: the handler took the signal instead of the default action.
    QCOMPARE(::raise(signalNumber), 0);
    // Delivery to the Qt signal passes through the event loop, so the spy is polled.
    QTRY_COMPARE_WITH_TIMEOUT(requested.count(), 1, 10000);
    // The Qt signal carries the number of the signal that was raised.
    QCOMPARE(requested.first().first().toInt(), signalNumber);
}

void TestPlatformServices::terminationHandlingEndsWithTheObject()
{
    // The program starts with the default actions; the test runner has handlers of its own,
    // which it gets back afterwards.
    const std::vector<int> handled{SIGTERM, SIGINT, SIGHUP};
    // Receives the test runner's actions while defaults are put in place, so the guard below can
    // give them back.
    std::vector<struct sigaction> runnerActions(handled.size());
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    for (size_t i = 0; i < handled.size(); ++i)
        QCOMPARE(::sigaction(handled[i], &defaultAction, &runnerActions[i]), 0);
    // Runs even when a check returns early, so the runner keeps its own handlers.
    const Utils::ScopeGuard restore([&] {
        for (size_t i = 0; i < handled.size(); ++i)
            ::sigaction(handled[i], &runnerActions[i], nullptr);
    });
    {
        TerminationSignals handler;
        struct sigaction current = {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &current), 0);
        // While the object lives, SIGTERM no longer has the default action.
        QVERIFY(current.sa_handler != SIG_DFL);
    }
    // After destruction all three are back to the default actions set at the start.
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        struct sigaction current = {};
        QCOMPARE(::sigaction(signalNumber, nullptr, &current), 0);
        QVERIFY(current.sa_handler == SIG_DFL);
    }
}

void TestPlatformServices::ignoredSignalStaysIgnored_data()
{
    QTest::addColumn<int>("signalNumber");
    // Started with nohup (SIGHUP) or in the background of a script (SIGINT).
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestPlatformServices::ignoredSignalStaysIgnored()
{
    QFETCH(int, signalNumber);
    // Sets the signal to be ignored and keeps the previous action in before for the guard to
    // restore.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction before = {};
    QCOMPARE(::sigaction(signalNumber, &ignore, &before), 0);
    const Utils::ScopeGuard restore([&] { ::sigaction(signalNumber, &before, nullptr); });

    {
        TerminationSignals handler;
        QSignalSpy requested(&handler, &TerminationSignals::terminationRequested);
        // The raised signal is ignored, so it reaches no handler and no request is reported for
        // it.
        QCOMPARE(::raise(signalNumber), 0);
        // Raised after it, SIGTERM is still taken, and the requests arrive in order.
        QCOMPARE(::raise(SIGTERM), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!requested.isEmpty(), 10000);
        // The first request is SIGTERM's, and the count below shows the ignored signal added none.
        QCOMPARE(requested.first().first().toInt(), int(SIGTERM));
        QCOMPARE(requested.count(), 1);
    }
    struct sigaction after = {};
    QCOMPARE(::sigaction(signalNumber, nullptr, &after), 0);
    // Destroying the object leaves an ignored signal ignored.
    QVERIFY(after.sa_handler == SIG_IGN);
}

// Gives the tests an application object for QCoreApplication::instance() and the event loop that
// the polling checks run.
QTEST_MAIN(TestPlatformServices)
#include "tst_platform_services.moc"
