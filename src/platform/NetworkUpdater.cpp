/*
 * Checks remote JSON manifests for an app installer, firmware for three headset types and the
 * serial device, and also fetches a news feed and headset rollback lists. Each update item is an
 * UpdateChannel that shares the one UpdateFetcher and gets its cache folder, marker, log lines and
 * callbacks from a Traits value. A check asks the channel for a generation with beginCheck and
 * drops out when it gets none. Otherwise it fetches the manifest, and the reply handler checks the
 * JSON and the version. It then either settles on an already saved copy or fetches the files.
 * Report turns a channel's internal status into the public Status.
 */
#include "platform/NetworkUpdater.h"

#include "core/GlobalLogger.h"
#include "platform/NewsImageAccess.h"
#include "utils/Utils.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>

namespace Platform {

namespace {

// Manifest paths on their storage hosts.
const char* const c_path_app = "/Velmor_App/velmor_app.json";
const char* const c_path_notifications = "/Velmor_App/Notifications/Notifications.json";
// The headset paths are appended to m_endpoints.kestrin or m_endpoints.kestrin2, and the serial
// device's path to m_endpoints.solvarine.
const char* const c_path_kestrin_fw = "/kestrin-fw.json";
const char* const c_path_kestrin_2_fw = "/kestrin-2-fw.json";
const char* const c_path_kestrin_2_anc_fw = "/kestrin-2-ANC-fw.json";
const char* const c_path_kestrin_old_rollback = "/kestrin-old-rollback.json";
const char* const c_path_kestrin_new_rollback = "/kestrin-new-rollback.json";
const char* const c_path_kestrin_2_rollback = "/kestrin-2-rollback.json";
const char* const c_path_kestrin_2_anc_rollback = "/kestrin-2-anc-rollback.json";
const char* const c_path_solvarine_fw = "/solvarine_fw.json";

// Manifest keys.
const QLatin1String c_key_app_version("win_amd64_version");
// onAppManifest needs both this key and the version key to hold non-empty strings, or the check
// fails.
const QLatin1String c_key_app_link("win_amd64_link");
const QLatin1String c_key_version("version");
const QLatin1String c_key_link("link");
// The rollback manifest's array; onKestrinRollbackList reads "link" and "version" from each of its
// entries.
const QLatin1String c_key_firmwares("firmwares");

const QLatin1String c_app_update_folder("app_update");
// The slot of the installer among the app channel's downloads.
const QLatin1String c_installer("installer");

// The type's name as UTF-8, for the printf-style log calls that take it through %s.
QByteArray TypeName(DeviceType type)
{
    return Enumer<DeviceType>::NameOrNull(type).toUtf8();
}

// InProgress and Downloaded both read as InProgress, so a caller sees Ready only once the files
// are Saved. The return after the switch covers values outside the enum.
NetworkUpdater::Status Report(UpdateStatus status)
{
    switch (status) {
    case UpdateStatus::None: return NetworkUpdater::Status::None;
    case UpdateStatus::Failed: return NetworkUpdater::Status::Failed;
    case UpdateStatus::Found: return NetworkUpdater::Status::Available; // firmware never takes this state
    case UpdateStatus::InProgress:
    case UpdateStatus::Downloaded: return NetworkUpdater::Status::InProgress;
    case UpdateStatus::Saved: return NetworkUpdater::Status::Ready;
    }
    return NetworkUpdater::Status::None;
}

// The cache folder, marker and log lines of a firmware item, named by its DeviceType.
UpdateChannel::Traits FirmwareTraits(DeviceType type)
{
    // For DeviceType::solvarine, for example, the cache folder is named after the type and the
    // found line reads as that name followed by " FW version %1 found". Unlike the app's traits,
    // recordFiles is set.
    const QString name = Enumer<DeviceType>::NameOrNull(type);
    UpdateChannel::Traits traits;
    traits.folder = name;
    traits.marker = NetworkUpdater::FirmwareMarkerName;
    traits.recordFiles = true;
    traits.savedLine = name + QLatin1String(" FW version %1 is already saved");
    traits.arrivedLine = name + QLatin1String(" FW version %1 found");
    traits.savingLine = QLatin1String("Saving ") + name + QLatin1String(" FW version %1 to disk %2");
    traits.saveSubject = name;
    return traits;
}

// A version as a manifest may name it: up to 64 printable ASCII characters, no blank at either end.
// Anything else (a line end, a bidi control, a kilobyte of text) would not survive the version
// marker of the cache as it is, so the same version would be downloaded again at every check, and
// it would be shown to the user.
constexpr qsizetype MaxVersionLength = 64;

// For example, "1.2.3" passes. " 1.2" fails on its leading blank, "1.2\n" fails because 0x0A is
// below 0x20, and any non-ASCII character fails because it is at or above 0x7F. A string of 65
// characters fails on length alone.
bool IsPlainVersion(const QString& version)
{
    if (version.isEmpty() || version.size() > MaxVersionLength || version.front() == QLatin1Char(' ') ||
        version.back() == QLatin1Char(' '))
        return false;
    return std::all_of(version.cbegin(), version.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7F; });
}

// The start of a refused version, for the log (which escapes what it cannot show, a NUL too).
QString VersionForLog(const QString& version)
{
    // A 1000-character version is logged as its first 80 characters plus "..."; the callers log
    // the full length on their own.
    return version.size() > 80 ? version.left(80) + QStringLiteral("...") : version;
}

// The root object of a manifest; nothing, with the reason in `problem`, when the body is not
// a JSON object.
std::optional<QJsonObject> RootObject(const QByteArray& body, QString& problem)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (doc.isObject())
        return doc.object();
    // A body that does not parse leaves doc null and reports the parser's message. Valid JSON that
    // is not an object, such as "[1]", reports "not an object".
    problem = doc.isNull() ? error.errorString() : QStringLiteral("not an object");
    return std::nullopt;
}

} // namespace

// Uses the product endpoints.
NetworkUpdater::NetworkUpdater(QObject* parent)
    : NetworkUpdater(Endpoints::Product(), parent)
{
}

// m_app and m_solvarine are handed m_fetcher, which must already exist when they are built. Their
// traits' lambdas capture this and run only after construction.
NetworkUpdater::NetworkUpdater(const Endpoints& endpoints, QObject* parent)
    : QObject(parent)
    , m_endpoints(endpoints)
    , m_fetcher(this)
    , m_app(m_fetcher, appTraits())
    , m_solvarine(m_fetcher, solvarineTraits())
{
    // After an installed update the running version's installer is of no further use.
    QString savedName;
    // If the cache holds the installer for the version already running, it is deleted.
    if (isAppUpdateSaved(QCoreApplication::applicationVersion(), savedName))
        deleteSavedAppUpdate();

    // kestrin_2 and kestrin_2_anc share the kestrin2 host and differ only in their manifest path.
    addKestrinRecord(DeviceType::kestrin, m_endpoints.kestrin + QLatin1String(c_path_kestrin_fw));
    addKestrinRecord(DeviceType::kestrin_2, m_endpoints.kestrin2 + QLatin1String(c_path_kestrin_2_fw));
    addKestrinRecord(DeviceType::kestrin_2_anc, m_endpoints.kestrin2 + QLatin1String(c_path_kestrin_2_anc_fw));
}

NetworkUpdater::~NetworkUpdater()
{
    // Requests still running end here, without running their handlers.
    m_fetcher.abortAll();
}

// The app channel's traits. arrived, markerContent, notify and forget reach back into this
// object's members.
UpdateChannel::Traits NetworkUpdater::appTraits()
{
    UpdateChannel::Traits traits;
    traits.folder = c_app_update_folder;
    traits.marker = AppMarkerName;
    traits.savedLine = QStringLiteral("App update version %1 is already saved");
    traits.arrivedLine = QStringLiteral("App update version %1 downloaded");
    traits.savingLine = QStringLiteral("Saving app update version %1 to disk %2");
    traits.saveSubject = QStringLiteral("the app update");
    // The installer keeps the file name of the URL it came from, which "ver" records after the version.
    traits.arrived = [this] { m_installerFileName = m_app.downloadedName(c_installer); };
    // The marker holds the version in Latin-1, a newline, then the installer's name, for example
    // "2.4.1\nsetup.exe". IsPlainVersion allows only ASCII, so the Latin-1 conversion loses
    // nothing.
    traits.markerContent = [this] { return m_app.version.toLatin1() + '\n' + m_installerFileName.toUtf8(); };
    traits.notify = [this] { emit sigAppUpdateStatusChanged(); };
    traits.forget = [this] {
        m_app.version = QString();
        m_appLink = QString();
    };
    return traits;
}

UpdateChannel::Traits NetworkUpdater::solvarineTraits()
{
    // forget drops only the image, while forgetSaved also clears the saved version.
    UpdateChannel::Traits traits = FirmwareTraits(DeviceType::solvarine);
    traits.notify = [this] { emit sigSolvarineFwStatusChanged(); };
    traits.forget = [this] { m_solvarineImage.clear(); };
    traits.forgetSaved = [this] {
        m_solvarineImage.clear();
        m_solvarine.version.clear();
    };
    return traits;
}

void NetworkUpdater::addKestrinRecord(DeviceType type, const QString& manifestUrl)
{
    // A headset record's traits. Both forget callbacks clear the channel's version. recheck runs a
    // fresh check for the same type.
    UpdateChannel::Traits traits = FirmwareTraits(type);
    traits.notify = [this, type] { emit sigKestrinFwStatusChanged(type); };
    traits.forget = [this, type] { record(type)->channel.version.clear(); };
    traits.forgetSaved = traits.forget;
    traits.recheck = [this, type] { checkForKestrinFw(type); };
    // try_emplace leaves an existing record in place if a type is added twice.
    m_kestrin.try_emplace(type, m_fetcher, std::move(traits), manifestUrl);
}

void NetworkUpdater::setSslConfiguration(const QSslConfiguration& configuration)
{
    m_fetcher.setSslConfiguration(configuration);
}

void NetworkUpdater::setTransferTimeout(int milliseconds)
{
    m_fetcher.manager()->setTransferTimeout(milliseconds);
}

// Null for a type without a record. onKestrinManifest and onKestrinRollbackList dereference the
// result without a check, because they are only reached through a record that exists.
NetworkUpdater::KestrinFwStruct* NetworkUpdater::record(DeviceType type)
{
    const auto it = m_kestrin.find(type);
    return it == m_kestrin.end() ? nullptr : &it->second;
}

const NetworkUpdater::KestrinFwStruct* NetworkUpdater::record(DeviceType type) const
{
    const auto it = m_kestrin.find(type);
    return it == m_kestrin.end() ? nullptr : &it->second;
}

// ---- Statuses ----

NetworkUpdater::Status NetworkUpdater::getAppUpdateStatus() const
{
    return Report(m_app.status());
}

bool NetworkUpdater::readAppUpdateVersion(QString& out) const
{
    // The version can be read only when it is Found or Saved, not while a download runs or after a
    // failure.
    if (m_app.status() != UpdateStatus::Found && m_app.status() != UpdateStatus::Saved)
        return false;
    out = m_app.version;
    return true;
}

NetworkUpdater::Status NetworkUpdater::getKestrinFwStatus(DeviceType type) const
{
    const KestrinFwStruct* rec = record(type);
    return rec ? Report(rec->channel.status()) : Status::None;
}

bool NetworkUpdater::hasKestrinFwUpdate(DeviceType type) const
{
    const KestrinFwStruct* rec = record(type);
    // True only once the images are saved; Found, InProgress and Downloaded all count as false.
    return rec && rec->channel.status() == UpdateStatus::Saved;
}

bool NetworkUpdater::readKestrinFwVersion(DeviceType type, QString& out) const
{
    if (!hasKestrinFwUpdate(type))
        return false;
    out = record(type)->channel.version;
    return true;
}

QStringList NetworkUpdater::getAvailableKestrinFwNames(DeviceType type) const
{
    const KestrinFwStruct* rec = record(type);
    return rec ? rec->rollbackNames : QStringList();
}

bool NetworkUpdater::readKestrinFw(DeviceType type, KestrinHwType hwType, QString& out)
{
    if (!hasKestrinFwUpdate(type) || !Enumer<KestrinHwType>::IsValid(hwType))
        return false;
    // The path of the image for this hardware type inside the channel's cache folder. A hardware
    // type that Enumer does not accept is refused.
    out = record(type)->channel.dir().absoluteFilePath(getFwFileName(hwType));
    return true;
}

bool NetworkUpdater::readKestrinHeadsetFw(DeviceType type, KestrinHwType hwType, QString& out)
{
    // A dongle's hardware type is mapped to its headset's, so the headset image is picked, for
    // example ps_dongle to ps_headset.
    if (hwType == KestrinHwType::ps_dongle)
        hwType = KestrinHwType::ps_headset;
    else if (hwType == KestrinHwType::xbox_dongle)
        hwType = KestrinHwType::xbox_headset;
    return readKestrinFw(type, hwType, out);
}

bool NetworkUpdater::hasSolvarineFwUpdate() const
{
    return m_solvarine.status() == UpdateStatus::Saved;
}

std::optional<QJsonObject> NetworkUpdater::readFwManifest(UpdateChannel& channel, DeviceType type,
                                                          const QByteArray& body)
{
    // The channel fails at the first of three faults: a body that is not an object, a missing
    // version, or a version that is not plain. channel.version is written only after all three
    // checks pass.
    QString problem;
    std::optional<QJsonObject> root = RootObject(body, problem);
    if (!root) {
        GlobalLogger::Instance()->message(QtWarningMsg, "Reading %s FW JSON error: %s", TypeName(type).constData(),
                                          qUtf8Printable(problem));
        channel.fail();
        return std::nullopt;
    }
    const QString version = root->value(c_key_version).toString();
    if (version.isEmpty()) {
        GlobalLogger::Instance()->message(QtWarningMsg, "%s FW JSON has no version", TypeName(type).constData());
        channel.fail();
        return std::nullopt;
    }
    if (!IsPlainVersion(version)) {
        GlobalLogger::Instance()->message(
            QtWarningMsg,
            QStringLiteral("%1 FW JSON names a malformed version \"%2\" (%3 characters); it is not fetched")
                .arg(QString::fromUtf8(TypeName(type)), VersionForLog(version))
                .arg(version.size()));
        channel.fail();
        return std::nullopt;
    }
    channel.version = version;
    return root;
}

// ---- App update ----

void NetworkUpdater::checkForAppUpdate()
{
    // Version, link and file name of an earlier check stay until the reply.
    const std::optional<uint64_t> generation = m_app.beginCheck();
    if (!generation)
        return;
    // A failed fetch fails the channel; a body goes on to onAppManifest.
    m_app.fetchManifest(
        QUrl(m_endpoints.software + QLatin1String(c_path_app), QUrl::TolerantMode), "app update descriptor",
        m_limits.manifest, *generation, [this] { m_app.fail(); },
        [this](const QByteArray& body) { onAppManifest(body); });
}

void NetworkUpdater::onAppManifest(const QByteArray& body)
{
    QString problem;
    const std::optional<QJsonObject> root = RootObject(body, problem);
    if (!root) {
        GlobalLogger::Instance()->message(QtWarningMsg, "Reading app update JSON error: %s", qUtf8Printable(problem));
        m_app.fail();
        return;
    }
    const QString version = root->value(c_key_app_version).toString();
    const QString link = root->value(c_key_app_link).toString();
    if (version.isEmpty() || link.isEmpty()) {
        GlobalLogger::Instance()->message(QtWarningMsg, "App update JSON has no %s",
                                          version.isEmpty() ? "version" : "installer link");
        m_app.fail();
        return;
    }
    if (!IsPlainVersion(version)) {
        GlobalLogger::Instance()->message(
            QtWarningMsg, QStringLiteral("App update JSON names a malformed version \"%1\" (%2 characters); it is not "
                                         "offered")
                              .arg(VersionForLog(version))
                              .arg(version.size()));
        m_app.fail();
        return;
    }
    m_app.version = version;
    m_appLink = link;

    QString savedName;
    // When the saved version matches, the installer name comes from the cache and no download is
    // offered. Otherwise any older saved installer is deleted and the status becomes Found, which
    // waits for downloadAppUpdate.
    if (isAppUpdateSaved(m_app.version, savedName)) {
        m_installerFileName = savedName;
        m_app.settleSaved();
    } else {
        deleteSavedAppUpdate();
        GlobalLogger::Instance()->message(QtDebugMsg, QStringLiteral("App update version %1 found").arg(m_app.version));
        m_app.setStatus(UpdateStatus::Found);
    }
}

void NetworkUpdater::downloadAppUpdate()
{
    // Starts only from Found, so a second call during the download does nothing.
    if (m_app.status() != UpdateStatus::Found)
        return;
    m_app.begin();
    m_app.setStatus(UpdateStatus::InProgress);

    UpdateChannel::File installer;
    installer.key = c_installer;
    installer.url = QUrl(m_appLink, QUrl::TolerantMode);
    installer.what = "app update installer";
    installer.label = QStringLiteral("app update installer");
    installer.limit = m_limits.installer;
    // Redirects are followed unless they lead to a less safe scheme.
    installer.followRedirects = true;
    // The data comes from the URL finally reached, after any redirection: its file name is the
    // installer's.
    installer.fileName = [](QNetworkReply* reply) {
        // Takes the last path segment of the final URL, decoded; a final path of
        // "/a/Setup%201.exe" gives "Setup 1.exe".
        return QFileInfo(reply->url().path(QUrl::FullyDecoded)).fileName();
    };
    m_app.fetchFiles({installer});
}

// ---- News ----

void NetworkUpdater::checkForNotifications()
{
    // m_newsWaiting covers the gap between the call and the moment the request is sent, and
    // m_newsReply covers the time it runs. Either one refuses a second check.
    if (m_newsWaiting || (m_newsReply && !m_newsReply->isFinished())) {
        GlobalLogger::Instance()->message(QtDebugMsg, "A news check runs already; no other is started");
        return;
    }
    m_newsWaiting = true; // until sent, which may be at once
    // The first step always accepts. The body handler replaces the whole feed with the parsed one.
    const bool asked =
        m_fetcher.fetch(QUrl(m_endpoints.software + QLatin1String(c_path_notifications), QUrl::TolerantMode),
                        "news feed", UpdateFetcher::Body{"news feed", m_limits.feed, nullptr},
                        UpdateFetcher::Steps{[] { return true; }, nullptr, nullptr,
                                             [this](QNetworkReply*, const QByteArray& body) {
                                                 m_notifications = Notification::FromJson(body, false);
                                                 // Pictures that failed are tried again with the new feed.
                                                 NewsImageAccess::ForgetFailures();
                                                 emit sigNotificationsUpdated();
                                             }},
                        false, [this](QNetworkReply* reply) {
                            m_newsWaiting = false;
                            m_newsReply = reply; // cleared when the reply is deleted, at its end
                        });
    // If the fetch is refused, the flag is cleared; otherwise every later news check would be
    // refused.
    if (!asked)
        m_newsWaiting = false;
}

// ---- Headset firmware ----

void NetworkUpdater::checkForKestrinFw(DeviceType type)
{
    KestrinFwStruct* rec = record(type);
    if (!rec)
        return;
    UpdateChannel& channel = rec->channel;
    const std::optional<uint64_t> generation = channel.beginCheck();
    if (!generation)
        return;
    // A set override URL wins over the record's default manifest URL.
    const QUrl url = rec->overrideUrl.isEmpty() ? QUrl(rec->defaultUrl, QUrl::TolerantMode) : rec->overrideUrl;
    // On a failed fetch the channel is set to Failed; a body goes on to onKestrinManifest.
    channel.fetchManifest(
        url, "firmware manifest", m_limits.manifest, *generation,
        [&channel] { channel.setStatus(UpdateStatus::Failed); },
        [this, type](const QByteArray& body) { onKestrinManifest(type, body); });
}

void NetworkUpdater::onKestrinManifest(DeviceType type, const QByteArray& body)
{
    UpdateChannel& channel = record(type)->channel;
    const std::optional<QJsonObject> root = readFwManifest(channel, type, body);
    if (!root)
        return;
    // A version already in the cache settles the channel without downloading anything.
    if (isKestrinFwSaved(type, channel.version)) {
        channel.settleSaved();
        return;
    }

    std::vector<UpdateChannel::File> images;
    // Every hardware type must have a link under its own name in the manifest. One missing link
    // fails the whole check, so a partial set of images is never fetched.
    for (KestrinHwType hwType : Enumer<KestrinHwType>::Values()) {
        const QString hwName = Enumer<KestrinHwType>::NameOrNull(hwType);
        const QString link = root->value(hwName).toString();
        channel.addFile(getFwFileName(hwType));
        if (link.isEmpty()) {
            GlobalLogger::Instance()->message(QtWarningMsg, "%s FW JSON has no %s link", TypeName(type).constData(),
                                              qUtf8Printable(hwName));
            channel.fail();
            return;
        }
        UpdateChannel::File image;
        image.key = getFwFileName(hwType);
        image.url = QUrl(link, QUrl::TolerantMode);
        image.what = "firmware image";
        image.label = QString::fromUtf8(TypeName(type)) + QLatin1String(" FW image ") + hwName;
        image.limit = m_limits.image;
        image.textRefused = true;
        images.push_back(image);
    }
    channel.fetchFiles(images);
}

void NetworkUpdater::forceCheckForKestrinFw(DeviceType type)
{
    KestrinFwStruct* rec = record(type);
    if (!rec)
        return;
    // While a check or download runs, a recheck is only requested, so the new check follows the
    // running one. Otherwise the check starts at once.
    if (getKestrinFwStatus(type) == Status::InProgress)
        rec->channel.askRecheck();
    else
        checkForKestrinFw(type);
}

void NetworkUpdater::overrideKestrinFwUrl(DeviceType type, const QUrl& url)
{
    KestrinFwStruct* rec = record(type);
    if (!rec)
        return;
    rec->overrideUrl = url;
    forceCheckForKestrinFw(type);
}

void NetworkUpdater::setKestrinRollbackIndex(DeviceType type, int index)
{
    KestrinFwStruct* rec = record(type);
    if (!rec)
        return;
    // An index outside the list, such as -1, gives an empty QUrl. That clears the override, so the
    // next check uses the default manifest again.
    const bool listed = index >= 0 && size_t(index) < rec->rollbackLinks.size();
    overrideKestrinFwUrl(type, listed ? rec->rollbackLinks[size_t(index)] : QUrl());
}

void NetworkUpdater::checkForKestrinRollbackFws(DeviceType type, KestrinRevision revision)
{
    KestrinFwStruct* rec = record(type);
    if (!rec)
        return;
    // The lists are cleared at once, so they stay empty until the reply arrives. Each call raises
    // the generation, so the check step drops a reply from an earlier call.
    rec->rollbackNames.clear();
    rec->rollbackLinks.clear();
    const uint64_t generation = ++rec->rollbackGeneration;

    QString url;
    switch (type) {
    case DeviceType::kestrin:
        // Only revisions 0 and 1 have lists. Any other revision makes no request and leaves the
        // lists empty.
        if (revision == 0)
            url = m_endpoints.kestrin + QLatin1String(c_path_kestrin_old_rollback);
        else if (revision == 1)
            url = m_endpoints.kestrin + QLatin1String(c_path_kestrin_new_rollback);
        else
            return;
        break;
    case DeviceType::kestrin_2: url = m_endpoints.kestrin2 + QLatin1String(c_path_kestrin_2_rollback); break;
    case DeviceType::kestrin_2_anc: url = m_endpoints.kestrin2 + QLatin1String(c_path_kestrin_2_anc_rollback); break;
    default: return;
    }

    m_fetcher.fetch(QUrl(url, QUrl::TolerantMode), "rollback list",
                    UpdateFetcher::Body{"rollback list", m_limits.manifest, nullptr},
                    UpdateFetcher::Steps{
                        [rec, generation] { return generation == rec->rollbackGeneration; }, nullptr, nullptr,
                        [this, type](QNetworkReply*, const QByteArray& body) { onKestrinRollbackList(type, body); }});
}

void NetworkUpdater::onKestrinRollbackList(DeviceType type, const QByteArray& body)
{
    KestrinFwStruct& rec = *record(type);
    QString problem;
    const std::optional<QJsonObject> root = RootObject(body, problem);
    // A body that is not an object leaves the lists as they were cleared, empty.
    if (!root) {
        GlobalLogger::Instance()->message(QtWarningMsg, "Reading %s Rollback JSON error %s", TypeName(type).constData(),
                                          qUtf8Printable(problem));
        return;
    }
    QStringList names;
    std::vector<QUrl> links;
    const QJsonArray entries = root->value(c_key_firmwares).toArray();
    for (const QJsonValue value : entries) {
        const QJsonObject entry = value.toObject();
        const QUrl link(entry.value(c_key_link).toString(), QUrl::TolerantMode);
        // An entry with an invalid link is skipped along with its name. This keeps rollbackNames
        // and rollbackLinks index-aligned for setKestrinRollbackIndex.
        if (!link.isValid())
            continue;
        // Shown in the rollback menu as it reads.
        names.append(Utils::WithoutInvisibleControls(entry.value(c_key_version).toString()));
        links.push_back(link);
    }
    rec.rollbackNames = names;
    rec.rollbackLinks = std::move(links);
}

// ---- Serial-device firmware ----

void NetworkUpdater::checkForSolvarineFw()
{
    const std::optional<uint64_t> generation = m_solvarine.beginCheck();
    if (!generation)
        return;
    m_solvarine.fetchManifest(
        QUrl(m_endpoints.solvarine + QLatin1String(c_path_solvarine_fw), QUrl::TolerantMode), "firmware manifest",
        m_limits.manifest, *generation, [this] { m_solvarine.setStatus(UpdateStatus::Failed); },
        [this](const QByteArray& body) { onSolvarineManifest(body); });
}

void NetworkUpdater::onSolvarineManifest(const QByteArray& body)
{
    const std::optional<QJsonObject> root = readFwManifest(m_solvarine, DeviceType::solvarine, body);
    if (!root)
        return;
    m_solvarineLink = QUrl(root->value(c_key_link).toString(), QUrl::TolerantMode);
    // The link is required before the saved check, so a manifest without a link fails even when
    // its version is already saved.
    if (m_solvarineLink.isEmpty()) {
        GlobalLogger::Instance()->message(QtWarningMsg, "%s FW JSON has no link",
                                          TypeName(DeviceType::solvarine).constData());
        m_solvarine.fail();
        return;
    }
    if (isSolvarineFwSaved(m_solvarine.version)) {
        m_solvarine.settleSaved();
        return;
    }

    UpdateChannel::File image;
    image.key = getSolvarineFwFileName();
    image.url = m_solvarineLink;
    image.what = "firmware image";
    image.label = QString::fromUtf8(TypeName(DeviceType::solvarine)) + QLatin1String(" FW image");
    // The serial device's image has its own size limit, apart from the headset images' limit.
    image.limit = m_limits.serialImage;
    image.textRefused = true;
    m_solvarine.fetchFiles({image});
}

} // namespace Platform
