#pragma once

#include "core/DeviceType.h"
#include "devices/DeviceProxy.h"
#include "qml/IApp.h"
#include "ui_models/IAppServices.h"

#include <QApplication>

#include <future>
#include <memory>
#include <vector>

class IncubationPacer;
class QQmlEngine;
class QTimer;

namespace Utils {
class BackgroundRun;
}

namespace Platform {
class AppExtensions;
class IHwBus;
class NetworkUpdater;
class WindowCompositing;
class WindowManagement;
} // namespace Platform

namespace Theme {
class ITheme;
}

namespace UIMediators {
class UIAppMediator;
class UINotificationsMediator;
} // namespace UIMediators

namespace UIModels {
class IUIModel;
class UIKestrinModel;
class UISolvarineModel;
class UIStubModel;
} // namespace UIModels

class AppQmlFace;

// The application object, the composition root: it builds and owns every long-lived object,
// keeps the list of known devices (the simulated headset first, then the hardware devices in
// order of arrival), decides which device is current and which UI model the window shows, and
// runs the six-hourly update checks.
//
// QML sees it as the singleton "App" of the module Velmor, whose members Qml::IApp declares, the
// one place where they are declared: this object answers through a face of that type (a
// QApplication cannot be a QML singleton type of its own), which reads this object's state and
// whose change signals this object emits. A new member for QML goes in Qml::IApp and in that face
// (App.cpp), beside the state it shows.
//
// A QApplication (not only a QGuiApplication): the tray icon of Qt.labs.platform needs Qt Widgets
// on Linux. Its name and version reach QML as App.applicationName and App.applicationVersion.
class App : public QApplication, public UIModels::IAppServices {
    Q_OBJECT

public:
    // `argc` must outlive the object, as for every QApplication.
    App(int& argc, char** argv);
    // With a device bus of the caller's (tests).
    App(int& argc, char** argv, std::unique_ptr<Platform::IHwBus> bus);
    // Waits for no thread beyond a moment: start-up work still running by then (a library load on
    // a machine busy with other work) is left to the end of the process, which then ends at once,
    // once everything is saved.
    ~App() override;

    // Runs the event loop (exec) and keeps its exit code, which the run ends with.
    int run();
    // How long the end of the run waits for the start-up's background work.
    static constexpr int BackgroundWorkGraceMs = 750;

    // What QML sees of this object; tests read its values and watch its signals. It is this
    // object's child named "App", so that a probe that knows none of these classes finds it.
    Qml::IApp& qmlFace() const;

    // The one first-frame event of the start-up: what the window's first frame does not need
    // waits for it, so that it does not compete with that frame for the cores, and comes a
    // moment after that frame, so that it does not hold up the answer to a click on what the
    // frame shows (nor a headset's values just set up). Once it has come, the app-update and news
    // checks run and the window's tray icon is made. The TLS back end that their requests need
    // loads on a thread of its own from the first request on (a device's firmware check may come
    // first); requests wait for it without holding up this thread. The window names itself here
    // (App.watchFirstFrame) when it is created and draws its first frame once its title bar (and
    // the first screen, as a rule) is whole; should it draw nothing (it stays hidden, or the hook
    // is lost), the event comes after the fallback time all the same, with a warning in the log.
    // App.firstFrameShown turns true with it and is never reset.
    void watchFirstFrame(QObject* window);
    // The window shows its first content (App.windowContentShown): from now on the building goes
    // in short slices, so that the window stays smooth.
    void windowContentShown();
    // Replaces the platform's compositing check (tests).
    void setWindowCompositing(std::unique_ptr<Platform::WindowCompositing> check);
    static constexpr int FirstFrameFallbackMs = 3000;
    // How long after the first frame the event comes.
    static constexpr int FirstFrameSettleMs = 250;
    // Counted from now. Tests that cover the frame path set it beyond their own timeout, so
    // that a lost frame hook fails them instead of passing on the fallback.
    void setFirstFrameFallbackMs(int ms);
    // Builds the engine's asynchronous objects (the window's title bar and screens) a slice per
    // event-loop turn. Called once the window is loaded: the window installs a controller of its
    // own while it is created.
    void takeOverIncubation(QQmlEngine& engine);

    // UIModels::IAppServices
    Preferences* getPreferences() const override { return m_preferences; }
    Platform::NetworkUpdater* getNetworkUpdater() const override { return m_networkUpdater; }
    Platform::IHwBus* getHwBus() const override { return m_hwBus.get(); }
    // 1: the headset family, 2: the serial-port device; any other number is ignored. Makes the
    // first connected device of that kind current, else its simulated counterpart.
    void selectDevice(int type) override;
    void beginActivity() override;
    void endActivity() override;
    bool areAnimationsEnabled() const override;

    // While allowed, a removed current device is replaced by the simulated headset, which stays
    // current (a firmware update, a factory reset, a driver reinstall, a pairing).
    void setSimulationAllowed(bool allowed);
    // Ends the event loop for good (the process was asked to stop). A later start's request to
    // show the window is no longer taken from now on, not only once the loop has ended: that
    // start waits for this one to end instead and shows its own.
    void endRun(int exitCode);
    void setCursor(int cursor);
    void restoreCursor();
    // The whole file decoded as UTF-8; empty when it cannot be read.
    QString readTextFile(const QString& path) const;

    // Makes `device` current; true when the proxy took it (also when it already was current).
    bool setDevice(const std::shared_ptr<Devices::IDeviceImpl>& device);

    // Makes this object the QML singleton App of the components that `engine` loads from now on.
    void provideTo(QQmlEngine& engine);

    // For tests and diagnostics.
    const Devices::DeviceProxy& deviceProxy() const { return m_deviceProxy; }
    const std::vector<std::shared_ptr<Devices::IDeviceImpl>>& devices() const { return m_devices; }
    UIModels::IUIModel* stubModel() const;
    UIModels::UIKestrinModel* kestrinModel() const { return m_kestrinModel; }
    UIModels::IUIModel* solvarineModel() const;

private slots:
    void onModelReady();
    void onDeviceReady();
    void onDeviceLost();
    void onUpdatesTimeout();
    void onDeviceArrival(const Devices::SharedDeviceImpl& device);
    void onDeviceRemoval(const Devices::SharedDeviceImpl& device);
    void onDeviceSetUpStarted(DeviceType type);
    void onDeviceSetUpEnded();
    void onNotPermitted() { }
    void runBus();
    void onFirstProbeDone();
    void runStartupChecks();
    void registerFontsInBackground();
    void onFirstFrame();
    void onFirstFrameSettled();
    void onFirstFrameFallback();

private:
    void waitForFonts();
    void initHwBus();
    void chooseUiModel(DeviceType type);
    void setSettingUpModelType(int modelType);
    void setSimulation(DeviceType type);
    void trySetHwDevice(DeviceType type);
    void checkFirmware(DeviceType type);

    friend class AppQmlFace;

    Preferences* m_preferences;
    // What QML sees of this object (a child).
    AppQmlFace* m_qmlFace;
    std::unique_ptr<Platform::AppExtensions> m_extensions;
    std::unique_ptr<Platform::WindowCompositing> m_windowCompositing;
    std::unique_ptr<Platform::WindowManagement> m_windowManagement;
    Platform::NetworkUpdater* m_networkUpdater;
    UIMediators::UIAppMediator* m_appMediator;
    UIMediators::UINotificationsMediator* m_notificationsMediator;
    Devices::DeviceProxy m_deviceProxy;
    Theme::ITheme* m_theme; // child
    UIModels::UIStubModel* m_stubModel;
    UIModels::UIKestrinModel* m_kestrinModel;
    UIModels::UISolvarineModel* m_solvarineModel;
    UIModels::IUIModel* m_currentUiModel = nullptr; // not owned
    QTimer* m_updatesTimer;
    std::vector<std::shared_ptr<Devices::IDeviceImpl>> m_devices;
    std::unique_ptr<Platform::IHwBus> m_hwBus;
    size_t m_simulatedCount = 0;
    int m_deviceId = -1;
    int m_settingUpModelType = 0;
    bool m_simulationAllowed = false;
    bool m_deviceSearchDone = false;
    bool m_startupChecksDone = false;
    bool m_firstFrameShown = false;
    QTimer* m_firstFrameFallback;
    QTimer* m_firstFrameSettle;
    // Outlives the engine that it paces: the engine is made after the application object.
    std::unique_ptr<IncubationPacer> m_incubationPacer;
    // The registration of the application fonts, on a thread of its own from the start, which
    // then prepares what the first screen's texts and pictures need.
    std::future<int> m_fontsRegistered;
    std::unique_ptr<Utils::BackgroundRun> m_fontsRun;
    // Asks the desktop for its animation setting at the start.
    std::unique_ptr<Utils::BackgroundRun> m_animationsQuery;
    // The exit code of the event loop; -1 when the run ends before it ran.
    int m_exitCode = -1;
};
