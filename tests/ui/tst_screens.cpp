// The device screens loaded headless from the real QML module, against the real headset UI model
// and its mediators over the in-memory test headset (TestBackend). Each screens/tst_*.qml file is
// a test of its own; the singleton App gives it the theme, the UI model and a way to plug headsets.

#include "TestBackend.h"
#include "qml/IApp.h"
#include "ui_models/QmlEnumTypes.h"

#include "support/TestAppData.h"
#include "support/devices/TestKestrinDevice.h"
#include "theme/ApplicationFonts.h"
#include "theme/DarkTheme.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMutex>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>
#include <QtQuickTest>

#include <memory>
#include <type_traits>

using TestSupport::TestKestrinDevice;

// Qt Quick's own account of every picture it decodes ("qt.quick.image": the file, its size and
// the size it is decoded at), kept from the moment a test asks for it. Decoding runs on Qt
// Quick's loader thread, hence the lock.
namespace ImageDecodes {
QMutex mutex;
QStringList lines;
QtMessageHandler previous = nullptr;

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (context.category && qstrcmp(context.category, "qt.quick.image") == 0) {
        QMutexLocker lock(&mutex);
        lines.append(message);
        return;
    }
    if (previous)
        previous(type, context, message);
}

void Start()
{
    QMutexLocker lock(&mutex);
    if (previous)
        return;
    previous = qInstallMessageHandler(Handle);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.quick.image.debug=true"));
}
} // namespace ImageDecodes

// The application object as the screens see it: the real dark theme, a switchable animation
// setting, the current UI model, the real notifications mediator, and a record of every address
// handed to the desktop (nothing is opened). The models and mediators are the backend's.
class ScreensTestApp : public Qml::IApp {
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)

public:
    ScreensTestApp(TestBackend& backend, QObject* parent)
        : Qml::IApp(parent)
        , m_theme(new Theme::DarkTheme(this))
        , m_backend(backend)
    {
    }
    ~ScreensTestApp() override
    {
        for (const char* scheme : CapturedSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }

    Theme::ITheme* theme() const override { return m_theme; }
    bool animationsEnabled() const override { return m_animationsEnabled; }
    Q_INVOKABLE void setAnimationsEnabled(bool enabled)
    {
        if (enabled == m_animationsEnabled)
            return;
        m_animationsEnabled = enabled;
        emit animationsEnabledChanged();
    }
    UIMediators::UIAppMediator* appMediator() const override { return nullptr; }
    bool deviceSearchDone() const override { return true; }
    bool firstFrameShown() const override { return true; }
    bool windowCompositing() const override { return true; }
    QStringList openedUrls() const { return m_openedUrls; }
    Q_INVOKABLE void clearOpenedUrls()
    {
        m_openedUrls.clear();
        emit openedUrlsChanged();
    }
    void captureOpenedUrls()
    {
        for (const char* scheme : CapturedSchemes)
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openUrl");
    }

    UIModels::IUIModel* uiModel() const override { return m_uiModel; }
    UIMediators::UINotificationsMediator* notificationsMediator() const override
    {
        return m_backend.notificationsMediator();
    }

    // Makes a new headset current and the headset UI model App's model. `category` is the
    // UIModel.Category number (1 simulated, 2 hardware). The headset has its four custom presets,
    // flat; `values` may give its starting battery, micMute, gameChatMix, noiseReduction,
    // sidetone, sidetoneLevel, maxSidetoneLevel, eqIndex, vpLevel, autoPowerOff and ampGain.
    Q_INVOKABLE void plugHeadset(int type, int category, bool dongle = false, bool fwOnly = false,
                                 const QVariantMap& values = {})
    {
        QVariantMap options = values;
        options.insert(QStringLiteral("type"), type);
        options.insert(QStringLiteral("category"), category);
        options.insert(QStringLiteral("dongle"), dongle);
        options.insert(QStringLiteral("fwOnly"), fwOnly);
        m_backend.plugHeadset(options);
        setUiModel(m_backend.kestrinModel());
    }
    // The headset refuses every later write (as when its HID writes fail).
    Q_INVOKABLE void setRefuseWrites(bool refuse)
    {
        if (TestKestrinDevice* headset = m_backend.headset())
            headset->refuseWrites(refuse);
    }
    // A change made on the headset itself, which only polling can find.
    Q_INVOKABLE void changeOnHeadset(int gameChatMix)
    {
        if (TestKestrinDevice* headset = m_backend.headset())
            headset->onHeadset([gameChatMix](TestKestrinDevice::State& s) { s.gameChatMix = uint8_t(gameChatMix); });
    }
    Q_INVOKABLE int headsetGameChatMix() const
    {
        const TestKestrinDevice* headset = m_backend.headset();
        return headset ? headset->headset().gameChatMix : -1;
    }
    Q_INVOKABLE int headsetBandGain(int preset, int band) const
    {
        const TestKestrinDevice* headset = m_backend.headset();
        if (!headset)
            return -100;
        const auto presets = headset->headset().bands;
        const auto it = presets.find(static_cast<uint8_t>(preset));
        if (it == presets.end())
            return -100;
        return band >= 0 && band < int(it->second.size()) ? it->second[size_t(band)].gain : -100;
    }
    Q_INVOKABLE int headsetFactoryResets() const
    {
        const TestKestrinDevice* headset = m_backend.headset();
        return headset ? int(headset->calls(QStringLiteral("factoryReset")).size()) : -1;
    }
    Q_INVOKABLE void selectSolvarine() { setUiModel(m_backend.solvarineModel()); }

    // What the dialogs ask of the application object, recorded as "setSimulationAllowed(true)".
    void setSimulationAllowed(bool allowed) override
    {
        m_calls.append(QStringLiteral("setSimulationAllowed(%1)").arg(allowed ? "true" : "false"));
    }
    Q_INVOKABLE QStringList calls() const { return m_calls; }

    // Files for the EQ page: a file of the test's own folder, written as signed bytes, and its
    // content read back the same way (empty when it cannot be read).
    Q_INVOKABLE QUrl fileUrl(const QString& name) const { return QUrl::fromLocalFile(m_files.filePath(name)); }
    // Starts keeping Qt Quick's line for every picture decoded from now on.
    Q_INVOKABLE void recordImageDecodes() { ImageDecodes::Start(); }
    Q_INVOKABLE QStringList imageDecodes() const
    {
        QMutexLocker lock(&ImageDecodes::mutex);
        return ImageDecodes::lines;
    }
    Q_INVOKABLE QUrl folderUrl() const { return QUrl::fromLocalFile(m_files.path()); }
    Q_INVOKABLE bool writeBytes(const QString& name, const QVariantList& values) const
    {
        QByteArray bytes;
        for (const QVariant& value : values)
            bytes.append(static_cast<char>(static_cast<int8_t>(value.toInt())));
        QFile file(m_files.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    Q_INVOKABLE QVariantList readBytes(const QString& name) const
    {
        QFile file(m_files.filePath(name));
        QVariantList values;
        if (!file.open(QIODevice::ReadOnly))
            return values;
        for (const char byte : file.readAll())
            values.append(int(static_cast<int8_t>(byte)));
        return values;
    }
    Q_INVOKABLE void unplug()
    {
        setUiModel(nullptr);
        m_backend.unplug();
    }

public slots:
    void openUrl(const QUrl& url)
    {
        m_openedUrls.append(url.toString());
        emit openedUrlsChanged();
    }

    // The rest of App's invokables do nothing here.
    void selectDevice(int) override { }
    void setCursor(int) override { }
    void restoreCursor() override { }
    QString readTextFile(const QString&) const override { return {}; }
    void openPermissions() override { }
    void exit(int) override { }
    void watchFirstFrame(QObject*) override { }
    void windowContentShown() override { }

signals:
    void openedUrlsChanged();

private:
    static constexpr const char* CapturedSchemes[] = {"", "http", "https", "mailto", "file"};

    void setUiModel(UIModels::IUIModel* model)
    {
        if (m_uiModel == model)
            return;
        m_uiModel = model;
        emit uiModelChanged();
    }

    Theme::ITheme* m_theme;
    TestBackend& m_backend;
    bool m_animationsEnabled = true;
    QStringList m_openedUrls;
    QStringList m_calls;
    QTemporaryDir m_files;
    UIModels::IUIModel* m_uiModel = nullptr;
};

class ScreensSetup : public QObject {
    Q_OBJECT

public slots:
    void applicationAvailable()
    {
        if (!qEnvironmentVariableIsSet("QT_QUICK_CONTROLS_HOVER_ENABLED"))
            qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
        TestSupport::UseTestAppData();
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.48"));
        Theme::RegisterApplicationFonts();
        UIModels::RegisterQmlEnumTypes();
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral(":/qml"));
        auto* backend = new TestBackend(engine);
        auto* app = new ScreensTestApp(*backend, engine);
        app->captureOpenedUrls();
        Qml::IApp::Provide(*engine, *app);
        // The test files name them too, without importing the module.
        engine->rootContext()->setContextProperty(QStringLiteral("App"), app);
        engine->rootContext()->setContextProperty(QStringLiteral("Backend"), backend);
    }

    void cleanupTestCase()
    {
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};

QUICK_TEST_MAIN_WITH_SETUP(tst_screens, ScreensSetup)

#include "tst_screens.moc"
