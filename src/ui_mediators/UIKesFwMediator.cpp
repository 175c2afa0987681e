/*
 * Connects the QML firmware page of a Kestrin device to the platform. It tracks the installed and
 * offered firmware versions, runs at most one firmware install at a time, offers rollback to older
 * images and steps the user through driver removal. Offered versions and check status arrive from
 * the application's NetworkUpdater through onFwUpdateStatusChanged. onModelReady re-reads versions
 * after each model change, drops rollback choices that no longer apply and applies a deferred auto
 * power-off raise. The firmware updater and the drivers uninstaller are made through
 * PlatformServices factories, which setPlatformServices can replace. While an install runs, the
 * mediator holds one application activity request.
 */
#include "ui_mediators/UIKesFwMediator.h"

#include "core/GlobalLogger.h"
#include "device_models/KestrinDeviceModel.h"
#include "devices/DeviceProxy.h"
#include "devices/IKestrinDeviceMain.h"
#include "platform/IHwBus.h"
#include "platform/IKestrinDriversUninstaller.h"
#include "platform/IKestrinFwUpdater.h"
#include "platform/KestrinDriversHelper.h"
#include "platform/NetworkUpdater.h"
#include "ui_models/IAppServices.h"

#include <QtQml/qqml.h>

namespace UIMediators {

namespace {

// Only a model that reports exactly this value is changed to RaisedAutoPowerOff, so any other
// setting the user chose is left alone.
constexpr uint16_t FactoryAutoPowerOff = 300;
constexpr uint16_t RaisedAutoPowerOff = 3600;

} // namespace

// Binds every service to the real platform. The two support flags are read once, here, so a later
// change on the system goes unseen until the services are replaced.
UIKesFwMediator::PlatformServices UIKesFwMediator::PlatformServices::Default()
{
    PlatformServices services;
    services.createFwUpdater = [](const QString& fwPath, Platform::IHwBus& bus) {
        return Platform::CreateKestrinFwUpdater(fwPath, bus);
    };
    services.createDriversUninstaller = [] { return Platform::CreateKestrinDriversUninstaller(); };
    services.isAnyKestrinConnected = [] { return Platform::KestrinDriversHelper::IsAnyKestrinConnected(); };
    services.driverRemovalSupported = Platform::IKestrinDriversUninstaller::IsSupported();
    services.fwInstallSupported = Platform::IsKestrinFwInstallSupported();
    return services;
}

// Starts with the default services. A replacement affects only the updaters and uninstallers
// created after setPlatformServices is called.
UIKesFwMediator::UIKesFwMediator(UIModels::IAppServices& app, DeviceModels::KestrinDeviceModel& model,
                                 Devices::DeviceProxy& proxy, QObject* parent)
    : QObject(parent)
    , m_app(app)
    , m_model(model)
    , m_proxy(proxy)
    , m_services(PlatformServices::Default())
{
    // The connection is made only here: a NetworkUpdater that appears later never feeds
    // onFwUpdateStatusChanged through its signal.
    if (Platform::NetworkUpdater* nu = updater())
        connect(nu, &Platform::NetworkUpdater::sigKestrinFwStatusChanged, this,
                &UIKesFwMediator::onFwUpdateStatusChanged);
}

// An install still running is abandoned. Its signals are cut first so that no slot runs during
// destruction, then the updater is destroyed and the activity begun in installFw is given back.
UIKesFwMediator::~UIKesFwMediator()
{
    if (m_fwUpdater) {
        m_fwUpdater->disconnect(this);
        m_fwUpdater.reset();
        m_app.endActivity();
    }
}

// Replaces all services at once. An updater or uninstaller that already exists keeps running; in
// particular the uninstaller is created once and reused, so a new factory does not replace it.
void UIKesFwMediator::setPlatformServices(PlatformServices services)
{
    m_services = std::move(services);
}

Platform::NetworkUpdater* UIKesFwMediator::updater() const
{
    return m_app.getNetworkUpdater();
}

bool UIKesFwMediator::isHw() const
{
    return m_model.isHw();
}

// Returned as an int for QML; the C++ callers compare it against
// int(Devices::DeviceCategory::Hardware).
int UIKesFwMediator::currentCategory() const
{
    return int(m_proxy.getCategory());
}

bool UIKesFwMediator::isDongle() const
{
    return m_model.isDongle();
}

bool UIKesFwMediator::isFwOnly() const
{
    return m_model.isFwOnly();
}

// Returns false unless the model is hardware and the updater offers an image for the tracked type.
// Past that, a forced allow or a rollback choice always counts as an update. A dongle counts when
// its own version differs, and the headset version is compared unless the device is a
// firmware-only dongle. Versions are compared as plain strings, so an older offered version also
// counts. Example: dongle 2.1, headset 2.0, offered 2.1, not firmware-only gives true, because the
// headset differs.
bool UIKesFwMediator::hasFwUpdate() const
{
    const Platform::NetworkUpdater* nu = updater();
    if (!isHw() || !nu || !nu->hasKestrinFwUpdate(m_deviceType))
        return false;
    const bool dongle = m_model.isDongle();
    return m_forceAllow || m_rollback || (dongle && m_dongleFwVer != m_availableFw) ||
           (!(dongle && m_model.isFwOnly()) && m_fwVer != m_availableFw);
}

// Ignores status for any other device type. A failed read counts as no offered version, which
// empties m_availableFw and, through the check below, clears the mismatch.
void UIKesFwMediator::onFwUpdateStatusChanged(DeviceType type)
{
    if (type != m_deviceType)
        return;
    Platform::NetworkUpdater* nu = updater();
    if (!nu)
        return;

    QString available;
    if (!nu->readKestrinFwVersion(type, available))
        available.clear();
    if (available != m_availableFw) {
        m_availableFw = available;
        emit availableFwChanged();
        emit hasFwUpdateChanged();
    }

    // The checking flag follows the updater's InProgress status only; every other status means not
    // checking.
    const bool checking = nu->getKestrinFwStatus(type) == Platform::NetworkUpdater::Status::InProgress;
    if (checking != m_checking) {
        m_checking = checking;
        emit isCheckingChanged();
    }

    // A mismatch needs an offered version, a hardware dongle that is not firmware-only, and dongle
    // and headset versions that differ. It is recomputed only here, which is why onModelReady
    // calls this method after reading new versions.
    const bool mismatch =
        !m_availableFw.isEmpty() && isHw() && m_model.isDongle() && !m_model.isFwOnly() && m_dongleFwVer != m_fwVer;
    if (mismatch != m_mismatch) {
        m_mismatch = mismatch;
        emit fwMismatchChanged();
    }
}

// Passing -1 tells the updater that no older image is chosen, the same value setRollbackFwIndex
// sends for the latest entry. isRollbackChanged fires even when m_rollback was already false.
void UIKesFwMediator::clearRollbackChoice(DeviceType type)
{
    if (Platform::NetworkUpdater* nu = updater())
        nu->setKestrinRollbackIndex(type, -1);
    m_rollback = false;
    emit isRollbackChanged();
}

void UIKesFwMediator::onModelReady()
{
    if (isHw()) {
        const DeviceType type = m_model.getDeviceType();
        if (type != m_deviceType) {
            // The choice was made for the model that left: withdrawn there, or its older image
            // would be offered as its next update.
            if (m_rollback)
                clearRollbackChoice(m_deviceType);
            m_deviceType = type;
        }
        if (type == DeviceType::kestrin && !m_model.isFwOnly()) {
            // Revision 1 means new film and 0 means the rest. A rollback chosen among one
            // revision's images is dropped when the revision changes.
            const int revision = m_model.isNewFilm() ? 1 : 0;
            if (revision != m_rollbackRevision && m_rollback)
                clearRollbackChoice(type);
            m_rollbackRevision = revision;
        }
        // The older versions are asked for only where one of them could be installed.
        Platform::NetworkUpdater* nu = updater();
        // The revision passed here is the one just stored above, so the older images fetched match
        // the attached headset.
        if (nu && m_services.fwInstallSupported)
            nu->checkForKestrinRollbackFws(type, m_rollbackRevision);
    }

    // The versions are read after the type checks so that the onFwUpdateStatusChanged call below
    // compares them and not the previous model's.
    m_fwVer = m_model.getFwVersion();
    m_dongleFwVer = m_model.isDongle() ? m_model.getDongleFwVersion() : QString();

    emit modelReady();
    // Passes the tracked type, so the type check always passes and availability, checking state
    // and mismatch are refreshed even without a signal from the updater.
    onFwUpdateStatusChanged(m_deviceType);
    emit hasFwUpdateChanged();

    // A raise deferred because the headset was absent when an install or reset finished is applied
    // once a full hardware model is back. The flag is cleared first, so the raise happens once.
    if (m_model.isFullHw() && m_raisePowerOffLater) {
        m_raisePowerOffLater = false;
        raiseAutoPowerOff();
    }
    // A driver removal that finished while no hardware was attached completes here, when hardware
    // returns.
    if (isHw() && m_drStatus == DrWaitForDeviceReconnect)
        setDrStatus(DrSuccess);
}

void UIKesFwMediator::raiseAutoPowerOff()
{
    // A factory reset or a new image brings the headset back with the shortest auto power-off;
    // the user would see it switch off during the first minutes.
    if (m_model.getAutoPowerOff() == FactoryAutoPowerOff)
        m_model.setAutoPowerOff(RaisedAutoPowerOff);
}

// Starts an install only when none is running; each failed check returns StartFailed. remote
// selects the image from readKestrinHeadsetFw instead of readKestrinFw and is passed on to start.
// A non-remote install on a dongle is remembered as a self-update.
UIKesFwMediator::StartStatus UIKesFwMediator::installFw(bool remote)
{
    if (m_fwUpdater)
        return StartFailed;

    m_raisePowerOffLater = false;
    m_dongleSelfUpdate = m_model.isDongle() && !remote;

    const Devices::SharedDeviceImpl device = m_proxy.getDevice();
    if (!device || device->getCategory() != Devices::DeviceCategory::Hardware)
        return StartFailed;
    const DeviceType type = device->getDeviceType();
    Platform::NetworkUpdater* nu = updater();
    QString version;
    if (!nu || !nu->hasKestrinFwUpdate(type) || !nu->readKestrinFwVersion(type, version))
        return StartFailed;
    Devices::IKestrinDeviceMain* headset = device->getKestrinDevice();
    if (!headset)
        return StartFailed;
    const KestrinHwType hwType = headset->getHwType();

    QString path;
    if (!(remote ? nu->readKestrinHeadsetFw(type, hwType, path) : nu->readKestrinFw(type, hwType, path)))
        return StartFailed;

    Platform::IHwBus* bus = m_app.getHwBus();
    if (!bus || !m_services.createFwUpdater)
        return StartFailed;
    m_fwUpdater = m_services.createFwUpdater(path, *bus);
    // An updater that is missing or not Idle is discarded, so an install never starts from an
    // updater that is already busy.
    if (!m_fwUpdater || m_fwUpdater->getStatus(nullptr) != Platform::IKestrinFwUpdater::Idle) {
        m_fwUpdater.reset();
        return StartFailed;
    }

    // Status and progress are read once before the signals are connected, so the page starts from
    // the updater's current values.
    onStatusChanged();
    onProgressChanged();

    connect(m_fwUpdater.get(), &Platform::IKestrinFwUpdater::sigStatusChanged, this, &UIKesFwMediator::onStatusChanged);
    connect(m_fwUpdater.get(), &Platform::IKestrinFwUpdater::sigProgressChanged, this,
            &UIKesFwMediator::onProgressChanged);
    if (!m_fwUpdater->start(device, remote)) {
        m_fwUpdater.reset(); // status stays Starting
        return StartFailed;
    }

    // The activity is begun only after start succeeds, which pairs it with the single endActivity
    // in onStatusChanged or in the destructor.
    m_app.beginActivity();
    // A forced allow lasts for one install.
    m_forceAllow = false;
    emit hasFwUpdateChanged();
    return Started;
}

void UIKesFwMediator::onProgressChanged()
{
    if (!m_fwUpdater)
        return;
    Platform::IKestrinFwUpdater::StatusParams params;
    m_fwUpdater->getStatus(&params);
    // progressChanged fires only when the value differs from the last one stored.
    if (params.progress != m_progress) {
        m_progress = params.progress;
        emit progressChanged();
    }
}

void UIKesFwMediator::onStatusChanged()
{
    if (!m_fwUpdater)
        return;
    // A plain cast between the two enums, so Status must keep the same values as
    // IKestrinFwUpdater's status enum.
    m_status = Status(m_fwUpdater->getStatus(nullptr));
    if (m_status == Success || m_status == Failed) {
        m_app.endActivity();
        // The updater is inside its own signal: it goes once that has returned (or with the
        // mediator, should no event loop run any more).
        m_fwUpdater->disconnect(this);
        QObject* finished = m_fwUpdater.release();
        finished->setParent(this);
        finished->deleteLater();

        // With hardware attached the power-off is raised at once. Otherwise the raise waits for
        // onModelReady, except after a dongle self-update.
        if (currentCategory() == int(Devices::DeviceCategory::Hardware))
            raiseAutoPowerOff();
        else
            m_raisePowerOffLater = !m_dongleSelfUpdate; // once the headset is back

        if (m_status == Success)
            m_app.selectDevice(1);
    }
    // Fires on every status signal from the updater, even when the status is unchanged.
    emit statusChanged();
}

bool UIKesFwMediator::factoryReset()
{
    // The raise is deferred to the next full hardware model whatever the reset returns.
    m_raisePowerOffLater = true;
    return m_model.factoryReset();
}

void UIKesFwMediator::pairing()
{
    if (Platform::IHwBus* bus = m_app.getHwBus())
        bus->tryPairKestrinDongle();
}

void UIKesFwMediator::forceAllowUpdate()
{
    m_forceAllow = true;
    emit hasFwUpdateChanged();
}

// Builds the rollback menu: one entry per older image, then a last entry for the latest firmware,
// whose index is kept in m_latestIndex. Example: names A and B give entries 0 and 1 for them and 2
// for the latest, so m_latestIndex is 2. With no names yet it requests a fetch, sets m_latestIndex
// to 0 and returns an empty list; the fetched names appear only on a later call.
QStringList UIKesFwMediator::getRollbackFwVersions()
{
    if (currentCategory() != int(Devices::DeviceCategory::Hardware))
        return {};
    // Where nothing can be installed, older versions are no choice either: the menu says so, as
    // the page does, and its one entry chooses nothing.
    if (!m_services.fwInstallSupported) {
        m_latestIndex = -1;
        return {tr("Firmware cannot be installed on this system")};
    }
    Platform::NetworkUpdater* nu = updater();
    if (!nu)
        return {};
    const QStringList names = nu->getAvailableKestrinFwNames(m_deviceType);
    if (names.isEmpty())
        nu->checkForKestrinRollbackFws(m_deviceType, m_rollbackRevision);
    m_latestIndex = int(names.size());
    if (names.isEmpty())
        return {};

    QStringList entries;
    for (const QString& name : names)
        entries << tr("Rollback firmware to %1").arg(name);
    entries << tr("Install the latest firmware");
    return entries;
}

// Choosing the latest entry sends -1 to the updater and clears the choice. Any other index is
// passed on unchanged; -1 also clears m_rollback. With installs unsupported, m_latestIndex is -1
// and the call returns before anything changes.
void UIKesFwMediator::setRollbackFwIndex(int index)
{
    if (!m_services.fwInstallSupported)
        return;
    if (Platform::NetworkUpdater* nu = updater())
        nu->setKestrinRollbackIndex(m_deviceType, index == m_latestIndex ? -1 : index);
    m_rollback = index != m_latestIndex && index != -1;
    emit isRollbackChanged();
}

// ---- Driver removal ----

void UIKesFwMediator::continueReinstallingDrivers()
{
    // One action drives the whole flow. From the start or the unplug prompt it checks for
    // connected devices and asks for unplugging until none is found, then uninstalls. While
    // uninstalling or waiting it does nothing, and from any end state it goes back to the start.
    switch (m_drStatus) {
    case DrNotStarted:
    case DrUnplugDevices:
        // Without a check service, no device is assumed to be connected.
        if (m_services.isAnyKestrinConnected && m_services.isAnyKestrinConnected())
            setDrStatus(DrUnplugDevices);
        else
            uninstallDrivers();
        break;
    case DrUninstalling:
    case DrWaitForDeviceReconnect: break;
    case DrSuccess:
    case DrDeviceConnected:
    case DrAccessDenied:
    case DrFailed: setDrStatus(DrNotStarted); break;
    }
}

void UIKesFwMediator::resetReinstallingDrivers()
{
    setDrStatus(DrNotStarted);
}

// The uninstaller is created and connected once and then reused by later runs. If none can be
// made, the flow ends as DrFailed.
void UIKesFwMediator::uninstallDrivers()
{
    if (!m_uninstaller) {
        if (m_services.createDriversUninstaller)
            m_uninstaller = m_services.createDriversUninstaller();
        if (!m_uninstaller) {
            GlobalLogger::Instance()->message(QtWarningMsg, "No driver uninstaller on this system.");
            setDrStatus(DrFailed);
            return;
        }
        connect(m_uninstaller.get(), &Platform::IKestrinDriversUninstaller::sigStatusChanged, this,
                &UIKesFwMediator::onDrStatusChanged);
    }
    m_uninstaller->start();
}

void UIKesFwMediator::onDrStatusChanged()
{
    if (!m_uninstaller)
        return;
    using U = Platform::IKestrinDriversUninstaller;
    switch (m_uninstaller->getStatus()) {
    case U::Idle: m_drStatus = DrNotStarted; break;
    case U::Running: m_drStatus = DrUninstalling; break;
    // Done counts as success only when hardware is attached; otherwise it waits for onModelReady
    // to see hardware return.
    case U::Done: m_drStatus = isHw() ? DrSuccess : DrWaitForDeviceReconnect; break;
    case U::DeviceConnected: m_drStatus = DrDeviceConnected; break;
    case U::NoElevation: m_drStatus = DrAccessDenied; break;
    case U::Failed: m_drStatus = DrFailed; break;
    // An uninstaller state not listed above changes nothing and emits nothing.
    default: return;
    }
    emit drStatusChanged();
}

// Emits even when the status is unchanged.
void UIKesFwMediator::setDrStatus(DrStatus status)
{
    m_drStatus = status;
    emit drStatusChanged();
}

// QML can read this type's enums under Velmor.Enums 1.0 but cannot create it; the string is the
// error reported if it tries.
void UIKesFwMediator::RegisterType()
{
    qmlRegisterUncreatableType<UIKesFwMediator>("Velmor.Enums", 1, 0, "UIKesFwMediator",
                                                QStringLiteral("Error - class UIKesFwMediator uncreatable"));
}

} // namespace UIMediators
