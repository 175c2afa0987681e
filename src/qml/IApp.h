#pragma once

#include <QObject>
#include <QString>

class QJSEngine;
class QQmlEngine;

namespace Theme {
class ITheme;
}

namespace UIModels {
class IUIModel;
}

namespace UIMediators {
class UIAppMediator;
class UINotificationsMediator;
} // namespace UIMediators

Q_MOC_INCLUDE("theme/ITheme.h")
Q_MOC_INCLUDE("ui_models/IUIModel.h")
Q_MOC_INCLUDE("ui_mediators/UIAppMediator.h")
Q_MOC_INCLUDE("ui_mediators/UINotificationsMediator.h")

namespace Qml {

// What the screens see of the application object: the QML singleton "App" of the module
// "Velmor" (QmlTypes.h declares it there), and the one declaration of its members. The
// application object (a QApplication, which QML cannot take as a singleton type of its own)
// answers through a face of this class (App.cpp) that reads its state, and emits the change
// signals below on it; a test answers with a face of its own (tests/qml/TestApp.h). A member for
// the screens is declared here, and answered in those faces. Each engine is given its object with
// Provide() before it loads a component that names App.
class IApp : public QObject {
    Q_OBJECT
    // The theme every screen draws with.
    Q_PROPERTY(Theme::ITheme* theme READ theme NOTIFY themeChanged)
    // The UI model of the current device, null until the first choice, and the two application
    // mediators.
    Q_PROPERTY(UIModels::IUIModel* uiModel READ uiModel NOTIFY uiModelChanged)
    // The UI model type (UIModel.Kestrin, UIModel.Solvarine) of a device whose set-up is under
    // way, until its model is the current one; UIModel.Unknown when there is none. The window
    // builds that device's screen meanwhile, unseen.
    Q_PROPERTY(int settingUpModelType READ settingUpModelType NOTIFY settingUpModelTypeChanged)
    Q_PROPERTY(UIMediators::UIAppMediator* appMediator READ appMediator NOTIFY appMediatorChanged)
    Q_PROPERTY(UIMediators::UINotificationsMediator* notificationsMediator READ notificationsMediator NOTIFY
                   notificationsMediatorChanged)
    Q_PROPERTY(bool animationsEnabled READ animationsEnabled NOTIFY animationsEnabledChanged)
    // Instance id of the device last made current, truncated; -1 before the first.
    Q_PROPERTY(int deviceId READ deviceId NOTIFY deviceIdChanged)
    // False until the device bus's first probe has finished and the device it found, if any, has
    // been taken in: until then the window must not claim that no device is connected.
    Q_PROPERTY(bool deviceSearchDone READ deviceSearchDone NOTIFY deviceSearchDoneChanged)
    // True once the start-up's first-frame event has come (watchFirstFrame); never reset.
    Q_PROPERTY(bool firstFrameShown READ firstFrameShown NOTIFY firstFrameShownChanged)
    // False while nothing composites the window: its transparent corners would show black, so
    // the window draws square ones.
    Q_PROPERTY(bool windowCompositing READ windowCompositing NOTIFY windowCompositingChanged)
    // False while no window manager manages the window: nothing answers a request to maximize
    // it, so the window fills the screen by itself.
    Q_PROPERTY(bool windowManaged READ windowManaged NOTIFY windowManagedChanged)
    Q_PROPERTY(QString applicationName READ applicationName CONSTANT)
    Q_PROPERTY(QString applicationVersion READ applicationVersion CONSTANT)

public:
    explicit IApp(QObject* parent = nullptr);
    ~IApp() override;

    // The singleton's factory: the object given to `engine` with Provide(), which stays the
    // caller's.
    static IApp* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    // Makes `app` the App of the components that `engine` loads from now on; `app` must outlive
    // the engine's use of it.
    static void Provide(QQmlEngine& engine, IApp& app);

    virtual Theme::ITheme* theme() const = 0;
    virtual UIModels::IUIModel* uiModel() const = 0;
    virtual int settingUpModelType() const { return 0; }
    virtual UIMediators::UIAppMediator* appMediator() const = 0;
    virtual UIMediators::UINotificationsMediator* notificationsMediator() const = 0;
    virtual bool animationsEnabled() const = 0;
    virtual int deviceId() const { return -1; }
    virtual bool deviceSearchDone() const = 0;
    virtual bool firstFrameShown() const = 0;
    virtual bool windowCompositing() const = 0;
    virtual bool windowManaged() const { return true; }
    // The application's name and version as the start-up sets them.
    QString applicationName() const;
    QString applicationVersion() const;

    // 1: the headset family, 2: the serial-port device; any other number is ignored.
    Q_INVOKABLE virtual void selectDevice(int type) = 0;
    // While allowed, a removed current device is replaced by the simulated headset.
    Q_INVOKABLE virtual void setSimulationAllowed(bool allowed) = 0;
    Q_INVOKABLE virtual void setCursor(int cursor) = 0;
    Q_INVOKABLE virtual void restoreCursor() = 0;
    // The whole file decoded as UTF-8; empty when it cannot be read.
    Q_INVOKABLE virtual QString readTextFile(const QString& path) const = 0;
    // Opens the platform's permission settings where a platform needs them.
    Q_INVOKABLE virtual void openPermissions() = 0;
    // Ends the event loop with `returnCode`.
    Q_INVOKABLE virtual void exit(int returnCode) = 0;
    // The window names itself for the first-frame event (firstFrameShown).
    Q_INVOKABLE virtual void watchFirstFrame(QObject* window) = 0;
    // The window shows its first content.
    Q_INVOKABLE virtual void windowContentShown() = 0;

signals:
    // Another start of the program asked this one to show its window.
    void showAppWindow();
    // Declared for the window; nothing on this platform emits them.
    void quitApp();
    void requestInputMonitoring();
    void themeChanged();
    void uiModelChanged();
    void settingUpModelTypeChanged();
    void appMediatorChanged();
    void notificationsMediatorChanged();
    void animationsEnabledChanged();
    void deviceIdChanged();
    void deviceSearchDoneChanged();
    void firstFrameShownChanged();
    void windowCompositingChanged();
    void windowManagedChanged();
};

} // namespace Qml
