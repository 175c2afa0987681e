#pragma once

// Stand-ins for the UI models and mediators that the screens reach through App: subclasses of the
// real classes (so that the screens' typed properties take them), built over services that do
// nothing, whose values a test sets and whose calls are recorded in App.calls. Registered as
// creatable QML types of the test module "VelmorTest" 1.0 by RegisterFakeMediators().

#include "core/Preferences.h"
#include "platform/NetworkUpdater.h"
#include "ui_mediators/UIAppMediator.h"
#include "ui_mediators/UIKesFwMediator.h"
#include "ui_mediators/UIKesStatusMediator.h"
#include "ui_mediators/UINotificationsMediator.h"
#include "ui_models/IAppServices.h"
#include "ui_models/UIKestrinModel.h"
#include "ui_models/UISolvarineModel.h"

#include "devices/DeviceProxy.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

namespace Fakes {

// What the real classes are built over: real preferences (in the test's private data folder), a
// network updater that is never asked anything, a device proxy without a device, and an
// application object that does nothing. A stand-in makes it its child once built, so that it
// outlives the base class's destructor, which may still use it.
class Services final : public QObject, public UIModels::IAppServices {
    Q_OBJECT

public:
    Services();
    ~Services() override;

    Preferences* getPreferences() const override { return m_preferences.get(); }
    Platform::NetworkUpdater* getNetworkUpdater() const override { return nullptr; }
    Platform::IHwBus* getHwBus() const override { return nullptr; }
    void selectDevice(int) override { }
    void beginActivity() override { }
    void endActivity() override { }
    bool areAnimationsEnabled() const override { return true; }

    Platform::NetworkUpdater& updater() { return *m_updater; }
    Preferences& preferences() { return *m_preferences; }
    Devices::DeviceProxy& proxy() { return m_proxy; }
    // A real application mediator over these services, made on first use.
    UIMediators::UIAppMediator& appMediator();

private:
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<Platform::NetworkUpdater> m_updater;
    Devices::DeviceProxy m_proxy;
    UIMediators::UIAppMediator* m_appMediator = nullptr;
};

// App.appMediator: the consent and tray settings, the closing-block counter, the application
// update (set `updateStatus` or call reportUpdateStatus(), which notifies None first as the real
// mediator does) and the log export (every file in `savedLogs`). addClosingBlock(),
// removeClosingBlock() and proceedUpdate() are recorded.
class FakeAppMediator : public UIMediators::UIAppMediator {
    Q_OBJECT
    Q_PROPERTY(
        UIMediators::UIAppMediator::Status updateStatus READ getUpdateStatus WRITE setUpdateStatus NOTIFY updateChanged)
    Q_PROPERTY(QString updateVersion READ getUpdateVersion WRITE setUpdateVersion NOTIFY updateChanged)
    Q_PROPERTY(bool eulaAccepted READ isEulaAccepted WRITE setEulaAccepted NOTIFY eulaAcceptedChanged)
    Q_PROPERTY(bool minimizeToTray READ getMinimizeToTray WRITE setMinimizeToTray NOTIFY minimizeToTrayChanged)
    Q_PROPERTY(int closingBlocks MEMBER m_blocks NOTIFY closingBlocksChanged)
    // What proceedUpdate() answers.
    Q_PROPERTY(bool proceedResult MEMBER m_proceedResult NOTIFY proceedResultChanged)
    // Changes of minimizeToTray (from the screens or the test).
    Q_PROPERTY(int trayWrites MEMBER m_trayWrites NOTIFY trayWritesChanged)
    Q_PROPERTY(QStringList savedLogs READ savedLogs NOTIFY savedLogsChanged)

public:
    explicit FakeAppMediator(QObject* parent = nullptr);

    Status getUpdateStatus() const override { return m_status; }
    void setUpdateStatus(Status status);
    QString getUpdateVersion() const override { return m_version; }
    void setUpdateVersion(const QString& version);
    bool isEulaAccepted() const override { return m_eula; }
    void setEulaAccepted(bool accepted) override;
    bool getMinimizeToTray() const override { return m_tray; }
    void setMinimizeToTray(bool on) override;
    QStringList savedLogs() const { return m_savedLogs; }

    bool isClosingBlocked() const override { return m_blocks != 0; }
    void addClosingBlock() override;
    void removeClosingBlock() override;
    bool proceedUpdate() override;
    bool saveLogsToFile(const QUrl& fileUrl, const QUrl& folderUrl) override;

    // A new update state as the real mediator reports it: None first, then the state.
    Q_INVOKABLE void reportUpdateStatus(int status);

signals:
    void closingBlocksChanged();
    void proceedResultChanged();
    void trayWritesChanged();
    void savedLogsChanged();

private:
    FakeAppMediator(Services* services, QObject* parent);

    Status m_status = None;
    QString m_version;
    bool m_eula = true;
    bool m_tray = false;
    int m_blocks = 0;
    bool m_proceedResult = true;
    int m_trayWrites = 0;
    QStringList m_savedLogs;
};

// App.notificationsMediator: the real list (the real sorted and filtered model) with rows the test
// adds, on a calendar fixed at 12 December 2026. markAsSeen() and setFwUpdateAvailable() are
// recorded, and do what the real ones do.
class FakeNotificationsMediator : public UIMediators::UINotificationsMediator {
    Q_OBJECT

public:
    explicit FakeNotificationsMediator(QObject* parent = nullptr);

    void markAsSeen() override;
    void setFwUpdateAvailable(bool available) override;

    // Adds one row from its roles (typeRole, dataRole, linkRole, dateRole, isSeenRole); missing
    // ones are a text row without link, dated 10 December 2026, not yet seen. The firmware and
    // application notices are the built-in rows, offered from then on.
    Q_INVOKABLE void add(const QVariantMap& row);
    // Adds many rows at once, each as add() takes it.
    Q_INVOKABLE void addAll(const QVariantList& rows);
    // Row `row` of the list that the drawer shows, by role name.
    Q_INVOKABLE QVariantMap row(int row) const;
    Q_INVOKABLE int count() const;
    // Writes a role of a shown row as the drawer's cards do (isSeenRole, isHiddenRole).
    Q_INVOKABLE void setRowData(int row, const QString& role, const QVariant& value);
    // Gives the downloaded row shown at `row` another text, as a new feed would.
    Q_INVOKABLE void setRowText(int row, const QString& text);

private:
    FakeNotificationsMediator(Services* services, QObject* parent);
    UIModels::UINotificationsModel* source() const;
    int roleOf(const QString& name) const;

    int m_nextId = 1;
};

// The headset firmware mediator of FakeKestrinModel: every value writable, installFw() answering
// `installResult` (and moving to Starting when it is Started), continueReinstallingDrivers() moving
// to `drNext` unless it is -1. Its calls are recorded.
class FakeFwMediator : public UIMediators::UIKesFwMediator {
    Q_OBJECT
    Q_PROPERTY(UIMediators::UIKesFwMediator::Status status READ getStatus WRITE setStatus NOTIFY statusChanged)
    Q_PROPERTY(float progress READ getProgress WRITE setProgress NOTIFY progressChanged)
    Q_PROPERTY(QString fwVer READ getFwVer WRITE setFwVer NOTIFY modelReady)
    Q_PROPERTY(QString dongleFwVer READ getDongleFwVer WRITE setDongleFwVer NOTIFY modelReady)
    Q_PROPERTY(QString availableFw READ getAvailableFw WRITE setAvailableFw NOTIFY availableFwChanged)
    Q_PROPERTY(bool hasFwUpdate READ hasFwUpdate WRITE setHasFwUpdate NOTIFY hasFwUpdateChanged)
    Q_PROPERTY(bool isDongle READ isDongle WRITE setDongle NOTIFY modelReady)
    Q_PROPERTY(bool isFwOnly READ isFwOnly WRITE setFwOnly NOTIFY modelReady)
    Q_PROPERTY(bool isRollback READ isRollback WRITE setRollback NOTIFY isRollbackChanged)
    Q_PROPERTY(
        UIMediators::UIKesFwMediator::DrStatus drStatus READ getDrStatus WRITE setDrStatus NOTIFY drStatusChanged)
    Q_PROPERTY(bool canRemoveDriver READ canRemoveDriver WRITE setCanRemoveDriver NOTIFY modelReady)
    Q_PROPERTY(bool canInstallFw READ canInstallFw WRITE setCanInstallFw NOTIFY modelReady)
    Q_PROPERTY(int installResult MEMBER m_installResult NOTIFY installResultChanged)
    Q_PROPERTY(int drNext MEMBER m_drNext NOTIFY drNextChanged)

public:
    FakeFwMediator(UIModels::IAppServices& app, DeviceModels::KestrinDeviceModel& model, Devices::DeviceProxy& proxy,
                   QObject* parent);

    Status getStatus() const override { return m_status; }
    void setStatus(Status status);
    float getProgress() const override { return m_progress; }
    void setProgress(float progress);
    QString getFwVer() const override { return m_fwVer; }
    void setFwVer(const QString& version);
    QString getDongleFwVer() const override { return m_dongleFwVer; }
    void setDongleFwVer(const QString& version);
    QString getAvailableFw() const override { return m_availableFw; }
    void setAvailableFw(const QString& version);
    bool hasFwUpdate() const override { return m_hasFwUpdate; }
    void setHasFwUpdate(bool has);
    bool isDongle() const override { return m_dongle; }
    void setDongle(bool dongle);
    bool isFwOnly() const override { return m_fwOnly; }
    void setFwOnly(bool fwOnly);
    bool isRollback() const override { return m_rollback; }
    void setRollback(bool rollback);
    DrStatus getDrStatus() const override { return m_drStatus; }
    void setDrStatus(DrStatus status);
    bool canRemoveDriver() const override { return m_canRemoveDriver; }
    void setCanRemoveDriver(bool can);
    bool canInstallFw() const override { return m_canInstallFw; }
    void setCanInstallFw(bool can);

    StartStatus installFw(bool remote) override;
    bool factoryReset() override;
    void pairing() override;
    void continueReinstallingDrivers() override;
    void resetReinstallingDrivers() override;

signals:
    void installResultChanged();
    void drNextChanged();

private:
    Status m_status = NotStarted;
    float m_progress = 0;
    QString m_fwVer = QStringLiteral("1.0.0");
    QString m_dongleFwVer;
    QString m_availableFw = QStringLiteral("2.0.0");
    bool m_hasFwUpdate = true;
    bool m_dongle = false;
    bool m_fwOnly = false;
    bool m_rollback = false;
    DrStatus m_drStatus = DrNotStarted;
    bool m_canRemoveDriver = true;
    bool m_canInstallFw = true;
    int m_installResult = Started;
    int m_drNext = -1;
};

// The headset status mediator of FakeKestrinModel: battery, mute and whether they were read, all
// writable.
class FakeStatusMediator : public UIMediators::UIKesStatusMediator {
    Q_OBJECT
    Q_PROPERTY(
        int batteryPercentage READ getBatteryPercentage WRITE setBatteryPercentage NOTIFY batteryPercentageChanged)
    Q_PROPERTY(bool micMute READ isMicMuted WRITE setMicMute NOTIFY micMuteChanged)
    Q_PROPERTY(bool statusRead READ isStatusRead WRITE setStatusRead NOTIFY batteryPercentageChanged)

public:
    FakeStatusMediator(DeviceModels::KestrinDeviceModel& model, QObject* parent);

    int getBatteryPercentage() const override { return m_battery; }
    void setBatteryPercentage(int percentage);
    bool isMicMuted() const override { return m_mute; }
    void setMicMute(bool mute);
    bool isStatusRead() const override { return m_read; }
    // The stand-in gives the battery and the mute together.
    bool isMicMuteRead() const override { return m_read; }
    void setStatusRead(bool read);

private:
    int m_battery = 100;
    bool m_mute = false;
    bool m_read = true;
};

// App.uiModel for the headset family: a real headset UI model without a device, whose category
// and headset type the test sets, with a FakeFwMediator and a FakeStatusMediator and no settings
// or head-tracking mediator.
class FakeKestrinModel : public UIModels::UIKestrinModel {
    Q_OBJECT
    Q_PROPERTY(UIModels::IUIModel::Category category READ getCategory WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(UIModels::UIKestrinModel::KestrinType kestrinType READ getKestrinType WRITE setKestrinType NOTIFY
                   kestrinTypeChanged)

public:
    explicit FakeKestrinModel(QObject* parent = nullptr);

    Category getCategory() const override { return m_category; }
    void setCategory(Category category);
    KestrinType getKestrinType() const override { return m_kestrinType; }
    void setKestrinType(KestrinType type);

    UIMediators::UIKesStatusMediator* statusMediator() const override { return m_fakeStatus; }
    UIMediators::UIKesSettingsMediator* settingsMediator() const override { return nullptr; }
    UIMediators::UIKesFwMediator* fwMediator() const override { return m_fakeFw; }
    UIMediators::UIKesHeadMediator* headMediator() const override { return nullptr; }

private:
    FakeKestrinModel(Services* services, QObject* parent);

    Category m_category = Hardware;
    KestrinType m_kestrinType = Kestrin_2;
    FakeFwMediator* m_fakeFw;
    FakeStatusMediator* m_fakeStatus;
};

// App.uiModel for the serial-port device: the real model without a device, whose category the
// test sets (hardware at first).
class FakeSolvarineModel : public UIModels::UISolvarineModel {
    Q_OBJECT
    Q_PROPERTY(UIModels::IUIModel::Category category READ getCategory WRITE setCategory NOTIFY categoryChanged)

public:
    explicit FakeSolvarineModel(QObject* parent = nullptr);

    Category getCategory() const override { return m_category; }
    void setCategory(Category category);

private:
    FakeSolvarineModel(Services* services, QObject* parent);

    Category m_category = Hardware;
};

// App.uiModel while no device is current, as the application's stub model is.
class FakeStubModel : public UIModels::IUIModel {
    Q_OBJECT

public:
    explicit FakeStubModel(QObject* parent = nullptr)
        : IUIModel(parent)
    {
    }

    Type getType() const override { return Unknown; }
    Category getCategory() const override { return Stub; }
};

// Registers the stand-ins above in "VelmorTest" 1.0.
void RegisterFakeMediators();

} // namespace Fakes
