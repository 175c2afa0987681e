#include "FakeMediators.h"

#include "TestApp.h"

#include "ui_models/UINotificationsModel.h"
#include "ui_models/UINotificationsSortFilterModel.h"

#include <QDateTime>
#include <QtQml/qqml.h>

namespace Fakes {

namespace {

// Every type below is registered under this module at version 1.0, so QML imports it by this name.
const char* const Module = "VelmorTest";

// The stand-ins' calendar: the dates of the test rows lie before it.
const QDate Today(2026, 12, 12);

} // namespace

// Preferences and updater are made at once with no QObject parent; the unique_ptrs own them.
Services::Services()
    : m_preferences(std::make_unique<Preferences>(nullptr))
    , m_updater(std::make_unique<Platform::NetworkUpdater>(nullptr))
{
}

Services::~Services() = default;

UIMediators::UIAppMediator& Services::appMediator()
{
    // Built on the first call only and parented to the services, so every later call returns the
    // same mediator, which borrows the updater and preferences.
    if (!m_appMediator)
        m_appMediator = new UIMediators::UIAppMediator(*m_updater, *m_preferences, this);
    return *m_appMediator;
}

// --- FakeAppMediator

FakeAppMediator::FakeAppMediator(QObject* parent)
    : FakeAppMediator(new Services, parent)
{
}

FakeAppMediator::FakeAppMediator(Services* services, QObject* parent)
    : UIAppMediator(services->updater(), services->preferences(), parent)
{
    // The base class has already taken references into the services; reparenting only hands their
    // deletion to this fake.
    services->setParent(this);
    connect(this, &UIAppMediator::minimizeToTrayChanged, this, [this] {
        // Counts each emission of minimizeToTrayChanged, from setMinimizeToTray or from the base
        // mediator: two real toggles leave the count at 2.
        ++m_trayWrites;
        emit trayWritesChanged();
    });
}

void FakeAppMediator::setUpdateStatus(Status status)
{
    // An equal status returns without a signal, so bindings see no change.
    if (m_status == status)
        return;
    m_status = status;
    emit updateChanged();
}

void FakeAppMediator::setUpdateVersion(const QString& version)
{
    if (m_version == version)
        return;
    m_version = version;
    emit updateChanged();
}

void FakeAppMediator::setEulaAccepted(bool accepted)
{
    if (m_eula == accepted)
        return;
    m_eula = accepted;
    emit eulaAcceptedChanged();
}

void FakeAppMediator::setMinimizeToTray(bool on)
{
    if (m_tray == on)
        return;
    m_tray = on;
    emit minimizeToTrayChanged();
}

void FakeAppMediator::addClosingBlock()
{
    // Each call raises the count by one, signals it and logs the call.
    ++m_blocks;
    emit closingBlocksChanged();
    TestApp::Record(QStringLiteral("addClosingBlock()"));
}

void FakeAppMediator::removeClosingBlock()
{
    --m_blocks;
    emit closingBlocksChanged();
    TestApp::Record(QStringLiteral("removeClosingBlock()"));
}

bool FakeAppMediator::proceedUpdate()
{
    TestApp::Record(QStringLiteral("proceedUpdate()"));
    // Logs the call and returns whatever result the test set in m_proceedResult.
    return m_proceedResult;
}

bool FakeAppMediator::saveLogsToFile(const QUrl& fileUrl, const QUrl&)
{
    // The second URL is ignored; every call appends the file URL and reports success.
    m_savedLogs.append(fileUrl.toString());
    emit savedLogsChanged();
    return true;
}

void FakeAppMediator::reportUpdateStatus(int status)
{
    // Passing through None makes updateChanged fire twice per call, so reporting the same status
    // again still reaches QML as a change.
    m_status = None;
    emit updateChanged();
    m_status = Status(status);
    emit updateChanged();
}

// --- FakeNotificationsMediator

FakeNotificationsMediator::FakeNotificationsMediator(QObject* parent)
    : FakeNotificationsMediator(new Services, parent)
{
}

FakeNotificationsMediator::FakeNotificationsMediator(Services* services, QObject* parent)
    : UINotificationsMediator(services->updater(), services->appMediator(), parent)
{
    // Reparented after the base constructor, which asked the services for their app mediator and
    // so made it inside this bundle.
    services->setParent(this);
    // Nothing of the cache that an earlier stand-in left behind.
    source()->setNotifications({});
    // The fixed date keeps date-based display the same on every run; updateCurrentDate then
    // applies it to the model.
    source()->setDateSource([] { return Today; });
    source()->updateCurrentDate();
}

UIModels::UINotificationsModel* FakeNotificationsMediator::source() const
{
    // qobject_cast yields null if the proxy's source is not a UINotificationsModel.
    return qobject_cast<UIModels::UINotificationsModel*>(notificationsModel()->sourceModel());
}

void FakeNotificationsMediator::markAsSeen()
{
    TestApp::Record(QStringLiteral("markAsSeen()"));
    UINotificationsMediator::markAsSeen();
}

void FakeNotificationsMediator::setFwUpdateAvailable(bool available)
{
    TestApp::Record(QStringLiteral("setFwUpdateAvailable(%1)").arg(available ? "true" : "false"));
    UINotificationsMediator::setFwUpdateAvailable(available);
}

void FakeNotificationsMediator::add(const QVariantMap& row)
{
    addAll({row});
}

void FakeNotificationsMediator::addAll(const QVariantList& rows)
{
    using Model = UIModels::UINotificationsModel;
    // Starts from the current list, so rows from earlier add calls stay.
    QList<Notification> list = source()->getNotifications();
    for (const QVariant& entry : rows) {
        const QVariantMap row = entry.toMap();
        // A row without typeRole counts as Text.
        const int type = row.value(QStringLiteral("typeRole"), int(Model::Text)).toInt();
        // Firmware and app update rows become flags on the mediator and model, not list entries.
        if (type == Model::FwUpdate) {
            UINotificationsMediator::setFwUpdateAvailable(true);
            continue;
        }
        if (type == Model::AppUpdate) {
            source()->setAppUpdate(true);
            emit newsCountChanged();
            continue;
        }
        Notification item;
        // Ids rise across all calls on this fake: two calls of two rows each give ids m_nextId to
        // m_nextId + 3.
        item.id = m_nextId++;
        // Every type other than Image is stored as text.
        item.type = type == Model::Image ? Notification::Type::image : Notification::Type::text;
        item.content = row.value(QStringLiteral("dataRole")).toString();
        item.link = row.value(QStringLiteral("linkRole")).toString();
        const QVariant date = row.value(QStringLiteral("dateRole"));
        // A row without a date gets 10 December 2026, two days before Today.
        item.createdAt = date.isValid() ? date.toDateTime().date() : QDate(2026, 12, 10);
        item.seen = row.value(QStringLiteral("isSeenRole"), false).toBool();
        list.append(item);
    }
    // The list is set once after the loop, so a batch signals newsCountChanged once.
    source()->setNotifications(list);
    emit newsCountChanged();
}

int FakeNotificationsMediator::roleOf(const QString& name) const
{
    // Reverse lookup of the role number by its name; -1 when no role has that name.
    return notificationsModel()->roleNames().key(name.toUtf8(), -1);
}

QVariantMap FakeNotificationsMediator::row(int row) const
{
    QVariantMap values;
    const QModelIndex index = notificationsModel()->index(row, 0);
    const auto roles = notificationsModel()->roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        values.insert(QString::fromUtf8(it.value()), notificationsModel()->data(index, it.key()));
    return values;
}

int FakeNotificationsMediator::count() const
{
    return notificationsModel()->rowCount();
}

void FakeNotificationsMediator::setRowData(int row, const QString& role, const QVariant& value)
{
    // Writes through the proxy; an unknown role name passes -1.
    notificationsModel()->setData(notificationsModel()->index(row, 0), value, roleOf(role));
    emit newsCountChanged();
}

void FakeNotificationsMediator::setRowText(int row, const QString& text)
{
    // Maps the visible row back to its source row.
    const QModelIndex shown = notificationsModel()->mapToSource(notificationsModel()->index(row, 0));
    QList<Notification> list = source()->getNotifications();
    // The list index is the source row minus getRow(0): with getRow(0) at 1 and source row 3, list
    // entry 2 changes.
    const int i = shown.row() - source()->getRow(0);
    // A source row that maps before or past the list changes nothing.
    if (i < 0 || i >= list.size())
        return;
    list[i].content = text;
    source()->setNotifications(list);
}

// --- FakeFwMediator

FakeFwMediator::FakeFwMediator(UIModels::IAppServices& app, DeviceModels::KestrinDeviceModel& model,
                               Devices::DeviceProxy& proxy, QObject* parent)
    : UIKesFwMediator(app, model, proxy, parent)
{
}

void FakeFwMediator::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged();
}

void FakeFwMediator::setProgress(float progress)
{
    // An equal float returns without a signal; any other value signals.
    if (m_progress == progress)
        return;
    m_progress = progress;
    emit progressChanged();
}

void FakeFwMediator::setFwVer(const QString& version)
{
    // The version and capability setters below emit modelReady on every call, changed or not.
    m_fwVer = version;
    emit modelReady();
}

void FakeFwMediator::setDongleFwVer(const QString& version)
{
    m_dongleFwVer = version;
    emit modelReady();
}

void FakeFwMediator::setAvailableFw(const QString& version)
{
    m_availableFw = version;
    emit availableFwChanged();
}

void FakeFwMediator::setHasFwUpdate(bool has)
{
    m_hasFwUpdate = has;
    emit hasFwUpdateChanged();
}

void FakeFwMediator::setDongle(bool dongle)
{
    m_dongle = dongle;
    emit modelReady();
}

void FakeFwMediator::setFwOnly(bool fwOnly)
{
    m_fwOnly = fwOnly;
    emit modelReady();
}

void FakeFwMediator::setRollback(bool rollback)
{
    m_rollback = rollback;
    emit isRollbackChanged();
}

void FakeFwMediator::setDrStatus(DrStatus status)
{
    m_drStatus = status;
    emit drStatusChanged();
}

void FakeFwMediator::setCanRemoveDriver(bool can)
{
    m_canRemoveDriver = can;
    emit modelReady();
}

void FakeFwMediator::setCanInstallFw(bool can)
{
    m_canInstallFw = can;
    emit modelReady();
}

UIMediators::UIKesFwMediator::StartStatus FakeFwMediator::installFw(bool remote)
{
    TestApp::Record(QStringLiteral("installFw(%1)").arg(remote ? "true" : "false"));
    // Only a Started result moves the status to Starting; any other result is returned with the
    // status untouched.
    if (m_installResult == Started)
        setStatus(Starting);
    return StartStatus(m_installResult);
}

bool FakeFwMediator::factoryReset()
{
    TestApp::Record(QStringLiteral("factoryReset()"));
    return true;
}

void FakeFwMediator::pairing()
{
    TestApp::Record(QStringLiteral("pairing()"));
}

void FakeFwMediator::continueReinstallingDrivers()
{
    TestApp::Record(QStringLiteral("continueReinstallingDrivers()"));
    // A negative m_drNext logs the call and leaves the driver status as it is.
    if (m_drNext >= 0)
        setDrStatus(DrStatus(m_drNext));
}

void FakeFwMediator::resetReinstallingDrivers()
{
    TestApp::Record(QStringLiteral("resetReinstallingDrivers()"));
    // Always returns the driver status to DrNotStarted, whatever it was.
    setDrStatus(DrNotStarted);
}

// --- FakeStatusMediator

FakeStatusMediator::FakeStatusMediator(DeviceModels::KestrinDeviceModel& model, QObject* parent)
    : UIKesStatusMediator(model, parent)
{
}

void FakeStatusMediator::setBatteryPercentage(int percentage)
{
    // An equal percentage returns without a signal.
    if (m_battery == percentage)
        return;
    m_battery = percentage;
    emit batteryPercentageChanged();
}

void FakeStatusMediator::setMicMute(bool mute)
{
    if (m_mute == mute)
        return;
    m_mute = mute;
    emit micMuteChanged();
}

void FakeStatusMediator::setStatusRead(bool read)
{
    if (m_read == read)
        return;
    m_read = read;
    // The read flag signals through batteryPercentageChanged, so bindings on the battery value are
    // read again.
    emit batteryPercentageChanged();
}

// --- FakeKestrinModel

FakeKestrinModel::FakeKestrinModel(QObject* parent)
    : FakeKestrinModel(new Services, parent)
{
}

// The stand-in mediators are children as the real ones are, deleted after the device model.
FakeKestrinModel::FakeKestrinModel(Services* services, QObject* parent)
    : UIKestrinModel(&services->proxy(), services, parent)
    , m_fakeFw(new FakeFwMediator(*services, *deviceModel(), services->proxy(), this))
    , m_fakeStatus(new FakeStatusMediator(*deviceModel(), this))
{
    // The base and both mediators hold the services' proxy and device model by then; reparenting
    // makes this model delete the bundle.
    services->setParent(this);
}

void FakeKestrinModel::setCategory(Category category)
{
    if (m_category == category)
        return;
    m_category = category;
    emit categoryChanged();
}

void FakeKestrinModel::setKestrinType(KestrinType type)
{
    if (m_kestrinType == type)
        return;
    m_kestrinType = type;
    emit kestrinTypeChanged();
}

// --- FakeSolvarineModel

FakeSolvarineModel::FakeSolvarineModel(QObject* parent)
    : FakeSolvarineModel(new Services, parent)
{
}

FakeSolvarineModel::FakeSolvarineModel(Services* services, QObject* parent)
    : UISolvarineModel(services->proxy(), *services, parent)
{
    // As above, the base takes the proxy and services before this model becomes their owner.
    services->setParent(this);
}

void FakeSolvarineModel::setCategory(Category category)
{
    if (m_category == category)
        return;
    m_category = category;
    emit categoryChanged();
}

void RegisterFakeMediators()
{
    // Must run before QML imports the module; these five types can be created in QML.
    qmlRegisterType<FakeAppMediator>(Module, 1, 0, "FakeAppMediator");
    qmlRegisterType<FakeNotificationsMediator>(Module, 1, 0, "FakeNotificationsMediator");
    qmlRegisterType<FakeKestrinModel>(Module, 1, 0, "FakeKestrinModel");
    qmlRegisterType<FakeSolvarineModel>(Module, 1, 0, "FakeSolvarineModel");
    qmlRegisterType<FakeStubModel>(Module, 1, 0, "FakeStubModel");
    // The firmware and status fakes are uncreatable in QML: they are reached only as parts of a
    // FakeKestrinModel, with this message if QML tries to create one.
    qmlRegisterUncreatableType<FakeFwMediator>(Module, 1, 0, "FakeFwMediator",
                                               QStringLiteral("part of FakeKestrinModel"));
    qmlRegisterUncreatableType<FakeStatusMediator>(Module, 1, 0, "FakeStatusMediator",
                                                   QStringLiteral("part of FakeKestrinModel"));
}

} // namespace Fakes
