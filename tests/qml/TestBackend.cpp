/*
 * Builds the native side that the screens drive in each QML test: a local test server,
 * preferences, a network updater aimed at that server, the real application, notification and
 * device UI models, and scripted firmware and driver-removal services. build() and tearDown()
 * create and destroy these in dependency order, and reset() runs both between tests after flushing
 * pending deletions. Test invokables put update descriptors, firmware manifests and news feeds on
 * the server and then ask the updater to fetch them. Others step the scripted firmware library or
 * the driver uninstaller. Calls that would reach the outside world are appended to App.calls
 * through TestApp::Record().
 */
#include "TestBackend.h"

#include "TestApp.h"
#include "TestHttpServer.h"

#include "core/AppDataFolder.h"
#include "core/DeviceType.h"
#include "core/Notification.h"
#include "core/Preferences.h"
#include "devices/FakeKestrinDeviceImpl.h"
#include "platform/AppInstaller.h"
#include "platform/IKestrinDfuLibrary.h"
#include "platform/IKestrinDriversUninstaller.h"
#include "platform/KestrinFwUpdater.h"
#include "platform/NetworkUpdater.h"
#include "support/devices/TestKestrinDevice.h"
#include "support/fw/FwTestDoubles.h"
#include "support/fw/ScriptedDfuLibrary.h"
#include "ui_mediators/UIKesFwMediator.h"
#include "ui_models/UINotificationsModel.h"
#include "ui_models/UINotificationsSortFilterModel.h"
#include "ui_models/UIStubModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <type_traits>

using TestNet::TestHttpServer;
using TestSupport::TestKestrinDevice;

namespace {

const QString AppDescriptorPath = QStringLiteral("/soft/Velmor_App/velmor_app.json");
const QString InstallerPath = QStringLiteral("/files/VelmorSetup.exe");
const QString NewsPath = QStringLiteral("/soft/Velmor_App/Notifications/Notifications.json");

// The date of a news item that names none.
const QDate DefaultNewsDate(2026, 12, 10);

// Maps a test's fault name to a server fault. An empty name or "none" gives no fault, and any
// other unknown name aborts the run, so a misspelt fault cannot pass silently as a healthy server.
TestHttpServer::Fault FaultNamed(const QString& name)
{
    if (name == QLatin1String("held"))
        return TestHttpServer::Fault::Held;
    if (name == QLatin1String("notFound"))
        return TestHttpServer::Fault::NotFound;
    if (name == QLatin1String("serverError"))
        return TestHttpServer::Fault::ServerError;
    if (!name.isEmpty() && name != QLatin1String("none"))
        qFatal("No server fault is named \"%s\"", qUtf8Printable(name));
    return TestHttpServer::Fault::None;
}

// Everything in the per-user data folder but the log files, which the logger keeps open.
void ClearAppData()
{
    // Hidden entries are included so that nothing a previous test wrote survives into the next
    // build.
    QDir folder(AppDataFolder());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry.fileName() == QLatin1String("Logs"))
            continue;
        if (entry.isDir())
            QDir(entry.absoluteFilePath()).removeRecursively();
        else
            QFile::remove(entry.absoluteFilePath());
    }
}

} // namespace

// A device bus that finds nothing; a stop takes effect at once, and a pairing is recorded in
// App.calls.
class TestBackend::RecordingBus final : public Platform::IHwBus {
public:
    void runBus() override { }
    // Emits busStopped synchronously, before stopBus returns, so code waiting for the stop never
    // needs the event loop.
    void stopBus(bool closeDevices) override { emit busStopped(closeDevices); }
    void tryPairKestrinDongle() override { TestApp::Record(QStringLiteral("tryPairKestrinDongle()")); }
};

// The installer service of a system that runs the maker's installer; it notes the installer and
// starts it as the backend says.
class TestBackend::Installer final : public Platform::IAppInstaller {
public:
    explicit Installer(TestBackend& backend)
        : m_backend(backend)
    {
    }
    QString unavailableReason() const override { return QString(); }
    // Notes only the file name, without its temporary folder, and answers with the backend's
    // current installerStarts flag, which build() resets to true.
    bool start(const QString& path) override
    {
        m_backend.m_installers.append(QFileInfo(path).fileName());
        emit m_backend.installersChanged();
        return m_backend.m_installerStarts;
    }

private:
    TestBackend& m_backend;
};

TestBackend::TestBackend(QObject* parent)
    : QObject(parent)
    , m_today(2026, 12, 12)
{
    // Registered so that this type can travel in queued signal connections between the device
    // worker and the UI thread.
    qRegisterMetaType<Devices::SharedDeviceImpl>("Devices::SharedDeviceImpl");
    build();
}

TestBackend::~TestBackend()
{
    tearDown();
}

void TestBackend::reset()
{
    // The previous test's objects go first: a screen left for deletion must not outlive what it
    // shows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tearDown();
    build();
    emit rebuilt();
    emit installersChanged();
    emit familyConnectedChanged();
    emit installerStartsChanged();
}

void TestBackend::build()
{
    // Runs before Preferences and the news cache are created, so each build starts from an empty
    // data folder.
    ClearAppData();
    m_server = std::make_unique<TestHttpServer>(true);
    // A server that cannot listen would make every update check fail in confusing ways, so the run
    // stops here.
    if (!m_server->listen())
        qFatal("The local update hosts do not listen");
    m_bus = std::make_unique<RecordingBus>();
    m_dfu = std::make_unique<TestSupport::ScriptedDfuLibrary>();
    m_files = std::make_unique<QTemporaryDir>();
    m_installers.clear();
    // These per-test switches go back to their defaults, so one test's settings never leak into
    // the next.
    m_installerStarts = true;
    m_familyConnected = false;
    m_firmwareInstallable = Platform::IsKestrinFwInstallSupported();
    m_news.clear();
    m_newsUpdates = 0;

    // In the application's order.
    m_preferences = new Preferences(this);
    // One origin per update area (application, the two headset families, serial device). All of
    // them point at the same local server, which tells requests apart by path.
    m_updater = new Platform::NetworkUpdater(
        {m_server->origin(QStringLiteral("/soft")), m_server->origin(QStringLiteral("/kes")),
         m_server->origin(QStringLiteral("/kes2")), m_server->origin(QStringLiteral("/slv"))},
        this);
    m_updater->setSslConfiguration(TestHttpServer::clientSslConfiguration());
    // Counts every finished news fetch, whatever its outcome, so a test can wait for a fetch to
    // land.
    connect(m_updater, &Platform::NetworkUpdater::sigNotificationsUpdated, this, [this] { ++m_newsUpdates; });
    // Created before the notifications mediator, which takes a reference to it in startWithNews().
    m_appMediator =
        new UIMediators::UIAppMediator(*m_updater, *m_preferences, std::make_unique<Installer>(*this), this);
    m_notificationsMediator = nullptr;
    startWithNews({});
    m_stubModel = new UIModels::UIStubModel(this);
    m_kestrinModel = new UIModels::UIKestrinModel(&m_proxy, this, this);
    m_solvarineModel = new UIModels::UISolvarineModel(m_proxy, *this, this);
    // Comes last because it needs the headset model's firmware mediator and the DFU library and
    // temporary folder created above.
    applyPlatformServices();
}

void TestBackend::tearDown()
{
    // As the application does: the headset model first, its device model stops its worker
    // before the devices go.
    delete m_kestrinModel;
    // Pointers are nulled as they go, so a second tearDown() from the destructor after reset()
    // deletes nothing twice.
    m_kestrinModel = nullptr;
    // The device is detached from the proxy only after the headset model is gone, then the headset
    // itself is released.
    m_proxy.resetImpl();
    m_headset.reset();
    delete m_solvarineModel;
    m_solvarineModel = nullptr;
    delete m_stubModel;
    m_stubModel = nullptr;
    // The notifications mediator holds a reference to the app mediator, and both use the updater,
    // so they are deleted in this order.
    delete m_notificationsMediator;
    m_notificationsMediator = nullptr;
    delete m_appMediator;
    m_appMediator = nullptr;
    delete m_updater;
    m_updater = nullptr;
    delete m_preferences;
    m_preferences = nullptr;
    m_dfu.reset();
    m_bus.reset();
    // The server goes after the updater, so no request is left aimed at a closed port.
    m_server.reset();
    m_files.reset();
}

void TestBackend::applyPlatformServices()
{
    using UIMediators::UIKesFwMediator;
    UIKesFwMediator::PlatformServices services;
    // Raw pointers are captured rather than this; they stay valid until tearDown(), which also
    // deletes the model that holds these functions.
    TestSupport::ScriptedDfuLibrary* dfu = m_dfu.get();
    QTemporaryDir* files = m_files.get();
    services.createFwUpdater = [dfu, files](const QString& path, Platform::IHwBus& bus) {
        TestApp::Record(QStringLiteral("fwUpdater(%1)").arg(QFileInfo(path).fileName()));
        // The real updater, with short waits, over the scripted library. The library speaks when a
        // test steps it, however long the test takes to get there.
        Platform::KestrinFwUpdater::Timings timings;
        timings.pollMs = 20;
        timings.setupDelayMs = 0;
        timings.transferDelayMs = 0;
        // 600000 ms, so the watchdog never fires while a test pauses between steps of the scripted
        // library.
        timings.watchdogMs = 10 * 60 * 1000;
        return std::unique_ptr<Platform::IKestrinFwUpdater>(
            new Platform::DesktopKestrinFwUpdater(path, bus, dfu->library(), files->path(), timings));
    };
    services.createDriversUninstaller = [this]() -> std::unique_ptr<Platform::IKestrinDriversUninstaller> {
        auto uninstaller = std::make_unique<TestSupport::ScriptedDriversUninstaller>();
        // The mediator owns the uninstaller; the backend keeps a plain pointer to the most
        // recently created one to step it with endDriverRemoval().
        m_uninstaller = uninstaller.get();
        return uninstaller;
    };
    // Read live at each call, so a change of familyConnected takes effect without reapplying the
    // services.
    services.isAnyKestrinConnected = [this] { return m_familyConnected; };
    services.driverRemovalSupported = Platform::IKestrinDriversUninstaller::IsSupported();
    // Copied by value, so setFirmwareInstallable() has to call this function again.
    services.fwInstallSupported = m_firmwareInstallable;
    m_kestrinModel->fwMediator()->setPlatformServices(services);
}

TestKestrinDevice* TestBackend::headset() const
{
    // Null once the proxy holds another device or none, while m_headset is kept so headsetCalls()
    // still works after unplug().
    return m_headset && m_proxy.getDevice() == m_headset ? m_headset.get() : nullptr;
}

void TestBackend::setEulaAccepted(bool accepted)
{
    m_preferences->setBool(Preferences::BoolProperty::license_accepted, accepted);
}

void TestBackend::setMinimizeToTray(bool on)
{
    m_preferences->setBool(Preferences::BoolProperty::minimize_to_tray, on);
}

void TestBackend::plugHeadset(const QVariantMap& options)
{
    TestKestrinDevice::Options device;
    // Options left out fall back to a second-generation headset in the hardware category.
    device.type = static_cast<DeviceType>(options.value(QStringLiteral("type"), int(DeviceType::kestrin_2)).toInt());
    device.category = static_cast<Devices::DeviceCategory>(
        options.value(QStringLiteral("category"), int(Devices::DeviceCategory::Hardware)).toInt());
    device.dongle = options.value(QStringLiteral("dongle")).toBool();
    device.fwOnly = options.value(QStringLiteral("fwOnly")).toBool();
    device.hwType = device.dongle ? KestrinHwType::ps_dongle : KestrinHwType::ps_headset;

    TestKestrinDevice::State state;
    state.bands = TestKestrinDevice::CustomPresets();
    // Converts a present option to the field's own type; absent keys keep the defaults of State.
    // For example, {battery: 40} sets only batteryLevel.
    const auto take = [&options](const char* key, auto& field) {
        const auto it = options.find(QLatin1String(key));
        if (it != options.end())
            field = it->value<std::remove_reference_t<decltype(field)>>();
    };
    take("battery", state.batteryLevel);
    take("micMute", state.micMute);
    take("fwVersion", state.fwVersion);
    take("dongleFwVersion", state.dongleFwVersion);
    take("autoPowerOff", state.autoPowerOff);
    take("gameChatMix", state.gameChatMix);
    take("noiseReduction", state.noiseReduction);
    take("sidetone", state.sidetone);
    take("sidetoneLevel", state.sidetoneLevel);
    take("maxSidetoneLevel", state.maxSidetoneLevel);
    take("eqIndex", state.eqIndex);
    take("vpLevel", state.vpLevel);
    take("ampGain", state.ampGain);

    auto headset = std::make_shared<TestKestrinDevice>(device, state);
    // Makes the battery read fail, so the status reads as not yet known.
    if (options.value(QStringLiteral("batteryUnread")).toBool())
        headset->refuse(QStringLiteral("readBatteryLevel"), 1);
    m_headset = headset;
    m_proxy.setDevice(headset);
}

void TestBackend::simulateHeadset()
{
    m_proxy.setDevice(std::make_shared<Devices::FakeKestrinDeviceImpl>());
}

void TestBackend::unplug()
{
    m_proxy.resetImpl();
}

QStringList TestBackend::headsetCalls(const QString& prefix) const
{
    return m_headset ? m_headset->calls(prefix) : QStringList();
}

// ---- Application update ----

void TestBackend::offerApp(const QString& version, const QVariantMap& faults)
{
    const QByteArray descriptor =
        QJsonDocument(QJsonObject{{QStringLiteral("win_amd64_version"), version},
                                  {QStringLiteral("win_amd64_link"), m_server->origin(InstallerPath)}})
            .toJson();
    // Each part takes its fault from `faults` under "descriptor" or "installer"; a missing key is
    // an empty name, which means no fault.
    m_server->serve(AppDescriptorPath, descriptor, FaultNamed(faults.value(QStringLiteral("descriptor")).toString()));
    // The body carries the version, so a test can tell which offer was downloaded.
    m_server->serve(InstallerPath, QByteArrayLiteral("MZ installer ") + version.toUtf8(),
                    FaultNamed(faults.value(QStringLiteral("installer")).toString()));
}

void TestBackend::setAppFault(const QString& what, const QString& fault)
{
    if (what == QLatin1String("descriptor"))
        m_server->setFault(AppDescriptorPath, FaultNamed(fault));
    else if (what == QLatin1String("installer"))
        m_server->setFault(InstallerPath, FaultNamed(fault));
    else
        qFatal("Nothing of the app update is named \"%s\"", qUtf8Printable(what));
}

void TestBackend::checkApp()
{
    m_updater->checkForAppUpdate();
}

void TestBackend::release()
{
    m_server->release();
}

int TestBackend::installerRequests() const
{
    return m_server->requestCount(InstallerPath);
}

// ---- Firmware ----

QString TestBackend::kestrinManifestPath(int kestrinType) const
{
    switch (static_cast<DeviceType>(kestrinType)) {
    case DeviceType::kestrin: return QStringLiteral("/kes/kestrin-fw.json");
    case DeviceType::kestrin_2: return QStringLiteral("/kes2/kestrin-2-fw.json");
    case DeviceType::kestrin_2_anc: return QStringLiteral("/kes2/kestrin-2-ANC-fw.json");
    // An unknown type aborts the run rather than serving a manifest at a path nothing reads.
    default: qFatal("No firmware manifest for headset type %d", kestrinType);
    }
    return QString();
}

namespace {

// A manifest of `version` at `path` on `server`, with a binary image for each hardware variant.
void ServeFirmware(TestHttpServer& server, const QString& path, const QString& version)
{
    QJsonObject manifest{{QStringLiteral("version"), version}};
    // One image per hardware variant, keyed by the variant's name in the manifest, so whichever
    // variant the headset reports finds its image.
    for (KestrinHwType hw : Enumer<KestrinHwType>::Values()) {
        const QString name = Enumer<KestrinHwType>::NameOrNull(hw);
        const QString image = QStringLiteral("/img/%1/%2.bin").arg(version, name);
        manifest.insert(name, server.origin(image));
        // Each image is served under a path that includes the version and variant, so images of
        // different offers never overwrite one another.
        server.serve(image, QByteArray(1, '\0') + "image " + image.toUtf8());
    }
    server.serve(path, QJsonDocument(manifest).toJson());
}

} // namespace

void TestBackend::offerFirmware(int kestrinType, const QString& version)
{
    ServeFirmware(*m_server, kestrinManifestPath(kestrinType), version);
    // Serving alone changes nothing visible; the check makes the updater fetch the new manifest.
    m_updater->checkForKestrinFw(static_cast<DeviceType>(kestrinType));
}

void TestBackend::offerRollback(int kestrinType, const QStringList& versions)
{
    QString listPath;
    switch (static_cast<DeviceType>(kestrinType)) {
    case DeviceType::kestrin_2: listPath = QStringLiteral("/kes2/kestrin-2-rollback.json"); break;
    case DeviceType::kestrin_2_anc: listPath = QStringLiteral("/kes2/kestrin-2-anc-rollback.json"); break;
    default: qFatal("No rollback list served for headset type %d", kestrinType);
    }
    QJsonArray entries;
    for (const QString& version : versions) {
        const QString manifest = QStringLiteral("/rollback/%1.json").arg(version);
        // Each rollback version gets its own full manifest, which the list entry links to.
        ServeFirmware(*m_server, manifest, version);
        entries.append(
            QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("link"), m_server->origin(manifest)}});
    }
    m_server->serve(listPath, QJsonDocument(QJsonObject{{QStringLiteral("firmwares"), entries}}).toJson());
}

QStringList TestBackend::rollbackVersions(int kestrinType) const
{
    return m_updater->getAvailableKestrinFwNames(static_cast<DeviceType>(kestrinType));
}

void TestBackend::setFirmwareInstallable(bool installable)
{
    m_firmwareInstallable = installable;
    applyPlatformServices();
}

bool TestBackend::firmwareTransferring() const
{
    // A closed library means no transfer, whatever calls it logged before.
    if (!m_dfu->isOpen())
        return false;
    // Since the library was last opened.
    const QStringList calls = m_dfu->calls();
    // Walks the log from the newest call back. A startDataTransfer reached before any initialize
    // call means the current session is transferring. For example, initialize, startDataTransfer
    // gives true, while startDataTransfer, initialize gives false.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        if (*it == QLatin1String("startDataTransfer"))
            return true;
        if (it->startsWith(QLatin1String("initialize")))
            return false;
    }
    return false;
}

void TestBackend::firmwareProgress(int percent)
{
    // The percentage is sent as its decimal text, as the progress message carries it.
    m_dfu->post({Platform::IKestrinDfuLibrary::ResultInfo, Platform::IKestrinDfuLibrary::MsgIdProgress,
                 QByteArray::number(percent)});
}

void TestBackend::firmwareReadyToApply()
{
    m_dfu->post({Platform::IKestrinDfuLibrary::ResultReadyToApply, 0, {}});
}

void TestBackend::firmwareDone()
{
    m_dfu->post({Platform::IKestrinDfuLibrary::ResultDone, 0, {}});
}

void TestBackend::firmwareFailed()
{
    m_dfu->post({Platform::IKestrinDfuLibrary::ResultDfuError, 0, QByteArrayLiteral("image refused")});
}

void TestBackend::setFirmwareLibraryAvailable(bool available)
{
    m_dfu->setAvailable(available);
}

// ---- Driver removal ----

void TestBackend::endDriverRemoval(int status)
{
    // There is no uninstaller until the mediator has asked for one, so stepping it earlier is a
    // test error.
    if (!m_uninstaller)
        qFatal("No driver removal runs");
    m_uninstaller->setStatus(static_cast<Platform::IKestrinDriversUninstaller::Status>(status));
}

int TestBackend::driverRemovalsStarted() const
{
    // Counts only the starts of the most recently created uninstaller.
    return m_uninstaller ? m_uninstaller->starts : 0;
}

// ---- News ----

void TestBackend::setToday(const QDate& date)
{
    m_today = date;
    auto* source =
        qobject_cast<UIModels::UINotificationsModel*>(m_notificationsMediator->notificationsModel()->sourceModel());
    // The model then reads `date` as today from now on, and updateCurrentDate() re-evaluates the
    // rows at once rather than waiting for a day change.
    source->setDateSource([date] { return date; });
    source->updateCurrentDate();
}

QJsonObject TestBackend::newsItem(const QVariantMap& row)
{
    using Model = UIModels::UINotificationsModel;
    // Rows without typeRole are text. Image rows carry dataRole under imageUrl, text rows under
    // text.
    const bool image = row.value(QStringLiteral("typeRole"), int(Model::Text)).toInt() == Model::Image;
    const QVariant date = row.value(QStringLiteral("dateRole"));
    // A dateRole value keeps only its calendar date; without one, the fixed default date is used.
    const QDate created = date.isValid() ? date.toDateTime().date() : DefaultNewsDate;
    // Ids come from a counter that only grows, so items added in later calls never share an id.
    QJsonObject item{
        {QStringLiteral("id"), m_nextNewsId++},
        {QStringLiteral("type"), image ? QStringLiteral("image") : QStringLiteral("text")},
        {image ? QStringLiteral("imageUrl") : QStringLiteral("text"), row.value(QStringLiteral("dataRole")).toString()},
        {QStringLiteral("createdAt"), created.toString(QStringLiteral("yyyy MM dd"))}};
    const QString link = row.value(QStringLiteral("linkRole")).toString();
    if (!link.isEmpty())
        item.insert(QStringLiteral("link"), link);
    return item;
}

void TestBackend::startWithNews(const QVariantList& items)
{
    // The mediator writes its list to the cache as it goes; the new one reads what is written now.
    delete m_notificationsMediator;
    m_notificationsMediator = nullptr;
    QJsonArray cached;
    for (const QVariant& entry : items) {
        const QVariantMap row = entry.toMap();
        QJsonObject item = newsItem(row);
        if (row.value(QStringLiteral("isSeenRole")).toBool())
            item.insert(QStringLiteral("seen"), true);
        if (row.value(QStringLiteral("isHiddenRole")).toBool())
            item.insert(QStringLiteral("hidden"), true);
        cached.append(item);
        // The seen and hidden flags stay only in the cached copy; the copy kept for the served
        // feed is a plain item, as a feed would send it.
        item.remove(QStringLiteral("seen"));
        item.remove(QStringLiteral("hidden"));
        m_news.append(item);
    }
    QFile cache(Notification::GetFileLocation());
    // A cache that cannot be written would make the new mediator start from a different list than
    // the test expects, so the run stops.
    if (!cache.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        cache.write(QJsonDocument(QJsonObject{{QStringLiteral("notifications"), cached}}).toJson()) < 0)
        qFatal("The news cache cannot be written");
    cache.close();
    m_notificationsMediator = new UIMediators::UINotificationsMediator(*m_updater, *m_appMediator, this);
    // Re-applies the backend's date to the new mediator's source model, which would otherwise use
    // its own clock.
    setToday(m_today);
    emit rebuilt();
}

QByteArray TestBackend::newsFeed() const
{
    QJsonArray items;
    for (const QJsonObject& item : m_news)
        items.append(item);
    // The feed holds every item kept so far, not only the newest ones, so each fetch resends the
    // whole list.
    return QJsonDocument(QJsonObject{{QStringLiteral("notifications"), items}}).toJson(QJsonDocument::Compact);
}

void TestBackend::fetchNews()
{
    m_server->serve(NewsPath, newsFeed());
    m_updater->checkForNotifications();
}

void TestBackend::addNews(const QVariantList& items)
{
    for (const QVariant& entry : items)
        m_news.append(newsItem(entry.toMap()));
    fetchNews();
}

void TestBackend::changeNewsText(int row, const QString& text)
{
    auto* proxy = m_notificationsMediator->notificationsModel();
    auto* source = qobject_cast<UIModels::UINotificationsModel*>(proxy->sourceModel());
    // Maps the shown row to its source row and subtracts the source row of the first downloaded
    // item. For example, a shown row mapping to source row 3 with getRow(0) at 2 gives downloaded
    // index 1.
    const int downloaded = proxy->mapToSource(proxy->index(row, 0)).row() - source->getRow(0);
    const QList<Notification> shown = source->getNotifications();
    if (downloaded < 0 || downloaded >= shown.size())
        qFatal("Row %d shows no downloaded item", row);
    for (QJsonObject& item : m_news) {
        // Matches by id, so only the served item behind that row changes, and the next fetch
        // delivers it with the new text.
        if (item.value(QStringLiteral("id")).toInt() == shown[downloaded].id)
            item.insert(item.contains(QStringLiteral("text")) ? QStringLiteral("text") : QStringLiteral("imageUrl"),
                        text);
    }
    fetchNews();
}

void TestBackend::showUnseenNews(int unseen)
{
    // Everything shown so far is marked seen first, so afterwards exactly the new items count as
    // unseen.
    m_notificationsMediator->markAsSeen();
    if (unseen <= 0)
        return;
    // The served feed is replaced by the new items only, each dated today.
    m_news.clear();
    QVariantList items;
    for (int i = 0; i < unseen; ++i)
        items.append(QVariantMap{{QStringLiteral("dataRole"), QStringLiteral("News %1").arg(m_nextNewsId)},
                                 {QStringLiteral("dateRole"), m_today.startOfDay()}});
    addNews(items);
}

int TestBackend::newsCount() const
{
    // Counts rows of the sorted and filtered model, so hidden rows are not included.
    return m_notificationsMediator->notificationsModel()->rowCount();
}

QVariantMap TestBackend::newsRow(int row) const
{
    auto* proxy = m_notificationsMediator->notificationsModel();
    QVariantMap values;
    const QModelIndex index = proxy->index(row, 0);
    const auto roles = proxy->roleNames();
    for (auto it = roles.begin(); it != roles.end(); ++it)
        values.insert(QString::fromUtf8(it.value()), proxy->data(index, it.key()));
    return values;
}

// ---- Files ----

QUrl TestBackend::fileUrl(const QString& name) const
{
    // Names resolve inside this build's temporary folder, which tearDown() deletes.
    return QUrl::fromLocalFile(m_files->filePath(name));
}

bool TestBackend::fileExists(const QUrl& url) const
{
    return QFileInfo(url.toLocalFile()).isFile();
}

// ---- UIModels::IAppServices ----

Platform::IHwBus* TestBackend::getHwBus() const
{
    return m_bus.get();
}

void TestBackend::selectDevice(int type)
{
    // Records a request from the models, just as App's own selectDevice() does, so both land in
    // the same list in their real order.
    TestApp::Record(QStringLiteral("selectDevice(%1)").arg(type));
}
