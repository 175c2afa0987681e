#pragma once

#include "devices/DeviceProxy.h"
#include "platform/IHwBus.h"
#include "ui_mediators/UIAppMediator.h"
#include "ui_mediators/UINotificationsMediator.h"
#include "ui_models/IAppServices.h"
#include "ui_models/IUIModel.h"
#include "ui_models/UIKestrinModel.h"
#include "ui_models/UISolvarineModel.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class Preferences;

namespace Platform {
class NetworkUpdater;
}

namespace TestNet {
class TestHttpServer;
}

namespace TestSupport {
class ScriptedDfuLibrary;
class ScriptedDriversUninstaller;
class TestKestrinDevice;
} // namespace TestSupport

// What lies below the screens in the QML tests, built as the application builds it: the real app
// and notifications mediators and the real UI models, over real preferences in the test's private
// data folder, a real network updater whose hosts are a local HTTPS server, a device proxy that
// holds in-memory test headsets (or the application's simulated headset), and, below the firmware
// mediator, the real firmware updater over a scripted chip library and a scripted driver remover.
// A test reaches every state of the screens through these: it serves manifests and news, plugs
// headsets, steps the chip library, ends the driver removal and writes the preferences.
//
// Recorded in App.calls: a dongle pairing asked of the device bus ("tryPairKestrinDongle()"),
// every firmware updater that the firmware mediator makes ("fwUpdater(<image file>)") and every
// device selection asked of the application ("selectDevice(1)").
//
// reset() starts afresh: everything is deleted and built again over empty data, so a test calls it
// in its init() and then gives App the objects it needs.
class TestBackend final : public QObject, public UIModels::IAppServices {
    Q_OBJECT
    Q_PROPERTY(UIMediators::UIAppMediator* appMediator READ appMediator NOTIFY rebuilt)
    Q_PROPERTY(UIMediators::UINotificationsMediator* notificationsMediator READ notificationsMediator NOTIFY rebuilt)
    Q_PROPERTY(UIModels::IUIModel* stubModel READ stubModel NOTIFY rebuilt)
    Q_PROPERTY(UIModels::UIKestrinModel* kestrinModel READ kestrinModel NOTIFY rebuilt)
    Q_PROPERTY(UIModels::UISolvarineModel* solvarineModel READ solvarineModel NOTIFY rebuilt)
    // Every installer the app mediator asked to start, by file name.
    Q_PROPERTY(QStringList installers READ installers NOTIFY installersChanged)
    // Whether the installer starts when asked (true by default).
    Q_PROPERTY(bool installerStarts MEMBER m_installerStarts NOTIFY installerStartsChanged)
    // Whether a headset or dongle of the family is connected, as the driver remover asks first.
    Q_PROPERTY(bool familyConnected MEMBER m_familyConnected NOTIFY familyConnectedChanged)

public:
    explicit TestBackend(QObject* parent = nullptr);
    ~TestBackend() override;

    UIMediators::UIAppMediator* appMediator() const { return m_appMediator; }
    UIMediators::UINotificationsMediator* notificationsMediator() const { return m_notificationsMediator; }
    UIModels::IUIModel* stubModel() const { return m_stubModel; }
    UIModels::UIKestrinModel* kestrinModel() const { return m_kestrinModel; }
    UIModels::UISolvarineModel* solvarineModel() const { return m_solvarineModel; }
    QStringList installers() const { return m_installers; }
    // The headset plugged last, while it is current; null otherwise.
    TestSupport::TestKestrinDevice* headset() const;

    // Deletes everything and builds it again over empty data (the log files stay). Objects that
    // the previous test left for deletion are deleted first.
    Q_INVOKABLE void reset();

    // ---- Preferences, as the settings file holds them ----
    Q_INVOKABLE void setEulaAccepted(bool accepted);
    Q_INVOKABLE void setMinimizeToTray(bool on);

    // ---- Devices ----
    // Makes a new test headset current. `options`: type (a UIKestrinModel.KestrinType, Kestrin_2
    // by default), category (a UIModel.Category, Hardware by default), dongle, fwOnly; and its
    // state: battery, micMute, fwVersion, dongleFwVersion, autoPowerOff, gameChatMix,
    // noiseReduction, sidetone, sidetoneLevel, maxSidetoneLevel, eqIndex, vpLevel, ampGain. With
    // batteryUnread the headset refuses the first reading of its battery level, as one that has
    // just connected has none yet.
    Q_INVOKABLE void plugHeadset(const QVariantMap& options = {});
    // The application's simulated headset becomes current, as when a headset is removed while
    // simulation is allowed.
    Q_INVOKABLE void simulateHeadset();
    // The null device becomes current.
    Q_INVOKABLE void unplug();
    // What reached the current test headset, each as "operation arguments" (TestKestrinDevice).
    Q_INVOKABLE QStringList headsetCalls(const QString& prefix = QString()) const;

    // ---- The local update and news hosts ----
    // The app-update descriptor offering `version`, and its installer. `faults` may name a fault
    // for "descriptor" and for "installer": "held" (answered only by release()), "notFound",
    // "serverError" or "none".
    Q_INVOKABLE void offerApp(const QString& version, const QVariantMap& faults = {});
    // Sets the fault of the descriptor or the installer from now on (as offerApp names them).
    Q_INVOKABLE void setAppFault(const QString& what, const QString& fault);
    // The network updater's check of the descriptor, as the application runs it.
    Q_INVOKABLE void checkApp();
    // Answers the held requests.
    Q_INVOKABLE void release();
    // Requests of the installer that reached the server.
    Q_INVOKABLE int installerRequests() const;

    // A firmware manifest of `version` for a KestrinType, with an image for each hardware
    // variant, checked at once; the updater downloads the image into its cache.
    Q_INVOKABLE void offerFirmware(int kestrinType, const QString& version);
    // The rollback list of a KestrinType (its older versions, each a manifest of its own); the
    // firmware mediator asks for it when a headset of the type is ready.
    Q_INVOKABLE void offerRollback(int kestrinType, const QStringList& versions);
    // The older versions of a KestrinType that the network updater has listed.
    Q_INVOKABLE QStringList rollbackVersions(int kestrinType) const;
    // Whether this system can install firmware (the firmware mediator's canInstallFw). Set before
    // the screen that shows it is made: the mediator announces it as constant.
    Q_INVOKABLE void setFirmwareInstallable(bool installable);

    // ---- The chip library below the firmware updater ----
    // True once the updater has started the transfer (and until the library is closed).
    Q_INVOKABLE bool firmwareTransferring() const;
    // The library reports a transfer percentage, the image ready to apply, the update done, or
    // failed. Only while the library is open.
    Q_INVOKABLE void firmwareProgress(int percent);
    Q_INVOKABLE void firmwareReadyToApply();
    Q_INVOKABLE void firmwareDone();
    Q_INVOKABLE void firmwareFailed();
    // The library is missing, so that the updater refuses to start.
    Q_INVOKABLE void setFirmwareLibraryAvailable(bool available);

    // ---- The driver remover below the firmware mediator ----
    // Ends the running removal with an uninstaller status (Platform::IKestrinDriversUninstaller:
    // 2 done, 3 device connected, 4 no elevation, 5 failed).
    Q_INVOKABLE void endDriverRemoval(int status);
    Q_INVOKABLE int driverRemovalsStarted() const;

    // ---- News, on a calendar fixed at 12 December 2026 ----
    // Rebuilds the notifications mediator over a cache file holding `items`, as at a start of the
    // application. Each item: typeRole (UINotificationsModel.Text or Image), dataRole, linkRole,
    // dateRole (10 December 2026 unless given), isSeenRole, isHiddenRole; an id of its own.
    Q_INVOKABLE void startWithNews(const QVariantList& items);
    // Serves a news feed of the items shown so far (with their marks kept by id) followed by
    // `items`, and fetches it; the list changes once newsUpdates has grown.
    Q_INVOKABLE void addNews(const QVariantList& items);
    // Serves the feed again with another text for the downloaded item shown at proxy row `row`,
    // and fetches it.
    Q_INVOKABLE void changeNewsText(int row, const QString& text);
    // All rows seen, then `unseen` new items fetched: the unseen count becomes `unseen` once
    // newsUpdates has grown (at once for 0).
    Q_INVOKABLE void showUnseenNews(int unseen);
    // Feeds the notifications updater has delivered since the last reset.
    Q_INVOKABLE int newsUpdates() const { return m_newsUpdates; }
    // The list the drawer shows: its row count, and a row by role name.
    Q_INVOKABLE int newsCount() const;
    Q_INVOKABLE QVariantMap newsRow(int row) const;

    // ---- Files ----
    // A file in a private folder of this backend, as a URL; whether such a file exists.
    Q_INVOKABLE QUrl fileUrl(const QString& name) const;
    Q_INVOKABLE bool fileExists(const QUrl& url) const;

    // UIModels::IAppServices
    Preferences* getPreferences() const override { return m_preferences; }
    Platform::NetworkUpdater* getNetworkUpdater() const override { return m_updater; }
    Platform::IHwBus* getHwBus() const override;
    void selectDevice(int type) override;
    // Nothing here to keep awake.
    void beginActivity() override { }
    void endActivity() override { }
    bool areAnimationsEnabled() const override { return true; }

signals:
    void rebuilt();
    void installersChanged();
    void installerStartsChanged();
    void familyConnectedChanged();

private:
    class RecordingBus;
    class Installer;

    void build();
    void tearDown();
    void applyPlatformServices();
    void setToday(const QDate& date);
    QByteArray newsFeed() const;
    void fetchNews();
    QJsonObject newsItem(const QVariantMap& row);
    QString kestrinManifestPath(int kestrinType) const;

    std::unique_ptr<TestNet::TestHttpServer> m_server;
    std::unique_ptr<RecordingBus> m_bus;
    std::unique_ptr<TestSupport::ScriptedDfuLibrary> m_dfu;
    std::unique_ptr<QTemporaryDir> m_files;
    Preferences* m_preferences = nullptr;
    Platform::NetworkUpdater* m_updater = nullptr;
    UIMediators::UIAppMediator* m_appMediator = nullptr;
    UIMediators::UINotificationsMediator* m_notificationsMediator = nullptr;
    Devices::DeviceProxy m_proxy;
    UIModels::IUIModel* m_stubModel = nullptr;
    UIModels::UIKestrinModel* m_kestrinModel = nullptr;
    UIModels::UISolvarineModel* m_solvarineModel = nullptr;
    std::shared_ptr<TestSupport::TestKestrinDevice> m_headset;
    QPointer<TestSupport::ScriptedDriversUninstaller> m_uninstaller;
    bool m_familyConnected = false;
    bool m_firmwareInstallable = false;
    bool m_installerStarts = true;
    QStringList m_installers;
    QDate m_today;
    QList<QJsonObject> m_news; // the items served, in feed order
    int m_nextNewsId = 1;
    int m_newsUpdates = 0;
};
