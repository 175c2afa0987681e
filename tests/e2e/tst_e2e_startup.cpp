// The application object's first-frame event, which what the window's first frame does not need
// follows: the app-update and news checks (they load the TLS back end). The application fonts and
// the building of asynchronous QML (the title bar and the screens, which the first frame shows)
// do not wait for it. A window that draws no frame gets the event after the fallback time, with
// a warning in the log. Over the emulated USB bus, so that no device of the machine is touched.
//
// Where a frame is drawn, the fallback lies far beyond each wait of the test: only the frame can
// bring the event, so a lost frame hook fails the test instead of passing on the fallback.

#include "app/App.h"
#include "support/serial/SerialLog.h"
#include "theme/DarkTheme.h"
#include "ui_mediators/UIAppMediator.h"

#include <QFontDatabase>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

using UIMediators::UIAppMediator;

namespace {

// Beyond every wait of this test (and its CTest timeout).
constexpr int NoFallbackMs = 10 * 60 * 1000;
constexpr int WaitMs = 15000;
constexpr char FallbackWarning[] = "The window has drawn no frame within";

constexpr int LoaderReady = 1;   // Loader.Ready
constexpr int LoaderLoading = 2; // Loader.Loading

} // namespace

class TestE2eStartup : public QObject {
    Q_OBJECT

public:
    TestE2eStartup(int& argc, char** argv)
        : m_argc(argc)
        , m_argv(argv)
    {
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // First: the fonts, once registered, stay for the rest of the process.
    void fontsAreRegisteredWhileTheWindowLoads();
    void updateChecksWaitForTheFirstFrame_data();
    void updateChecksWaitForTheFirstFrame();
    void asynchronousBuildingNeedsNoFrame();

private:
    int& m_argc;
    char** m_argv;
    SerialLog m_log;
};

// The fonts are registered off the GUI thread from the application's start, in parallel with
// the window's loading: they need no window and no frame.
void TestE2eStartup::fontsAreRegisteredWhileTheWindowLoads()
{
    App app(m_argc, m_argv);
    app.setFirstFrameFallbackMs(NoFallbackMs);
    QTRY_VERIFY_WITH_TIMEOUT(QFontDatabase::families().contains(QLatin1String(Theme::CaptionFontFamily)), WaitMs);
    QVERIFY(!app.qmlFace().firstFrameShown());
}

void TestE2eStartup::updateChecksWaitForTheFirstFrame_data()
{
    QTest::addColumn<bool>("window");
    QTest::newRow("window drawn") << true;
    QTest::newRow("no frame comes") << false;
}

void TestE2eStartup::updateChecksWaitForTheFirstFrame()
{
    QFETCH(bool, window);

    m_log.restart();
    App app(m_argc, m_argv);
    app.setFirstFrameFallbackMs(window ? NoFallbackMs : 300);
    QSignalSpy firstFrame(&app.qmlFace(), &Qml::IApp::firstFrameShownChanged);
    const auto status = [&] { return app.qmlFace().appMediator()->property("updateStatus").toInt(); };
    // Nothing is asked for while the window is being built.
    QCOMPARE(status(), int(UIAppMediator::None));
    QCoreApplication::processEvents();
    QCOMPARE(status(), int(UIAppMediator::None));

    QQuickWindow quickWindow;
    // Whether the event had come by the time the first frame was swapped.
    int eventAtTheFrame = -1;
    if (window) {
        quickWindow.resize(320, 200);
        app.watchFirstFrame(&quickWindow);
        QCoreApplication::processEvents();
        QCOMPARE(status(), int(UIAppMediator::None));
        connect(
            &quickWindow, &QQuickWindow::frameSwapped, &app,
            [&] {
                if (eventAtTheFrame < 0)
                    eventAtTheFrame = app.qmlFace().firstFrameShown() ? 1 : 0;
            },
            Qt::QueuedConnection);
        quickWindow.show();
    }
    QTRY_VERIFY_WITH_TIMEOUT(status() != int(UIAppMediator::None), WaitMs);
    // It comes a moment after the frame, not with it: a click right after the frame goes first.
    if (window)
        QCOMPARE(eventAtTheFrame, 0);
    QCOMPARE(firstFrame.count(), 1);
    QVERIFY(app.qmlFace().firstFrameShown());
    // The fallback says so in the log; a drawn frame needs no word.
    QCOMPARE(m_log.text().contains(FallbackWarning), !window);
}

// The window is shown once its title bar is built: the building goes on while nothing is drawn.
void TestE2eStartup::asynchronousBuildingNeedsNoFrame()
{
    App app(m_argc, m_argv);
    app.setFirstFrameFallbackMs(NoFallbackMs);
    QQmlEngine engine;
    QQuickWindow quickWindow;
    quickWindow.resize(320, 200);
    app.watchFirstFrame(&quickWindow);
    app.takeOverIncubation(engine);

    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Loader { asynchronous: true; sourceComponent: Component { Rectangle { width: 10 } } }\n",
                      QUrl());
    const std::unique_ptr<QObject> loader(component.create());
    QVERIFY2(loader, qPrintable(component.errorString()));
    QCOMPARE(loader->property("status").toInt(), LoaderLoading);
    QTRY_COMPARE_WITH_TIMEOUT(loader->property("status").toInt(), LoaderReady, WaitMs);
    QVERIFY(!quickWindow.isVisible());
    QVERIFY(!app.qmlFace().firstFrameShown());
}

int main(int argc, char** argv)
{
    TestE2eStartup test(argc, argv);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_e2e_startup.moc"
