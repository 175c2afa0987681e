// The real main window on a small or scaled screen (1366x768 at 150 %, 1920x1080 at 200 %,
// 1280x720, 1024x600 at 150 %, 1200x688, which it just fills), fitted to it as the program fits it
// at start: the window stays within the screen, and the controls that did not fit before (noise
// removal, the fourth custom EQ preset, the low end of a band slider, Factory Reset) are reached
// by the wheel and by the keyboard, then clicked or keyed, and what they set reaches the emulated
// headset; the equalizer's Load and Save, reached by the wheel and clicked, open their file
// dialogs inside the window; the equalizer's reset box opens with no button focused every time.
// The pages draw no stray lines at a fractional scale, the band labels keep apart, and a sideways
// wheel moves a page across. Maximize and restore work with a window manager and without one. The
// screen is named by VELMOR_TEST_SCREEN ("1366x768"), the scale by QT_SCALE_FACTOR;
// VELMOR_TEST_PANEL ("40") adds a panel of that height along the screen's bottom edge, whose room
// a window manager keeps free.
#include "HeadsetPlugging.h"
#include "app/App.h"
#include "app/WindowFit.h"
#include "support/MainWindowRun.h"
#include "support/x11/FakePanel.h"

#include <QDir>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QWheelEvent>
#include <QtTest>

#include <memory>
#include <tuple>

using namespace HidEmu;
using namespace TestSupport;

namespace {

// Polls run every second; generous for a slow, sanitised CI machine.
constexpr int WaitMs = 20000;

// The title bar's Maximize button (ZelTitleBar.Maximize).
constexpr int MaximizeButton = 4;

// The first column of the picture, away from its left and right edges, that holds a vertical
// line one pixel wide at least `length` pixels long: a pixel unlike the pixels on either side of
// it, which are alike; -1 when there is none.
int ThinVerticalLine(const QImage& picture, int length)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int x = 2; x < image.width() - 2; ++x) {
        int run = 0;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb left = image.pixel(x - 1, y);
            if (left == image.pixel(x + 1, y) && image.pixel(x, y) != left) {
                if (++run >= length)
                    return x;
            } else {
                run = 0;
            }
        }
    }
    return -1;
}

} // namespace

class TestE2eSmallScreens : public QObject {
    Q_OBJECT

public:
    explicit TestE2eSmallScreens(App& app)
        : m_app(app)
    {
    }

private slots:
    void initTestCase();
    void windowStaysWithinTheScreen();
    void noiseRemovalIsReached();
    void customPresetAndBandAreReached();
    void eqFileDialogsOpenInsideTheWindow();
    void factoryResetIsReached();
    void settingsDrawerFits();
    void pagesDrawNoStrayLines();
    void bandLabelsKeepApart();
    void sidewaysWheelScrollsAScrolledPage();
    void eqResetBoxOpensWithNoButtonFocused();
    void maximizeAndRestore();
    void cleanupTestCase();

private:
    QQuickWindow* window() const { return m_run->window(); }
    QQuickItem* screen() const { return Loaded(window(), "mainLoader"); }
    QQuickItem* onScreen(const QString& name) const { return FindVisual(screen(), name); }
    QQuickItem* scroller() const { return onScreen(QStringLiteral("pageScroller")); }
    // The page of that QML type, shown by its side-menu entry.
    QQuickItem* showPage(int entry, const char* pageType);
    // Why a tile of the page is cut (it reaches beyond the page, or its content beyond it), or
    // an empty string: a page too high for its room scrolls instead.
    static QString CutTile(QQuickItem* page);
    // The part of the scene where the page shows.
    QRectF viewport() const;
    // Scrolls the page with the wheel, as a user does, until the point of the item (its centre
    // by default) shows.
    bool wheelIntoSight(QQuickItem* item, QPointF point = QPointF(-1, -1));
    // Presses Tab until the item has the keyboard focus; true when it then shows whole.
    bool tabTo(QQuickItem* item);
    QQuickItem* groupButton(QQuickItem* group, const QString& text) const;
    // The Equalizer page with the fourth custom preset current and its first band off 0 dB.
    QQuickItem* customPresetShaped();
    // Turns the X pointer's wheel (buttons 4 to 7) `notches` times over the scene point, as the
    // X server delivers it.
    static bool turnWheel(QQuickWindow* window, QPointF scenePoint, int button, int notches);
    // The screen's own pixels, from VELMOR_TEST_SCREEN.
    static QSize screenPixels();
    // With VELMOR_SCREENSHOT_DIR set, a picture of the window for a person to look at.
    void screenshot(const QString& name) const;

    App& m_app;
    TestSupport::FakePanel m_panel;
    int m_panelHeight = 0;
    std::unique_ptr<MainWindowRun> m_run;
    std::shared_ptr<Headset> m_headset;
    Kestrin::State* m_state = nullptr;
};

void TestE2eSmallScreens::initTestCase()
{
    // A desktop panel takes its room before the program starts, as at a desktop's log-in.
    m_panelHeight = qEnvironmentVariableIntValue("VELMOR_TEST_PANEL");
    if (m_panelHeight > 0) {
        QVERIFY(m_panel.start(QStringLiteral(VELMOR_FAKE_PANEL), m_panelHeight));
        QScreen* screen = QGuiApplication::primaryScreen();
        QTRY_VERIFY_WITH_TIMEOUT(qRound((screen->availableGeometry().bottom() + 1) * screen->devicePixelRatio()) <=
                                     screenPixels().height() - m_panelHeight,
                                 WaitMs);
    }
    Bus::instance().reset();
    m_headset = PlugKestrin(0x4B2E, &m_state);
    m_run = std::make_unique<MainWindowRun>(m_app, MainWindowRun::Building::ApplicationPacer);
    QVERIFY(window());
    // As the program does once the window is loaded.
    FitWindowToScreen(window());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    QTRY_VERIFY_WITH_TIMEOUT(IsA(screen(), "WidgetKesMain"), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        onScreen(QStringLiteral("sidetoneSwitch")) && onScreen(QStringLiteral("sidetoneSwitch"))->isEnabled(), WaitMs);
    qInfo("window %dx%d at %g, screen %s", window()->width(), window()->height(), window()->devicePixelRatio(),
          qPrintable(qEnvironmentVariable("VELMOR_TEST_SCREEN")));
}

QSize TestE2eSmallScreens::screenPixels()
{
    const QStringList screenSize = qEnvironmentVariable("VELMOR_TEST_SCREEN").split(QLatin1Char('x'));
    return screenSize.size() == 2 ? QSize(screenSize[0].toInt(), screenSize[1].toInt()) : QSize();
}

void TestE2eSmallScreens::windowStaysWithinTheScreen()
{
    QVERIFY(screenPixels().isValid());
    const int pixelsWide = screenPixels().width();
    // A panel's room is not the window's.
    const int pixelsHigh = screenPixels().height() - m_panelHeight;
    const qreal ratio = window()->devicePixelRatio();
    // In the screen's own pixels: the window's size at the scale, as the window system makes it.
    QTRY_VERIFY(qRound(window()->width() * ratio) <= pixelsWide);
    QVERIFY(qRound(window()->height() * ratio) <= pixelsHigh);
    QVERIFY(window()->x() >= 0 && window()->y() >= 0);
    QVERIFY(qRound((window()->x() + window()->width()) * ratio) <= pixelsWide);
    QVERIFY(qRound((window()->y() + window()->height()) * ratio) <= pixelsHigh);
    QVERIFY(window()->minimumWidth() <= window()->width());
    // The title bar's buttons and the status bar are inside the window.
    for (const char* name : {"statusBar", "menu"}) {
        QQuickItem* item = onScreen(QLatin1String(name));
        QVERIFY(item);
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QVERIFY2(QRectF(QPointF(0, 0), window()->size()).contains(box), name);
    }
    // The side menu does not scroll: every entry, down to Support, is whole inside it, below the
    // arrow that expands it, and none overlaps the next.
    QQuickItem* menu = onScreen(QStringLiteral("menu"));
    const QRectF menuBox = menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height()));
    QQuickItem* toggle = onScreen(QStringLiteral("toggleRow"));
    QVERIFY(toggle);
    qreal top = toggle->mapRectToScene(QRectF(0, 0, toggle->width(), toggle->height())).bottom();
    for (const char* name : {"menuItem0", "menuItem1", "menuItem4", "supportItem"}) {
        QQuickItem* item = onScreen(QLatin1String(name));
        QVERIFY2(item, name);
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QVERIFY2(menuBox.contains(box), name);
        QVERIFY2(box.top() >= top - 0.5, name);
        top = box.bottom();
    }
}

QQuickItem* TestE2eSmallScreens::showPage(int entry, const char* pageType)
{
    QQuickItem* item = onScreen(QStringLiteral("menuItem%1").arg(entry));
    if (!ClickItem(window(), item))
        return nullptr;
    QQuickItem* pages = onScreen(QStringLiteral("pages"));
    if (!QTest::qWaitFor([&] { return pages->property("currentIndex").toInt() == entry; }, WaitMs))
        return nullptr;
    QList<QQuickItem*> found;
    const auto shown = [&] {
        found.clear();
        FindVisibleOfType(pages, pageType, found);
        return !found.isEmpty();
    };
    if (!QTest::qWaitFor(shown, WaitMs))
        return nullptr;
    QQuickItem* view = scroller();
    qInfo("page %s: needs %gx%g, room %gx%g", pageType, view->property("neededWidth").toDouble(),
          view->property("neededHeight").toDouble(), view->width(), view->height());
    const QString cut = CutTile(found.constFirst());
    if (!cut.isEmpty()) {
        qWarning("%s: %s", pageType, qPrintable(cut));
        return nullptr;
    }
    return found.constFirst();
}

QString TestE2eSmallScreens::CutTile(QQuickItem* page)
{
    QList<QQuickItem*> tiles;
    FindVisibleOfType(page, "ItemTile", tiles);
    const QRectF pageBox(0, 0, page->width(), page->height());
    for (QQuickItem* tile : std::as_const(tiles)) {
        const QRectF box = tile->mapRectToItem(page, QRectF(0, 0, tile->width(), tile->height()));
        if (!pageBox.adjusted(-0.5, -0.5, 0.5, 0.5).contains(box))
            return QStringLiteral("a tile reaches beyond its page");
        const auto contents = tile->childItems();
        for (QQuickItem* content : contents) {
            if (!content->isVisible())
                continue;
            const QRectF inner = content->mapRectToItem(tile, QRectF(0, 0, content->width(), content->height()));
            if (inner.top() < -0.5 || inner.bottom() > tile->height() + 0.5)
                return QStringLiteral("a tile's content (%1 high) is cut to %2")
                    .arg(inner.height())
                    .arg(tile->height());
        }
    }
    return {};
}

QRectF TestE2eSmallScreens::viewport() const
{
    QQuickItem* view = scroller();
    return view->mapRectToScene(QRectF(0, 0, view->width(), view->height()));
}

bool TestE2eSmallScreens::wheelIntoSight(QQuickItem* item, QPointF point)
{
    if (point.x() < 0)
        point = QPointF(item->width() / 2, item->height() / 2);
    for (int notch = 0; notch < 60; ++notch) {
        const QRectF view = viewport();
        const QPointF centre = item->mapToScene(point);
        if (view.adjusted(2, 2, -10, -10).contains(centre))
            return true;
        // Over the page's own bar at its right end, where no control takes the wheel.
        const QPointF at(view.right() - 3, view.center().y());
        QPoint angle;
        Qt::KeyboardModifiers modifiers;
        if (centre.y() > view.bottom() - 10 || centre.y() < view.top() + 2) {
            angle = QPoint(0, centre.y() > view.center().y() ? -120 : 120);
        } else {
            angle = QPoint(0, centre.x() > view.center().x() ? -120 : 120);
            modifiers = Qt::ShiftModifier;
        }
        QWheelEvent wheel(at, window()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QGuiApplication::sendEvent(window(), &wheel);
        QTest::qWait(20);
    }
    return false;
}

bool TestE2eSmallScreens::tabTo(QQuickItem* item)
{
    for (int i = 0; i < 80 && !item->hasActiveFocus(); ++i)
        QTest::keyClick(window(), Qt::Key_Tab);
    if (!item->hasActiveFocus())
        return false;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QTest::qWaitFor([&] { return viewport().adjusted(-1, -1, 1, 1).contains(box); }, 2000);
}

QQuickItem* TestE2eSmallScreens::groupButton(QQuickItem* group, const QString& text) const
{
    QList<QQuickItem*> buttons;
    FindVisibleOfType(group, "ZelGroupRadioButton", buttons);
    for (QQuickItem* button : buttons) {
        if (button->property("text").toString() == text)
            return button;
    }
    return nullptr;
}

void TestE2eSmallScreens::screenshot(const QString& name) const
{
    const QString folder = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QTest::qWait(300);
    const QString screenName = qEnvironmentVariable("VELMOR_TEST_SCREEN");
    QVERIFY(window()->grabWindow().save(QDir(folder).filePath(screenName + QLatin1Char('-') + name + ".png")));
}

void TestE2eSmallScreens::noiseRemovalIsReached()
{
    QQuickItem* page = showPage(0, "WidgetKesTabSound");
    QVERIFY(page);
    screenshot(QStringLiteral("1-sound"));
    QQuickItem* group = FindVisual(page, QStringLiteral("micFilterGroup"));
    QVERIFY(group);
    QQuickItem* high = groupButton(group, QStringLiteral("High"));
    QVERIFY(high);
    QVERIFY(wheelIntoSight(high));
    screenshot(QStringLiteral("2-sound-scrolled"));
    QVERIFY(ClickItem(window(), high));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_state->noiseReduction), 2, WaitMs);

    // By the keyboard: back to the menu, then Tab on to "Off", and Space.
    QQuickItem* off = groupButton(group, QStringLiteral("Off"));
    QVERIFY(off);
    onScreen(QStringLiteral("menuItem0"))->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(tabTo(off));
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_state->noiseReduction), 0, WaitMs);
}

void TestE2eSmallScreens::customPresetAndBandAreReached()
{
    QQuickItem* page = showPage(1, "WidgetKesTabEq");
    QVERIFY(page);
    screenshot(QStringLiteral("3-equalizer"));
    QQuickItem* fourth = FindVisual(page, QStringLiteral("preset10"));
    QVERIFY(fourth);
    QVERIFY(wheelIntoSight(fourth));
    QVERIFY(ClickItem(window(), fourth));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_state->eqIndex), 10, WaitMs);

    // The low end of the first band's slider, about -10 dB.
    // The custom preset's bands come from the headset a moment after the preset.
    QQuickItem* band = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((band = FindVisual(page, QStringLiteral("bandSlider0"))) && band->isEnabled(), WaitMs);
    QQuickItem* track = FindVisual(band, QStringLiteral("slider"));
    QVERIFY(track);
    const QPointF low(track->width() / 2, track->height() * 0.9);
    for (int notch = 0; notch < 60; ++notch) {
        if (viewport().adjusted(2, 2, -10, -10).contains(track->mapToScene(low)))
            break;
        QVERIFY(wheelIntoSight(track));
        const QPointF at(viewport().right() - 3, viewport().center().y());
        QWheelEvent wheel(at, window()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
        QGuiApplication::sendEvent(window(), &wheel);
        QTest::qWait(20);
    }
    screenshot(QStringLiteral("4-equalizer-scrolled"));
    QVERIFY(ClickItem(window(), track, low));
    QTRY_VERIFY_WITH_TIMEOUT(BandGains(page).value(0) <= -8, WaitMs);

    // By the keyboard: Tab to the third custom preset, Space.
    QQuickItem* third = FindVisual(page, QStringLiteral("preset9"));
    QVERIFY(third);
    onScreen(QStringLiteral("menuItem1"))->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(tabTo(third));
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_state->eqIndex), 9, WaitMs);
}

void TestE2eSmallScreens::eqFileDialogsOpenInsideTheWindow()
{
    QQuickItem* page = showPage(1, "WidgetKesTabEq");
    QVERIFY(page);
    // Load and Save act on a custom preset only.
    QQuickItem* fourth = FindVisual(page, QStringLiteral("preset10"));
    QVERIFY(fourth);
    QVERIFY(wheelIntoSight(fourth));
    QVERIFY(ClickItem(window(), fourth));
    QTRY_COMPARE_WITH_TIMEOUT(int(m_state->eqIndex), 10, WaitMs);
    for (const char* name : {"loadButton", "saveButton"}) {
        QQuickItem* button = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((button = FindVisual(page, QLatin1String(name))) && button->isEnabled(), WaitMs);
        QVERIFY2(wheelIntoSight(button), name);
        QVERIFY2(ClickItem(window(), button), name);
        QObject* dialog = nullptr;
        QTRY_VERIFY2_WITH_TIMEOUT((dialog = OpenPopup(window(), "QQuickFileDialogImpl")) != nullptr, name, WaitMs);
        QQuickItem* face = PopupFace(dialog);
        QVERIFY2(face, name);
        QTRY_VERIFY2(face->isVisible() && face->width() > 0, name);
        const QRectF box = face->mapRectToScene(QRectF(0, 0, face->width(), face->height()));
        QVERIFY2(QRectF(QPointF(0, 0), window()->size()).adjusted(-1, -1, 1, 1).contains(box),
                 qPrintable(QStringLiteral("%1's dialog at %2,%3 %4x%5 in a window of %6x%7")
                                .arg(QLatin1String(name))
                                .arg(box.x())
                                .arg(box.y())
                                .arg(box.width())
                                .arg(box.height())
                                .arg(window()->width())
                                .arg(window()->height())));
        screenshot(QStringLiteral("4-equalizer-") + QLatin1String(name));
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY2_WITH_TIMEOUT(!dialog->property("visible").toBool(), name, WaitMs);
    }
}

void TestE2eSmallScreens::factoryResetIsReached()
{
    QQuickItem* page = showPage(4, "WidgetKesTabProductSettings");
    QVERIFY(page);
    screenshot(QStringLiteral("5-settings"));
    // The firmware tile's last row, then the settings' last control, by the wheel.
    QQuickItem* changeLog = FindVisual(page, QStringLiteral("changeLogLink"));
    QVERIFY(changeLog);
    QVERIFY(wheelIntoSight(changeLog));
    screenshot(QStringLiteral("5-settings-change-log"));
    QQuickItem* reset = FindVisual(page, QStringLiteral("resetButton"));
    QVERIFY(reset);
    QVERIFY(wheelIntoSight(reset));
    screenshot(QStringLiteral("5-settings-reset"));
    QVERIFY(ClickItem(window(), reset));
    QObject* dialog = FindVisual(page, QStringLiteral("popupLoader"))->property("item").value<QObject*>();
    QVERIFY(IsA(dialog, "DlgFactoryReset"));
    QTRY_VERIFY(dialog->property("opened").toBool());
    screenshot(QStringLiteral("6-factory-reset"));
    // The dialog's frame lies within the window, its confirming button too.
    QQuickItem* face = PopupFace(dialog);
    const QRectF frame = face->mapRectToScene(QRectF(0, 0, face->width(), face->height()));
    QVERIFY2(
        QRectF(QPointF(0, 0), window()->size()).contains(frame),
        qPrintable(
            QStringLiteral("%1x%2 at %3,%4").arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y())));
    QCOMPARE(m_state->factoryResets, 0);
    QVERIFY(ClickItem(window(), FindVisual(face, QStringLiteral("confirmButton"))));
    QTRY_COMPARE_WITH_TIMEOUT(m_state->factoryResets, 1, WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->property("visible").toBool(), 30000);

    // By the keyboard: Tab to "Reset", Space opens the dialog, Escape closes it.
    onScreen(QStringLiteral("menuItem4"))->forceActiveFocus(Qt::TabFocusReason);
    QVERIFY(tabTo(reset));
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QCOMPARE(m_state->factoryResets, 1);
}

// The settings drawer reaches down to the window's bottom: its last row is inside it.
void TestE2eSmallScreens::settingsDrawerFits()
{
    QQuickItem* settings = FindVisual(Loaded(window(), "titleBarLoader"), QStringLiteral("button%1").arg(8));
    QVERIFY(ClickItem(window(), settings));
    QObject* drawer = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((drawer = OpenPopup(window(), "PopupAppSettings")) != nullptr, WaitMs);
    screenshot(QStringLiteral("7-settings-drawer"));
    for (const char* name : {"closeBtn", "traySwitch", "licenseLink", "collectLogsLink"}) {
        QQuickItem* item = FindVisual(PopupFace(drawer), QLatin1String(name));
        QVERIFY2(item, name);
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        QVERIFY2(QRectF(QPointF(0, 0), window()->size()).contains(box), name);
    }
    QTest::keyClick(window(), Qt::Key_Escape);
    QTRY_VERIFY(!drawer->property("visible").toBool());
}

// At a fractional scale the window's content lies between screen pixels: a pixel column that no
// part of a screen covers would let what lies below it show as a thin line down the window, on
// every page.
void TestE2eSmallScreens::pagesDrawNoStrayLines()
{
    // The last case moves the Sound page across until a tile lies against the side menu, where
    // the menu's and the page's clips meet.
    const std::tuple<int, const char*, bool> pages[] = {{0, "WidgetKesTabSound", false},
                                                        {1, "WidgetKesTabEq", false},
                                                        {4, "WidgetKesTabProductSettings", false},
                                                        {0, "WidgetKesTabSound", true}};
    for (const auto& [entry, type, scrolled] : pages) {
        QQuickItem* page = showPage(entry, type);
        QVERIFY2(page, type);
        if (scrolled) {
            QQuickItem* group = FindVisual(page, QStringLiteral("micFilterGroup"));
            QVERIFY(group);
            QVERIFY(wheelIntoSight(groupButton(group, QStringLiteral("High"))));
        }
        QSignalSpy swapped(window(), &QQuickWindow::frameSwapped);
        window()->update();
        QVERIFY(swapped.wait(WaitMs));
        const QImage picture = window()->grabWindow();
        const int line = ThinVerticalLine(picture, 20);
        if (line >= 0 && !qEnvironmentVariableIsEmpty("VELMOR_SCREENSHOT_DIR"))
            picture.save(QDir(qEnvironmentVariable("VELMOR_SCREENSHOT_DIR")).filePath(QLatin1String(type) + ".png"));
        QVERIFY2(line < 0, qPrintable(QStringLiteral("%1: a line down the window at x %2 of %3")
                                          .arg(QLatin1String(type))
                                          .arg(line)
                                          .arg(picture.width())));
    }
}

// Each band's frequency and gain stand apart from the next band's, however narrow the band area.
void TestE2eSmallScreens::bandLabelsKeepApart()
{
    QQuickItem* page = showPage(1, "WidgetKesTabEq");
    QVERIFY(page);
    for (const char* name : {"frequencyLabel", "valueLabel"}) {
        qreal lastRight = -1e9;
        QString lastText;
        for (int band = 0;; ++band) {
            QQuickItem* slider = FindVisual(page, QStringLiteral("bandSlider%1").arg(band));
            if (!slider)
                break;
            QQuickItem* label = FindVisual(slider, QLatin1String(name));
            QVERIFY(label);
            // The text is centred in its label.
            const qreal painted = label->property("contentWidth").toReal();
            const qreal centre = label->mapToScene(QPointF(label->width() / 2, 0)).x();
            const QString text = label->property("text").toString();
            QVERIFY2(centre - painted / 2 >= lastRight + 8, qPrintable(QStringLiteral("%1 ends at %2, %3 starts at %4")
                                                                           .arg(lastText)
                                                                           .arg(lastRight)
                                                                           .arg(text)
                                                                           .arg(centre - painted / 2)));
            lastRight = centre + painted / 2;
            lastText = text;
        }
        QVERIFY(!lastText.isEmpty());
    }
}

bool TestE2eSmallScreens::turnWheel(QQuickWindow* window, QPointF scenePoint, int button, int notches)
{
    // In the screen's own pixels, which the scale factor makes of the window's.
    const QPoint global = (window->mapToGlobal(scenePoint) * window->devicePixelRatio()).toPoint();
    QStringList arguments{QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                          QStringLiteral("click"),     QStringLiteral("--repeat"),  QString::number(notches),
                          QStringLiteral("--delay"),   QStringLiteral("30"),        QString::number(button)};
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

// A sideways wheel (the X pointer's buttons 6 and 7) moves a page that is too wide for its room
// across, also once the page has been scrolled down.
void TestE2eSmallScreens::sidewaysWheelScrollsAScrolledPage()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("needs xdotool");
    QQuickItem* page = showPage(0, "WidgetKesTabSound");
    QVERIFY(page);
    QQuickItem* view = scroller();
    if (view->property("contentWidth").toReal() <= view->width() ||
        view->property("contentHeight").toReal() <= view->height())
        QSKIP("the page fits its room one way or the other");
    // Over the room's middle, wherever the page has been moved.
    const QPointF at = viewport().center();
    QVERIFY(turnWheel(window(), at, 6, 10));
    QTRY_COMPARE_WITH_TIMEOUT(view->property("contentX").toReal(), 0.0, WaitMs);
    QVERIFY(turnWheel(window(), at, 7, 2));
    QTRY_VERIFY_WITH_TIMEOUT(view->property("contentX").toReal() > 0, WaitMs);

    QVERIFY(turnWheel(window(), at, 5, 20));
    QTRY_VERIFY_WITH_TIMEOUT(
        view->property("contentY").toReal() >= view->property("contentHeight").toReal() - view->height() - 0.5, WaitMs);
    screenshot(QStringLiteral("2-sound-scrolled-down"));
    QVERIFY(turnWheel(window(), at, 6, 10));
    QTRY_COMPARE_WITH_TIMEOUT(view->property("contentX").toReal(), 0.0, WaitMs);
    QVERIFY(turnWheel(window(), at, 7, 2));
    QTRY_VERIFY_WITH_TIMEOUT(view->property("contentX").toReal() > 0, WaitMs);
}

QQuickItem* TestE2eSmallScreens::customPresetShaped()
{
    QQuickItem* page = showPage(1, "WidgetKesTabEq");
    QQuickItem* fourth = page ? FindVisual(page, QStringLiteral("preset10")) : nullptr;
    if (!fourth || !wheelIntoSight(fourth) || !ClickItem(window(), fourth))
        return nullptr;
    QQuickItem* band = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                return m_state->eqIndex == 10 && (band = FindVisual(page, QStringLiteral("bandSlider0"))) &&
                       band->isEnabled();
            },
            WaitMs))
        return nullptr;
    if (BandGains(page).value(0) != 0)
        return page;
    QQuickItem* track = FindVisual(band, QStringLiteral("slider"));
    const QPointF high(track->width() / 2, track->height() * 0.3);
    if (!wheelIntoSight(track, high) || !ClickItem(window(), track, high))
        return nullptr;
    return QTest::qWaitFor([&] { return BandGains(page).value(0) > 0; }, WaitMs) ? page : nullptr;
}

// The equalizer's reset box opens with no button focused at every opening, however it is opened
// and whatever was focused in it the time before: one Space never flattens the preset.
void TestE2eSmallScreens::eqResetBoxOpensWithNoButtonFocused()
{
    QQuickItem* page = customPresetShaped();
    QVERIFY(page);
    QQuickItem* reset = FindVisual(page, QStringLiteral("resetButton"));
    QVERIFY(reset);
    QVERIFY(wheelIntoSight(reset));
    QVERIFY(ClickItem(window(), reset));
    QObject* box = FindVisual(page, QStringLiteral("popupLoader"))->property("item").value<QObject*>();
    QVERIFY(IsA(box, "DlgConfirmBox"));
    QTRY_VERIFY(box->property("opened").toBool());
    QQuickItem* face = PopupFace(box);
    QQuickItem* cancel = FindVisual(face, QStringLiteral("cancelButton"));
    QQuickItem* confirm = FindVisual(face, QStringLiteral("confirmButton"));
    QVERIFY(cancel && confirm);
    QVERIFY(!confirm->hasActiveFocus() && !cancel->hasActiveFocus());

    // Tab to Confirm, Space: the preset goes flat.
    for (int i = 0; i < 6 && !confirm->hasActiveFocus(); ++i)
        QTest::keyClick(window(), Qt::Key_Tab);
    QVERIFY(confirm->hasActiveFocus());
    QTest::keyClick(window(), Qt::Key_Space);
    QTRY_VERIFY(!box->property("visible").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(BandGains(page), QList<int>(BandGains(page).size(), 0), WaitMs);

    // Opened again, by the mouse and then by the keyboard: nothing is focused, and Space leaves
    // the box open and the preset as it is.
    QVERIFY(customPresetShaped());
    const QList<int> shaped = BandGains(page);
    for (const bool byKeyboard : {false, true}) {
        if (byKeyboard) {
            onScreen(QStringLiteral("menuItem1"))->forceActiveFocus(Qt::TabFocusReason);
            QVERIFY(tabTo(reset));
            QTest::keyClick(window(), Qt::Key_Space);
        } else {
            QVERIFY(wheelIntoSight(reset));
            QVERIFY(ClickItem(window(), reset));
        }
        QTRY_VERIFY(box->property("opened").toBool());
        QVERIFY2(!confirm->hasActiveFocus() && !cancel->hasActiveFocus(),
                 byKeyboard ? "opened by the keyboard" : "opened by the mouse");
        QVERIFY(!confirm->property("visualFocus").toBool());
        QTest::keyClick(window(), Qt::Key_Space);
        QVERIFY(box->property("opened").toBool());
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!box->property("visible").toBool());
        QCOMPARE(BandGains(page), shaped);
    }
}

// Maximize, then restore. A window manager maximizes the window within the room that panels
// leave, also a window that already fills it, and the window stays so; without one the window
// fills the screen by itself, still windowed. The second click gives the window back its place.
void TestE2eSmallScreens::maximizeAndRestore()
{
    QQuickWindow* root = window();
    QTRY_COMPARE(root->visibility(), QWindow::Windowed);
    const QRect normal = root->geometry();
    QQuickItem* maximize = FindVisual(Loaded(root, "titleBarLoader"), QStringLiteral("button%1").arg(MaximizeButton));
    QQuickItem* frame = FindVisual(root->contentItem(), QStringLiteral("frameLayout"));
    QVERIFY(maximize && frame);
    const qreal ratio = root->devicePixelRatio();
    const QSize pixels = screenPixels();
    // Whether the window fills that many of the screen's own pixels, give or take a pixel of its own.
    const auto fills = [ratio](int length, int screenPixels) { return qRound((length + 1) * ratio) >= screenPixels; };

    // The application sees the window manager that the test's X server runs
    // (VELMOR_TEST_WINDOW_MANAGER, "openbox" or "none"), or sees none.
    const bool managed = qEnvironmentVariable("VELMOR_TEST_WINDOW_MANAGER") == QLatin1String("openbox");
    QTRY_COMPARE_WITH_TIMEOUT(m_app.qmlFace().windowManaged(), managed, WaitMs);

    QVERIFY(ClickItem(root, maximize));
    QTRY_COMPARE_WITH_TIMEOUT(root->visibility(), QWindow::Maximized, WaitMs);
    if (managed) {
        QTRY_VERIFY(!frame->isVisible());
        // Everything but the panel, in the screen's own pixels.
        QTRY_VERIFY_WITH_TIMEOUT(
            fills(root->width(), pixels.width()) && fills(root->height(), pixels.height() - m_panelHeight), WaitMs);
        QVERIFY(root->x() >= 0 && root->y() >= 0);
        QVERIFY(qRound((root->y() + root->height()) * ratio) <= pixels.height() - m_panelHeight);
        screenshot(QStringLiteral("8-maximized"));
        // The window manager's answer is the last word: nothing takes the window out of it later.
        QSignalSpy visibility(root, &QWindow::visibilityChanged);
        QSignalSpy height(root, &QWindow::heightChanged);
        QVERIFY(!visibility.wait(3000));
        QCOMPARE(height.count(), 0);
        QCOMPARE(root->visibility(), QWindow::Maximized);
    } else {
        // Found unanswered, the window fills the whole screen itself, resize areas and all.
        QTRY_VERIFY2_WITH_TIMEOUT(root->visibility() == QWindow::Windowed && frame->isVisible() &&
                                      fills(root->width(), pixels.width()) && fills(root->height(), pixels.height()),
                                  qPrintable(QStringLiteral("visibility %1, resize areas %2, %3,%4 %5x%6")
                                                 .arg(root->visibility())
                                                 .arg(frame->isVisible())
                                                 .arg(root->x())
                                                 .arg(root->y())
                                                 .arg(root->width())
                                                 .arg(root->height())),
                                  WaitMs);
        QVERIFY(qRound((root->x() + root->width()) * ratio) <= pixels.width());
        QVERIFY(qRound((root->y() + root->height()) * ratio) <= pixels.height());
        screenshot(QStringLiteral("8-maximized"));
    }

    QVERIFY(ClickItem(root, maximize));
    QTRY_VERIFY_WITH_TIMEOUT(root->visibility() == QWindow::Windowed && frame->isVisible(), WaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(root->geometry(), normal, WaitMs);
}

void TestE2eSmallScreens::cleanupTestCase()
{
    m_run.reset();
    m_headset.reset();
}

int main(int argc, char** argv)
{
    QTEST_SET_MAIN_SOURCE_PATH
    return RunWithApp<TestE2eSmallScreens>(argc, argv, {.legalTermsAccepted = true, .firstFrameOnly = true});
}

#include "tst_e2e_small_screens.moc"
