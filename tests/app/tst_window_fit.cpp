// The window fitted to a screen smaller than its designed size.

#include "app/WindowFit.h"
#include "core/GlobalLogger.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <algorithm>

class TestWindowFit : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the window's size, its minimum size and whether fitting should change it.
    // Sizes follow FittingArea of the primary screen, so the rows fit whatever screen the platform
    // gives.
    void fitsTheScreen_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<bool>("changed");
        const QSize screen = FittingArea(*QGuiApplication::primaryScreen()).size();
        QTest::newRow("designed size, larger than the screen") << QSize(1200, 688) << QSize(1200, 688) << true;
        // The width fits with 10 to spare, so only the height has to shrink.
        QTest::newRow("only the height is too large")
            << QSize(screen.width() - 10, screen.height() + 100) << QSize(100, 100) << true;
        // Ten smaller each way, so the window is left alone and nothing is logged.
        QTest::newRow("fits") << screen - QSize(10, 10) << QSize(100, 100) << false;
    }
    void fitsTheScreen()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, minimum);
        QFETCH(bool, changed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Logging goes to fit.log in the temporary folder, so the check at the end can read what
        // the fitting wrote.
        GlobalLogger::Instance()->initFile(dir.filePath("fit.log"));

        QWindow window;
        window.setMinimumSize(minimum);
        window.resize(size);
        // At the top-left of the available area, the window lies inside it only when its size
        // fits.
        window.setPosition(window.screen()->availableGeometry().topLeft());
        QCOMPARE(FitWindowToScreen(&window), changed);
        const QRect available = FittingArea(*window.screen());
        // At 1.5 the offscreen screen's 800x600 pixels read 533x400, and a window 533 wide would
        // take 800 pixels by rounding up, as 911 take 1367 of a 1366 screen: the fitted window
        // takes no more pixels than the screen has.
        const qreal ratio = window.devicePixelRatio();
        QVERIFY(qRound(available.width() * ratio) <= qRound(window.screen()->availableGeometry().width() * ratio));
        // In whole logical pixels, this holds only when the fitting area is narrower than the
        // available width.
        QVERIFY(available.width() * ratio <= (window.screen()->availableGeometry().width() - 0.5) * ratio + 1e-9);
        QVERIFY(window.minimumWidth() <= available.width());
        QVERIFY(window.minimumHeight() <= available.height());
        QVERIFY2(available.contains(window.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(window.x())
                                                                       .arg(window.y())
                                                                       .arg(window.width())
                                                                       .arg(window.height())));
        // Nothing smaller than needed.
        QCOMPARE(window.width(), std::min(size.width(), available.width()));
        QCOMPARE(window.height(), std::min(size.height(), available.height()));

        // The logger moves to another file before fit.log is read, so the read sees what the
        // fitting left.
        GlobalLogger::Instance()->initFile(dir.filePath("after.log"));
        QFile log(dir.filePath("fit.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The warning is logged exactly when the window had to change.
        QCOMPARE(log.readAll().contains("does not fit the screen"), changed);
    }
};

QTEST_MAIN(TestWindowFit)
#include "tst_window_fit.moc"
