/*
 * Tests Platform::NetworkUpdater against a local TLS test server and a second, plain-HTTP server.
 * The areas covered are the app update offer and installer download, the notification feed,
 * per-model headset firmware with its cache marker, rollback lists, and serial-device firmware.
 * Before each test, init() empties the cache folders and starts both servers afresh. A test serves
 * documents or sets faults on server paths, builds an updater with makeUpdater(), starts a check,
 * and waits with the QTRY macros for the status to settle. It then compares the recorded signals,
 * the server's request counts, the cache files and the log text written since the check began.
 * Checks run asynchronously, so results are read only after the awaited status is reached. The
 * cache on disk outlives each updater, which is how a "later run" is imitated.
 */
#include "core/GlobalLogger.h"
#include "platform/NetworkUpdater.h"
#include "support/FullDisk.h"
#include "support/LogText.h"
#include "support/TestAppData.h"

#include "TestHttpServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <initializer_list>
#include <memory>

#include <sys/stat.h>

using Platform::NetworkUpdater;
using Status = NetworkUpdater::Status;
using TestNet::TestHttpServer;
using Fault = TestHttpServer::Fault;

// Registers both enums with the meta-type system so they can serve as QTest data columns, and so
// that DeviceType values can be read back from QSignalSpy arguments with QVariant::value.
Q_DECLARE_METATYPE(DeviceType)
Q_DECLARE_METATYPE(Fault)

using TestSupport::LogText;

namespace {

// Generous: the conditions are met long before on any machine, and waiting ends as soon as they are.
constexpr int WaitMs = 60000;
// The time-out of the tests with a stalled server, whose other requests must still get through:
// well above the pace of a busy machine. The other tests keep the program's own time-out.
constexpr int StallTimeoutMs = 2000;

// The updater asks for these paths under the "/soft" and "/slv" origins that endpoints() hands it,
// so the tests serve the app descriptor, the feed and the serial firmware manifest here.
const QString c_app = QStringLiteral("/soft/Velmor_App/velmor_app.json");
const QString c_feed = QStringLiteral("/soft/Velmor_App/Notifications/Notifications.json");
const QString c_solvarine = QStringLiteral("/slv/solvarine_fw.json");

// The short time-out only where a request is meant to stall.
int TimeoutFor(Fault fault)
{
    // For example, Fault::Stall gives 2000 ms so the stall ends quickly, while Fault::NotFound
    // keeps NetworkUpdater::DefaultTransferTimeoutMs.
    return fault == Fault::Stall ? StallTimeoutMs : NetworkUpdater::DefaultTransferTimeoutMs;
}

// Test documents are written with ' for " to stay readable.
QByteArray Json(QByteArray text)
{
    // The argument is taken by value, so replace() changes a copy; "{ 'a': 'b' }" becomes {"a":
    // "b"}. Every apostrophe is turned into a quote, so test text passed through here cannot
    // contain one.
    return text.replace('\'', '"');
}

// Maps a model to the path of its latest-firmware manifest on the server, under the "/kes" or
// "/kes2" origin.
QString ManifestPath(DeviceType type)
{
    switch (type) {
    case DeviceType::kestrin: return QStringLiteral("/kes/kestrin-fw.json");
    case DeviceType::kestrin_2: return QStringLiteral("/kes2/kestrin-2-fw.json");
    // The default branch covers kestrin_2_anc and also any other value, so callers must pass one
    // of the three headset types.
    default: return QStringLiteral("/kes2/kestrin-2-ANC-fw.json");
    }
}

QString Name(DeviceType type)
{
    // The enum name doubles as the cache folder name ("kestrin", "kestrin_2", ...) and as the
    // model name in log lines; a value without a name yields a null string.
    return Enumer<DeviceType>::NameOrNull(type);
}

// A firmware image: binary, as a text body is refused.
QByteArray Bin(const QByteArray& text)
{
    // The leading NUL byte makes the body binary, so the updater's text detection does not refuse
    // it; Bin("loader image") is 13 bytes, the first one zero.
    return QByteArray(1, '\0') + text;
}

QString ImagePath(DeviceType type, const QString& version, KestrinHwType hw)
{
    // For example, ImagePath(kestrin_2, "2.1.0", ps_headset) gives
    // "/img/kestrin_2/2.1.0/ps_headset.bin", so every model, version and variant has a path of its
    // own.
    return QStringLiteral("/img/%1/%2/%3.bin").arg(Name(type), version, Enumer<KestrinHwType>::NameOrNull(hw));
}

QByteArray ImageBody(DeviceType type, const QString& version, KestrinHwType hw)
{
    // Each model, version and variant has a distinct body, so verifyKestrinCache can tell which
    // image ended up in which file. "image kestrin 2.1.0 ps_headset" is 30 bytes, 31 with the NUL
    // that Bin adds.
    return Bin(
        QStringLiteral("image %1 %2 %3").arg(Name(type), version, Enumer<KestrinHwType>::NameOrNull(hw)).toUtf8());
}

// `text` in UTF-16 without a byte-order mark.
QByteArray Utf16(const QString& text, bool littleEndian)
{
    // Every QChar's 16-bit code unit is emitted as two bytes; a character outside the basic plane
    // is already a surrogate pair in QString, so it comes out as two units.
    QByteArray bytes;
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xFF);
        const char high = char(c.unicode() >> 8);
        // Little-endian puts the low byte first: 'A' (0x0041) becomes 41 00, and big-endian gives
        // 00 41.
        bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
    }
    return bytes;
}

// Little-endian 32-bit words, as a binary header holds them.
QByteArray Words(std::initializer_list<quint32> words)
{
    // Each word is written low byte first, least significant shift first: 0x12345678 becomes the
    // bytes 78 56 34 12.
    QByteArray bytes;
    for (const quint32 word : words) {
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((word >> shift) & 0xFF));
    }
    return bytes;
}

QDir CacheDir(const QString& name)
{
    // Each cache folder lives under the test app data path that initTestCase switched to, with the
    // same names that init() clears.
    return QDir(TestSupport::AppDataPath(name));
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as "<missing>" rather than as empty, so a comparison
    // against expected content, even an empty one, fails visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Creates the parent folders first, so tests can seed a cache folder that init() has just removed.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // QVERIFY and QCOMPARE return from this helper only; the calling test goes on, but the failure
    // is still recorded.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Every file of a cache folder, temporary ones included.
QStringList Files(const QString& folder)
{
    // Without QDir::Hidden a dot-named temporary file would go unseen. Sorting by name lets tests
    // compare against literal lists, and folders are left out because only QDir::Files is asked
    // for.
    return CacheDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Set in the run of this program that diskFull() starts with a tiny file system on "kestrin".
// The line of a firmware marker that records the file `name` holding `bytes`.
QByteArray FileRecord(const QString& name, const QByteArray& bytes)
{
    // Worked example: FileRecord("fw.ldr", Bin("loader image")) gives "\nfw.ldr 13 " followed by
    // the 64 hex digits of the SHA-256. A marker is the version followed by one such line per
    // file.
    return '\n' + name.toUtf8() + ' ' + QByteArray::number(bytes.size()) + ' ' +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The statuses an item reports each time it signals, in order.
template <typename Signal, typename Read>
auto Record(NetworkUpdater& updater, Signal signal, Read read)
{
    // The list is shared, so it outlives the lambda's copies and the test can still read it after
    // the connection fires.
    auto seen = std::make_shared<QList<decltype(read())>>();
    // read() runs when the signal arrives, so it records the status after the change. Using the
    // updater as the context object ends the connection when that updater is destroyed, as happens
    // when a test assigns a new one.
    QObject::connect(&updater, signal, &updater, [seen, read] { seen->append(read()); });
    return seen;
}

} // namespace

// The test object: QtTest runs each private slot in declaration order, with init() before and
// cleanup() after every one, and a data function feeds the slot of the same name row by row.
class TestNetworkUpdater : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<TestHttpServer> m_plain; // plain HTTP, which must never be asked

    // All four origins point at the one TLS server and differ only by path prefix; rollback and
    // latest manifests go under "/kes" and "/kes2", the serial ones under "/slv".
    NetworkUpdater::Endpoints endpoints() const
    {
        return {m_server->origin("/soft"), m_server->origin("/kes"), m_server->origin("/kes2"),
                m_server->origin("/slv")};
    }

    // A null parent leaves ownership with the returned unique_ptr, so resetting or reassigning it
    // destroys the updater along with its requests.
    std::unique_ptr<NetworkUpdater> makeUpdater(int transferTimeoutMs = NetworkUpdater::DefaultTransferTimeoutMs)
    {
        auto updater = std::make_unique<NetworkUpdater>(endpoints(), nullptr);
        // Trusts the test server's certificate; certificatesAreVerified leaves this call out to
        // show that the system's trust alone refuses that server.
        updater->setSslConfiguration(TestHttpServer::clientSslConfiguration());
        updater->setTransferTimeout(transferTimeoutMs);
        return updater;
    }

    void serveAppManifest(const QString& version, const QString& link)
    {
        m_server->serve(c_app, Json("{ 'win_amd64_version': '" + version.toUtf8() + "', 'win_amd64_link': '" +
                                    link.toUtf8() + "' }"));
    }

    // A firmware manifest of `type` at `manifestPath` offering `version`, with its four images.
    void serveKestrinFw(DeviceType type, const QString& version, const QString& manifestPath = QString())
    {
        // Each manifest key is a variant name and each value is an absolute https URL on the test
        // server; the same loop serves the image that the URL names.
        QJsonObject manifest{{"version", version}};
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values()) {
            manifest.insert(Enumer<KestrinHwType>::NameOrNull(hw), m_server->origin(ImagePath(type, version, hw)));
            m_server->serve(ImagePath(type, version, hw), ImageBody(type, version, hw));
        }
        // An explicit manifestPath puts the manifest elsewhere, for example as the target of a
        // rollback entry, while the default uses the model's latest path. Tests call this again to
        // serve these paths afresh after a fault.
        m_server->serve(manifestPath.isEmpty() ? ManifestPath(type) : manifestPath, QJsonDocument(manifest).toJson());
    }

    // Sums the requests over the four variants, so 4 means every image was fetched once, and an
    // unchanged count across a check means nothing was downloaded.
    int imageRequests(DeviceType type, const QString& version)
    {
        int count = 0;
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values())
            count += m_server->requestCount(ImagePath(type, version, hw));
        return count;
    }

    void verifyKestrinCache(DeviceType type, const QString& version)
    {
        // The expected marker is the version with no line end, followed by one FileRecord per
        // variant in the order Values() yields. It is compared byte for byte, so a missing record
        // or a stray blank fails.
        const QDir dir = CacheDir(Name(type));
        QByteArray marker = version.toLatin1();
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values())
            marker += FileRecord(NetworkUpdater::getFwFileName(hw), ImageBody(type, version, hw));
        QCOMPARE(ReadFile(dir.absoluteFilePath("fw_ver")), marker);
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values())
            QCOMPARE(ReadFile(dir.absoluteFilePath(NetworkUpdater::getFwFileName(hw))), ImageBody(type, version, hw));
        // The exact list also proves that no temporary file, extra file or folder entry is left
        // beside the five cache files.
        QCOMPARE(Files(Name(type)),
                 QStringList({"fw_ver", "ps_dongle.bin", "ps_headset.bin", "xbox_dongle.bin", "xbox_headset.bin"}));
    }

    // Runs a check of `type` to its end and saves `version` in the cache.
    void saveKestrinFw(DeviceType type, const QString& version)
    {
        // The updater is local and is destroyed on return; the saved cache stays on disk for the
        // updater that the test builds next.
        serveKestrinFw(type, version);
        auto updater = makeUpdater();
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
    }

private slots:
    void initTestCase()
    {
        // The app data location is redirected before anything touches a cache folder.
        TestSupport::UseTestAppData();
        // The startup cleanup compares the app update marker with this version: "1.2.48" is the
        // running version in startDropsTheRunningVersionsInstaller.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.2.48"));
        // Needed at run time so that QSignalSpy can store the DeviceType argument of
        // sigKestrinFwStatusChanged.
        qRegisterMetaType<DeviceType>();
    }

    void init()
    {
        // (A full-disk run has a file system of its own mounted on "kestrin", empty and not removable.)
        for (const char* folder : {"app_update", "kestrin", "kestrin_2", "kestrin_2_anc", "solvarine"})
            QVERIFY(CacheDir(folder).removeRecursively() || TestSupport::IsFullDiskRun());
        // Fresh servers per test reset request counts, held requests and faults; true makes the
        // TLS server, and false the plain-HTTP one.
        m_server = std::make_unique<TestHttpServer>(true);
        QVERIFY(m_server->listen());
        m_plain = std::make_unique<TestHttpServer>(false);
        QVERIFY(m_plain->listen());
    }

    void cleanup()
    {
        // Destroying the servers here ends any held or endless answer before the next test starts.
        m_server.reset();
        m_plain.reset();
    }

    // ---- App update ----

    void appUpdateIsOfferedThenDownloaded()
    {
        // The installer's cache file name comes from the last segment of this URL, as the path
        // checked after the download shows.
        const QString link = m_server->origin("/dl/VelmorSetup-1.3.0.exe");
        serveAppManifest("1.3.0", link);
        m_server->serve("/dl/VelmorSetup-1.3.0.exe", "installer 1.3.0");
        auto updater = makeUpdater();
        QCOMPARE(updater->getAppUpdateStatus(), Status::None);
        const auto seen = Record(*updater, &NetworkUpdater::sigAppUpdateStatusChanged,
                                 [u = updater.get()] { return u->getAppUpdateStatus(); });

        updater->checkForAppUpdate();
        // The first signal is emitted inside checkForAppUpdate itself, before the event loop runs,
        // so InProgress is already recorded when the call returns.
        QCOMPARE(*seen, QList<Status>{Status::InProgress});
        QTRY_COMPARE_WITH_TIMEOUT(seen->size(), 2, WaitMs);
        // A check fetches only the descriptor: it ends at Available, and the installer waits for
        // downloadAppUpdate.
        QCOMPARE(seen->last(), Status::Available);
        QString version, path;
        QVERIFY(updater->readAppUpdateVersion(version));
        QCOMPARE(version, QStringLiteral("1.3.0"));
        QVERIFY(!updater->readAppUpdateFilePath(path));
        QCOMPARE(m_server->requestCount("/dl/VelmorSetup-1.3.0.exe"), 0); // nothing downloaded unasked

        updater->downloadAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(seen->size(), 4, WaitMs);
        QCOMPARE(*seen, QList<Status>({Status::InProgress, Status::Available, Status::InProgress, Status::Ready}));
        QVERIFY(updater->readAppUpdateFilePath(path));
        QCOMPARE(path, CacheDir("app_update").absoluteFilePath("VelmorSetup-1.3.0.exe"));
        QCOMPARE(ReadFile(path), QByteArray("installer 1.3.0"));
        // The marker "ver" holds the version and the installer's file name on two lines, with no
        // trailing line end.
        QCOMPARE(ReadFile(CacheDir("app_update").absoluteFilePath("ver")), QByteArray("1.3.0\nVelmorSetup-1.3.0.exe"));
        QCOMPARE(Files("app_update"), QStringList({"VelmorSetup-1.3.0.exe", "ver"}));
        QVERIFY(updater->readAppUpdateVersion(version));
        QCOMPARE(version, QStringLiteral("1.3.0"));

        // Asked again from Saved with the same offer: saved, without a download.
        updater->checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(seen->size(), 6, WaitMs);
        QCOMPARE(seen->last(), Status::Ready);
        QCOMPARE(m_server->requestCount("/dl/VelmorSetup-1.3.0.exe"), 1);

        // A later run finds it in the cache.
        updater = makeUpdater();
        updater->checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Ready, WaitMs);
        QVERIFY(updater->readAppUpdateFilePath(path));
        QCOMPARE(ReadFile(path), QByteArray("installer 1.3.0"));
        QCOMPARE(m_server->requestCount("/dl/VelmorSetup-1.3.0.exe"), 1);
    }

    // With no offer, downloadAppUpdate does nothing: no signal, no status change and not even a
    // descriptor request.
    void downloadOnlyWhenOffered()
    {
        auto updater = makeUpdater();
        QSignalSpy spy(updater.get(), &NetworkUpdater::sigAppUpdateStatusChanged);
        updater->downloadAppUpdate();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(updater->getAppUpdateStatus(), Status::None);
        QVERIFY(m_server->requests().isEmpty());
    }

    void installerReachedThroughRedirection()
    {
        serveAppManifest("1.3.0", m_server->origin("/dl/latest"));
        // The link redirects to a percent-encoded name; the saved file takes the decoded name of
        // the final URL, "Velmor Setup 1.3.0.exe", not the "latest" of the first link.
        m_server->redirect("/dl/latest", "/dl/files/Velmor%20Setup%201.3.0.exe");
        // The server matches the decoded path, while the redirect above carries the encoded form.
        m_server->serve("/dl/files/Velmor Setup 1.3.0.exe", "installer");
        auto updater = makeUpdater();
        updater->checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Available, WaitMs);
        updater->downloadAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Ready, WaitMs);
        QString path;
        QVERIFY(updater->readAppUpdateFilePath(path));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("Velmor Setup 1.3.0.exe"));
        QCOMPARE(ReadFile(path), QByteArray("installer"));
    }

    void newOfferDropsTheCachedInstaller()
    {
        // The seeded marker names a saved installer of an older version; a check offering 1.3.0
        // removes both the marker and the installer.
        const QDir dir = CacheDir("app_update");
        WriteFile(dir.absoluteFilePath("old.exe"), "old installer");
        WriteFile(dir.absoluteFilePath("ver"), "1.2.9\nold.exe");
        serveAppManifest("1.3.0", m_server->origin("/dl/new.exe"));
        auto updater = makeUpdater();
        updater->checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Available, WaitMs);
        QVERIFY(Files("app_update").isEmpty());
    }

    void appCheckFailures_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Fault>("fault");
        // Rows whose failure comes from the content of a well-received body signal Failed once;
        // every other row expects two Failed signals.
        QTest::addColumn<int>("failedSignals"); // a network error is signalled twice
        // Each text is matched as a substring of the log written since the failing check began.
        QTest::addColumn<QString>("logged");
        QTest::newRow("404") << QByteArray("{}") << Fault::NotFound << 2 << "Network Error, 203";
        QTest::newRow("500") << QByteArray("{}") << Fault::ServerError << 2 << "Network Error, 401";
        // The stall is reported by the updater's own transfer time-out, which TimeoutFor sets to 2
        // s for this row.
        QTest::newRow("stalled") << QByteArray("{}") << Fault::Stall << 2 << "failed: timed out: no data for 2 s";
        QTest::newRow("cut short") << Json("{ 'win_amd64_version': '1.3.0', 'win_amd64_link': 'https://x/y.exe' }")
                                   << Fault::Truncated << 2 << "Network Error, 2";
        QTest::newRow("not JSON") << QByteArray("<html>") << Fault::None << 1 << "Reading app update JSON error: ";
        QTest::newRow("array") << QByteArray("[]") << Fault::None << 1 << "Reading app update JSON error: ";
        QTest::newRow("no link") << Json("{ 'win_amd64_version': '1.3.0' }") << Fault::None << 1
                                 << "App update JSON has no installer link";
        // A number where a string is expected counts as no version at all.
        QTest::newRow("version not a string") << Json("{ 'win_amd64_version': 13, 'win_amd64_link': 'https://x/y' }")
                                              << Fault::None << 1 << "App update JSON has no version";
        const QByteArray offer = Json("{ 'win_amd64_version': '1.3.0', 'win_amd64_link': 'https://x/y.exe' }");
        QTest::newRow("compressed") << offer << Fault::Compressed << 2 << "compressed as \"gzip\"";
        // 262144 bytes is the descriptor limit: an announced length of 1 GiB is refused from the
        // header, while an endless body is cut once it passes 262144 bytes.
        QTest::newRow("1 GiB") << offer << Fault::Oversized << 2
                               << "the server announced 1073741824 bytes, more than the 262144 accepted";
        QTest::newRow("without end") << offer << Fault::Endless << 2 << "the body passed the 262144 bytes accepted";
    }
    void appCheckFailures()
    {
        QFETCH(QByteArray, body);
        QFETCH(Fault, fault);
        QFETCH(int, failedSignals);
        QFETCH(QString, logged);
        // An earlier offer is forgotten when a later check fails.
        serveAppManifest("1.3.0", m_server->origin("/dl/a.exe"));
        auto updater = makeUpdater(TimeoutFor(fault));
        updater->checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Available, WaitMs);

        m_server->serve(c_app, body, fault);
        const QString logBefore = LogText();
        // Recording starts only after the first check, so the list holds the failing check's
        // signals alone.
        const auto seen = Record(*updater, &NetworkUpdater::sigAppUpdateStatusChanged,
                                 [u = updater.get()] { return u->getAppUpdateStatus(); });
        updater->checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Failed, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(seen->size(), 1 + failedSignals, WaitMs);
        // For example, the 404 row expects [InProgress, Failed, Failed] and the "no link" row
        // expects [InProgress, Failed].
        QList<Status> expected{Status::InProgress};
        for (int i = 0; i < failedSignals; ++i)
            expected.append(Status::Failed);
        QCOMPARE(*seen, expected);
        QString version;
        QVERIFY(!updater->readAppUpdateVersion(version));
        // Only the log text after logBefore is searched, so messages from the earlier successful
        // check cannot satisfy the test.
        QVERIFY(LogText().mid(logBefore.size()).contains(logged));

        // Not stuck: the next check runs.
        serveAppManifest("1.3.1", m_server->origin("/dl/b.exe"));
        updater->checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Available, WaitMs);
    }

    void installerDownloadFailures_data()
    {
        // The URL path of the installer, percent-encoded as the link carries it; the name rows
        // hold names the updater will not save under.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Fault>("fault");
        QTest::newRow("404") << "/dl/setup.exe" << QByteArray("x") << Fault::NotFound;
        QTest::newRow("cut short") << "/dl/setup.exe" << QByteArray(100000, 'i') << Fault::Truncated;
        QTest::newRow("stalled") << "/dl/setup.exe" << QByteArray("x") << Fault::Stall;
        // A 206 answer is refused as incomplete even though the bytes it carries arrive intact.
        QTest::newRow("partial content") << "/dl/setup.exe" << QByteArray(1000, 'i') << Fault::Partial;
        QTest::newRow("empty") << "/dl/setup.exe" << QByteArray() << Fault::None;
        QTest::newRow("URL names no file") << "/dl/" << QByteArray("x") << Fault::None;
        // A file named "ver" would collide with the cache marker, so the download is refused.
        QTest::newRow("URL names the marker") << "/dl/ver" << QByteArray("x") << Fault::None;
        QTest::newRow("name with a line end") << "/dl/Setup%0Aevil.exe" << QByteArray("x") << Fault::None;
        QTest::newRow("name with a tab") << "/dl/Setup%09.exe" << QByteArray("x") << Fault::None;
        QTest::newRow("name with DEL") << "/dl/Setup%7F.exe" << QByteArray("x") << Fault::None;
        QTest::newRow("name turned right to left") << "/dl/Setup%E2%80%AEexe.txt" << QByteArray("x") << Fault::None;
        QTest::newRow("name with a backslash") << "/dl/..%5C..%5Cevil.exe" << QByteArray("x") << Fault::None;
        // The three rows without a length differ in how the end looks: a full body, a cut body,
        // and chunks cut short.
        QTest::newRow("without length") << "/dl/setup.exe" << QByteArray(100000, 'i') << Fault::Unannounced;
        QTest::newRow("cut without length") << "/dl/setup.exe" << QByteArray(100000, 'i') << Fault::CutUnannounced;
        QTest::newRow("chunks cut") << "/dl/setup.exe" << QByteArray(100000, 'i') << Fault::ChunkedCut;
        QTest::newRow("compressed") << "/dl/setup.exe" << QByteArray(1000, 'i') << Fault::Compressed;
        QTest::newRow("announced 1 GiB") << "/dl/setup.exe" << QByteArray(1000, 'i') << Fault::Oversized;
    }
    void installerDownloadFailures()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, body);
        QFETCH(Fault, fault);
        serveAppManifest("1.3.0", m_server->origin(file));
        // The server is given the decoded path, since it matches requests on the decoded form
        // while the manifest link stays encoded.
        m_server->serve(QUrl::fromPercentEncoding(file.toUtf8()), body, fault);
        auto updater = makeUpdater(TimeoutFor(fault));
        updater->checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Available, WaitMs);
        updater->downloadAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Failed, WaitMs);
        QString path;
        QVERIFY(!updater->readAppUpdateFilePath(path));
        // The folder must be empty: a refused or broken download leaves neither a partial file nor
        // a marker.
        QVERIFY(Files("app_update").isEmpty()); // no marker, no half-written or temporary file
        // A failed download is not offered again until the next check.
        updater->downloadAppUpdate();
        QCOMPARE(updater->getAppUpdateStatus(), Status::Failed);
    }

    void startDropsTheRunningVersionsInstaller_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<bool>("installerPresent");
        QTest::addColumn<bool>("removed");
        // Only the exact running version on the first line, with the installer it names present,
        // leads to removal of both files.
        QTest::newRow("running version") << QByteArray("1.2.48\nsetup.exe") << true << true;
        // When the named installer is missing, the marker is kept as well.
        QTest::newRow("installer missing") << QByteArray("1.2.48\nsetup.exe") << false << false;
        QTest::newRow("other version") << QByteArray("1.3.0\nsetup.exe") << true << false;
        QTest::newRow("one line") << QByteArray("1.2.48") << true << false;
        // "\r\n" leaves "1.2.48\r" as the version, which does not match, so nothing is removed.
        QTest::newRow("version with line end") << QByteArray("1.2.48\r\nsetup.exe") << true << false;
        // A valid marker padded with 'x' to 1001 bytes is left alone.
        QTest::newRow("1001 bytes") << QByteArray("1.2.48\nsetup.exe\n").leftJustified(1001, 'x') << true << false;
    }
    void startDropsTheRunningVersionsInstaller()
    {
        QFETCH(QByteArray, marker);
        QFETCH(bool, installerPresent);
        QFETCH(bool, removed);
        const QDir dir = CacheDir("app_update");
        WriteFile(dir.absoluteFilePath("ver"), marker);
        if (installerPresent)
            WriteFile(dir.absoluteFilePath("setup.exe"), "installer");
        // The listing is taken before construction, so a row that expects no removal can compare
        // against exactly what was there.
        const QStringList before = Files("app_update");
        auto updater = makeUpdater();
        // Construction alone does this cleanup: the files are checked right after makeUpdater,
        // with no check started and no event loop run.
        QCOMPARE(Files("app_update"), removed ? QStringList() : before);
        QVERIFY(m_server->requests().isEmpty()); // construction asks for nothing
    }

    void markerNeverLeadsOutOfTheFolder()
    {
        // This file lies in the app data folder beside the cache folders, so init() does not
        // remove it; the test deletes it at the end for that reason.
        const QString outside = TestSupport::AppDataPath("keep.txt");
        WriteFile(outside, "not ours");
        // A marker naming the running version, with a file name that climbs out of the folder,
        // must not cause the outside file to be removed at construction.
        WriteFile(CacheDir("app_update").absoluteFilePath("ver"), "1.2.48\n../keep.txt");
        auto updater = makeUpdater();
        QCOMPARE(ReadFile(outside), QByteArray("not ours"));

        // With the offered version in the marker, a name leading outside the folder does not make
        // the offer count as saved.
        WriteFile(CacheDir("app_update").absoluteFilePath("ver"), "1.3.0\n../keep.txt");
        serveAppManifest("1.3.0", m_server->origin("/dl/setup.exe"));
        updater->checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Available, WaitMs); // not taken as saved
        QCOMPARE(ReadFile(outside), QByteArray("not ours"));
        QVERIFY(QFile::remove(outside));
    }

    // ---- News ----

    void notificationsFeed()
    {
        // The first item carries 'seen': true, so the test can show that the updater ignores the
        // feed's own flag.
        m_server->serve(c_feed, Json("{ 'notifications': [ { 'id': 3, 'type': 'text', 'text': 'Hello', 'seen': true },"
                                     " { 'id': 4, 'type': 'image', 'imageUrl': 'https://x/y.png' } ] }"));
        // The short time-out is used because the fault loop below includes Fault::Stall.
        auto updater = makeUpdater(StallTimeoutMs);
        QSignalSpy spy(updater.get(), &NetworkUpdater::sigNotificationsUpdated);
        updater->checkForNotifications();
        QVERIFY(spy.wait(WaitMs));
        QList<Notification> list = updater->getNotifications();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].id, 3);
        QCOMPARE(list[0].content, QStringLiteral("Hello"));
        QVERIFY(!list[0].seen); // the feed's own flags are never read

        // A failed request keeps the list and says nothing.
        for (Fault fault : {Fault::NotFound, Fault::ServerError, Fault::Truncated, Fault::Stall, Fault::Compressed,
                            Fault::Oversized, Fault::Endless}) {
            // Each fault is set on the same path, so every pass asks once more, and the request
            // count shows that a request really went out.
            m_server->setFault(c_feed, fault);
            const int before = m_server->requestCount(c_feed);
            updater->checkForNotifications();
            // Replies are children of the updater, so none left alive means the request has ended,
            // with no signal to wait for.
            QTRY_COMPARE_WITH_TIMEOUT(updater->findChildren<QNetworkReply*>().size(), 0, WaitMs);
            QCOMPARE(m_server->requestCount(c_feed), before + 1);
            // Still the single signal from the first successful fetch: a failed request emits
            // nothing.
            QCOMPARE(spy.count(), 1);
            QCOMPARE(updater->getNotifications(), list);
        }

        // A feed that arrives but cannot be read empties the list.
        m_server->serve(c_feed, "<html>");
        updater->checkForNotifications();
        QVERIFY(spy.wait(WaitMs));
        QVERIFY(updater->getNotifications().isEmpty());
    }

    // ---- Headset firmware ----

    void kestrinFirmwareIsDownloadedAndCached_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::newRow("kestrin") << DeviceType::kestrin;
        QTest::newRow("kestrin_2") << DeviceType::kestrin_2;
        QTest::newRow("kestrin_2_anc") << DeviceType::kestrin_2_anc;
    }
    void kestrinFirmwareIsDownloadedAndCached()
    {
        QFETCH(DeviceType, type);
        serveKestrinFw(type, "2.1.0");
        auto updater = makeUpdater();
        // The lambda captures the type, so each entry is the status of the model under test at the
        // moment of the signal.
        const auto seen = Record(*updater, &NetworkUpdater::sigKestrinFwStatusChanged,
                                 [u = updater.get(), t = type] { return u->getKestrinFwStatus(t); });
        // The spy keeps the signal arguments, so the loop below can check that every emission
        // names the model that was asked for.
        QSignalSpy spy(updater.get(), &NetworkUpdater::sigKestrinFwStatusChanged);

        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        QCOMPARE(*seen, QList<Status>({Status::InProgress, Status::Ready}));
        for (const QList<QVariant>& args : spy)
            QCOMPARE(args.at(0).value<DeviceType>(), type);
        QVERIFY(updater->hasKestrinFwUpdate(type));
        QString version;
        QVERIFY(updater->readKestrinFwVersion(type, version));
        QCOMPARE(version, QStringLiteral("2.1.0"));
        verifyKestrinCache(type, "2.1.0");

        // The other headset models are untouched.
        for (DeviceType other : {DeviceType::kestrin, DeviceType::kestrin_2, DeviceType::kestrin_2_anc}) {
            if (other != type) {
                QCOMPARE(updater->getKestrinFwStatus(other), Status::None);
                // The other models have no status and no cache folder, so a check of one model
                // writes only that model's folder.
                QVERIFY(!QFileInfo::exists(TestSupport::AppDataPath(Name(other))));
            }
        }

        // Image paths per hardware variant; through the dongle the headset's own image.
        const QDir dir = CacheDir(Name(type));
        const QList<std::pair<KestrinHwType, QString>> variants{{KestrinHwType::ps_headset, "ps_headset.bin"},
                                                                {KestrinHwType::ps_dongle, "ps_dongle.bin"},
                                                                {KestrinHwType::xbox_headset, "xbox_headset.bin"},
                                                                {KestrinHwType::xbox_dongle, "xbox_dongle.bin"}};
        // readKestrinHeadsetFw maps each dongle variant to the headset image of the same platform:
        // ps_dongle gives ps_headset.bin, and xbox_dongle gives xbox_headset.bin.
        const QStringList headsetFiles{"ps_headset.bin", "ps_headset.bin", "xbox_headset.bin", "xbox_headset.bin"};
        for (int i = 0; i < variants.size(); ++i) {
            QString path;
            QVERIFY(updater->readKestrinFw(type, variants[i].first, path));
            QCOMPARE(path, dir.absoluteFilePath(variants[i].second));
            QVERIFY(updater->readKestrinHeadsetFw(type, variants[i].first, path));
            QCOMPARE(path, dir.absoluteFilePath(headsetFiles[i]));
        }
        QString path = "untouched";
        // An invalid variant fails and leaves the out-parameter as it was.
        QVERIFY(!updater->readKestrinFw(type, Enumer<KestrinHwType>::Invalid(), path));
        QCOMPARE(path, QStringLiteral("untouched"));

        // A later run, and a check from Saved, find the same version without downloading it.
        QCOMPARE(imageRequests(type, "2.1.0"), 4);
        updater->checkForKestrinFw(type);
        // A check entered from Ready goes back to InProgress at once, and the version is not
        // readable until the check ends.
        QCOMPARE(updater->getKestrinFwStatus(type), Status::InProgress);
        QVERIFY(!updater->readKestrinFwVersion(type, version));
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        updater = makeUpdater();
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        QCOMPARE(imageRequests(type, "2.1.0"), 4);
    }

    void otherTypesHaveNoFirmwareItem()
    {
        auto updater = makeUpdater();
        QSignalSpy spy(updater.get(), &NetworkUpdater::sigKestrinFwStatusChanged);
        // Alongside the two named types, 9 is passed as a value outside the headset types.
        for (DeviceType type : {DeviceType::none, DeviceType::solvarine, DeviceType(9)}) {
            updater->checkForKestrinFw(type);
            updater->forceCheckForKestrinFw(type);
            updater->setKestrinRollbackIndex(type, 0);
            updater->checkForKestrinRollbackFws(type, 0);
            // None of these calls changes status, emits a signal or sends a request for a
            // non-headset type.
            QCOMPARE(updater->getKestrinFwStatus(type), Status::None);
            QVERIFY(!updater->hasKestrinFwUpdate(type));
            QVERIFY(updater->getAvailableKestrinFwNames(type).isEmpty());
            QString out;
            QVERIFY(!updater->readKestrinFw(type, KestrinHwType::ps_headset, out));
        }
        QCOMPARE(spy.count(), 0);
        QVERIFY(m_server->requests().isEmpty());
        // The static IsKestrinRollbackSupported is asked directly and does not need an updater.
        QVERIFY(NetworkUpdater::IsKestrinRollbackSupported(DeviceType::kestrin_2));
        QVERIFY(!NetworkUpdater::IsKestrinRollbackSupported(DeviceType::solvarine));
    }

    void cacheThatDoesNotMatchIsDownloadedAgain_data()
    {
        QTest::addColumn<QByteArray>("marker");
        QTest::addColumn<QString>("missing");
        // A trailing line end, a missing image, an older version, a marker without file records
        // and an oversized marker each make the cache count as not saved.
        QTest::newRow("marker with line end") << QByteArray("2.1.0\n") << QString();
        QTest::newRow("one image missing") << QByteArray("2.1.0") << "xbox_dongle.bin";
        QTest::newRow("older version") << QByteArray("2.0.0") << QString();
        // A marker holding only the version, with every image present, is not taken as a match:
        // the file records are required.
        QTest::newRow("marker of an older run, without records") << QByteArray("2.1.0") << QString();
        // A valid version padded with spaces to 1001 bytes.
        QTest::newRow("1001-byte marker") << QByteArray("2.1.0").leftJustified(1001, ' ') << QString();
    }
    void cacheThatDoesNotMatchIsDownloadedAgain()
    {
        QFETCH(QByteArray, marker);
        QFETCH(QString, missing);
        const DeviceType type = DeviceType::kestrin_2;
        const QDir dir = CacheDir(Name(type));
        // The images are written as "stale", so a cache taken as valid would fail the byte
        // comparison in verifyKestrinCache.
        WriteFile(dir.absoluteFilePath("fw_ver"), marker);
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values()) {
            if (NetworkUpdater::getFwFileName(hw) != missing)
                WriteFile(dir.absoluteFilePath(NetworkUpdater::getFwFileName(hw)), "stale");
        }
        serveKestrinFw(type, "2.1.0");
        auto updater = makeUpdater();
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        // All four images are fetched again, even the three already on disk: nothing of a
        // mismatched cache is reused.
        QCOMPARE(imageRequests(type, "2.1.0"), 4);
        verifyKestrinCache(type, "2.1.0");
    }

    void kestrinFailuresKeepTheCachedFirmware_data()
    {
        // For an image row the value is a variant name, which the test turns back into a
        // KestrinHwType.
        QTest::addColumn<QString>("path"); // the part that misbehaves: "manifest" or an image variant
        // An empty body keeps the served document and only sets the fault; "3 links", "plain link"
        // and "file link" are markers that the test replaces with a built manifest.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Fault>("fault");
        // States whether any of the four images may be requested: a manifest refusal must come
        // before every image request.
        QTest::addColumn<bool>("imagesAsked");
        QTest::addColumn<QString>("logged");
        QTest::newRow("manifest 404") << "manifest" << QByteArray() << Fault::NotFound << false << "Network Error, 203";
        QTest::newRow("manifest 500") << "manifest" << QByteArray() << Fault::ServerError << false
                                      << "Network Error, 401";
        QTest::newRow("manifest stalled") << "manifest" << QByteArray() << Fault::Stall << false << "Network Error, 5";
        QTest::newRow("manifest cut short")
            << "manifest" << QByteArray() << Fault::Truncated << false << "Network Error, 2";
        QTest::newRow("manifest not JSON")
            << "manifest" << QByteArray("{ 'version': ") << Fault::None << false << "Reading kestrin FW JSON error: ";
        QTest::newRow("manifest an array")
            << "manifest" << QByteArray("[]") << Fault::None << false << "Reading kestrin FW JSON error: not an object";
        QTest::newRow("no version") << "manifest" << QByteArray("{ 'ps_headset': 'https://x/y' }") << Fault::None
                                    << false << "kestrin FW JSON has no version";
        // Three variant links and no fourth: the log names the missing variant, and no image is
        // asked for.
        QTest::newRow("three of four links")
            << "manifest" << QByteArray("3 links") << Fault::None << false << "kestrin FW JSON has no xbox_dongle link";
        QTest::newRow("image 404") << "ps_dongle" << QByteArray() << Fault::NotFound << true << "Network Error, 203";
        QTest::newRow("image 500") << "xbox_headset" << QByteArray() << Fault::ServerError << true
                                   << "Network Error, 401";
        QTest::newRow("image cut short") << "xbox_dongle" << QByteArray() << Fault::Truncated << true
                                         << "Network Error, 2";
        // 206 Partial Content is refused as incomplete, by its status.
        QTest::newRow("image partial") << "ps_dongle" << QByteArray() << Fault::Partial << true
                                       << "is incomplete: HTTP status 206";
        QTest::newRow("image stalled") << "ps_headset" << QByteArray() << Fault::Stall << true
                                       << "failed: timed out: no data for 2 s";
        // The empty image row keeps its empty body because its fault is None; a row with a fault
        // set is served 50000 NUL bytes instead.
        QTest::newRow("image empty") << "ps_headset" << QByteArray("") << Fault::None << true
                                     << "The kestrin FW image ps_headset from ";
        // Here the server sends all 50000 bytes with no length, and in the next row 25000 of them;
        // neither can be known to be complete.
        QTest::newRow("image without length") << "xbox_headset" << QByteArray() << Fault::Unannounced << true
                                              << "the server announced no length and sent no chunks, so the 50000 "
                                                 "bytes received cannot be known to be all of it";
        QTest::newRow("image cut without length") << "ps_dongle" << QByteArray() << Fault::CutUnannounced << true
                                                  << "the server announced no length and sent no chunks, so the "
                                                     "25000 bytes received cannot be known to be all of it";
        QTest::newRow("image chunks cut")
            << "ps_dongle" << QByteArray() << Fault::ChunkedCut << true << "Network Error, ";
        QTest::newRow("image compressed") << "ps_headset" << QByteArray() << Fault::Compressed << true
                                          << "the server sent a body compressed as \"gzip\"";
        // 67108864 bytes is the image limit, against an announced 1 GiB.
        QTest::newRow("image of 1 GiB") << "xbox_dongle" << QByteArray() << Fault::Oversized << true
                                        << "the server announced 1073741824 bytes, more than the 67108864 accepted";
        // Eighty line ends before the markup: leading blank lines do not hide an HTML page.
        QTest::newRow("image an HTML page after blank lines")
            << "ps_headset" << QByteArray(80, '\n') + "<html><body>Moved</body></html>" << Fault::None << true
            << "the server sent an HTML or XML document, not a binary file";
        QTest::newRow("image an HTML fragment")
            << "ps_dongle" << QByteArray("<h1>Service unavailable</h1>\n<p>").append(240, '.') << Fault::None << true
            << "the server sent an HTML or XML document, not a binary file";
        // A UTF-16 little-endian byte-order mark followed by markup is still taken for HTML.
        QTest::newRow("image an HTML page in UTF-16")
            << "xbox_headset" << QByteArray("\xFF\xFE<\0h\0t\0m\0l\0>\0", 14) << Fault::None << true
            << "the server sent an HTML or XML document, not a binary file";
        // A UTF-8 byte-order mark and blank characters before a brace are still taken for a JSON
        // document.
        QTest::newRow("image JSON after a BOM and blanks")
            << "xbox_dongle" << QByteArray("\xEF\xBB\xBF \r\n\t{\"error\": \"no such file\"}") << Fault::None << true
            << "the server sent a JSON document, not a binary file";
        // The text rows carry readable text in various encodings; each must be recognised as text
        // rather than as an image.
        QTest::newRow("image plain text") << "ps_headset" << QByteArray("The file you asked for cannot be found.")
                                          << Fault::None << true << "the server sent text, not a binary file";
        QTest::newRow("image text in UTF-8") << "ps_headset"
                                             << QByteArray("Fichier introuvable \xE2\x80\x94 r\xC3\xA9"
                                                           "essayez")
                                             << Fault::None << true << "the server sent text, not a binary file";
        QTest::newRow("image text in Windows-1252")
            << "ps_dongle" << QByteArray("Wartungsarbeiten \x96 bitte sp\xE4ter erneut versuchen \x85") << Fault::None
            << true << "the server sent text, not a binary file";
        QTest::newRow("image text in Windows-1251")
            << "xbox_headset"
            << QByteArray("\xD2\xE5\xF5\xED\xE8\xF7\xE5\xF1\xEA\xE8\xE5 \xF0\xE0\xE1\xEE\xF2\xFB, "
                          "\xEF\xEE\xEF\xF0\xEE\xE1\xF3\xE9\xF2\xE5 \xEF\xEE\xE7\xE6\xE5.")
            << Fault::None << true << "the server sent text, not a binary file";
        QTest::newRow("image text in Shift JIS")
            << "xbox_dongle"
            << QByteArray("\x83\x81\x83\x93\x83"
                          "e\x83i\x83\x93\x83X\x92\x86\x82\xC5\x82\xB7\x81"
                          "B\x82\xB5\x82\xCE\x82\xE7\x82\xAD\x82\xB5\x82\xC4\x82\xA9\x82\xE7\x8D\xC4\x93x\x82\xA8"
                          "\x8E\x8E\x82\xB5\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
                          "B")
            << Fault::None << true << "the server sent text, not a binary file";
        // UTF-16 text without a byte-order mark, built by Utf16 in both byte orders.
        QTest::newRow("image text in UTF-16 without a byte-order mark")
            << "ps_headset" << Utf16(QStringLiteral("Wartungsarbeiten \u2013 bitte sp\u00e4ter erneut versuchen"), true)
            << Fault::None << true << "the server sent text, not a binary file";
        QTest::newRow("image text in big-endian UTF-16 without a byte-order mark")
            << "ps_dongle"
            << Utf16(QStringLiteral("\u0422\u0435\u0445\u043d\u0438\u0447\u0435\u0441\u043a\u0438\u0435 "
                                    "\u0440\u0430\u0431\u043e\u0442\u044b, \u043f\u043e\u043f\u0440\u043e\u0431"
                                    "\u0443\u0439\u0442\u0435 \u043f\u043e\u0437\u0436\u0435. \u0421\u0435\u0440"
                                    "\u0432\u0435\u0440 \u0432\u0440\u0435\u043c\u0435\u043d\u043d\u043e "
                                    "\u043d\u0435\u0434\u043e\u0441\u0442\u0443\u043f\u0435\u043d."),
                     false)
            << Fault::None << true << "the server sent text, not a binary file";
        // A body made only of line ends gets a log message of its own.
        QTest::newRow("image only blank lines") << "ps_dongle" << QByteArray(100, '\n') << Fault::None << true
                                                << "the server sent only blank text, not a binary file";
        // 2^64 is 18446744073709551616, so the announced length lies one past it and no 64-bit
        // count can hold it.
        QTest::newRow("image with a length past 2^64")
            << "xbox_dongle" << QByteArray() << Fault::AbsurdLength << true
            << "the server sent an invalid Content-Length header \"18446744073709551617\": no length can be that large";
        // The image link refused here is in the manifest, so the row is a manifest row and no
        // image is asked for.
        QTest::newRow("image over http") << "manifest" << QByteArray("plain link") << Fault::None << false
                                         << "Refused to fetch the kestrin FW image ps_dongle from \"http://127.0.0.1:";
        QTest::newRow("image from a file") << "manifest" << QByteArray("file link") << Fault::None << false
                                           << "Refused to fetch the kestrin FW image ps_dongle from "
                                              "\"file:///etc/hostname\"";
        QTest::newRow("manifest of 1 GiB") << "manifest" << QByteArray() << Fault::Oversized << false
                                           << "the server announced 1073741824 bytes, more than the 262144 accepted";
        QTest::newRow("manifest without end")
            << "manifest" << QByteArray() << Fault::Endless << false << "the body passed the 262144 bytes accepted";
        QTest::newRow("manifest compressed") << "manifest" << QByteArray() << Fault::Compressed << false
                                             << "the server sent a body compressed as \"gzip\"";
    }
    void kestrinFailuresKeepTheCachedFirmware()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(Fault, fault);
        QFETCH(bool, imagesAsked);
        QFETCH(QString, logged);
        const DeviceType type = DeviceType::kestrin;
        // A complete 1.0.0 cache is saved first, so the test can show that a failed check of 2.0.0
        // leaves it whole.
        saveKestrinFw(type, "1.0.0");

        // Version 2.0.0 is served in full; one part of it is then replaced, according to the row.
        serveKestrinFw(type, "2.0.0");
        if (path == "manifest") {
            if (body == "3 links") {
                QJsonObject manifest{{"version", "2.0.0"}};
                for (const char* hw : {"ps_headset", "ps_dongle", "xbox_headset"})
                    manifest.insert(hw, m_server->origin("/img/x.bin"));
                body = QJsonDocument(manifest).toJson();
            } else if (body == "plain link" || body == "file link") {
                // The same image, but served over plain HTTP, or a local file.
                QJsonObject manifest{{"version", "2.0.0"}};
                for (KestrinHwType hw : Enumer<KestrinHwType>::Values())
                    manifest.insert(Enumer<KestrinHwType>::NameOrNull(hw),
                                    m_server->origin(ImagePath(type, "2.0.0", hw)));
                const QString path = ImagePath(type, "2.0.0", KestrinHwType::ps_dongle);
                m_plain->serve(path, ImageBody(type, "2.0.0", KestrinHwType::ps_dongle));
                // Only the ps_dongle link changes: to the plain-HTTP server, which serves the same
                // image, or to a local file URL.
                manifest.insert("ps_dongle", body == "plain link" ? m_plain->origin(path) : "file:///etc/hostname");
                body = QJsonDocument(manifest).toJson();
            }
            // An empty body keeps the manifest that serveKestrinFw already served and only adds
            // the fault.
            if (body.isEmpty())
                m_server->setFault(ManifestPath(type), fault);
            else
                m_server->serve(ManifestPath(type), Json(body), fault);
        } else {
            // ValueOrDefault turns the variant name in the row back into the enum.
            const QString image = ImagePath(type, "2.0.0", Enumer<KestrinHwType>::ValueOrDefault(path, {}));
            // With a fault the body is binary NUL bytes, so only the fault can cause the refusal.
            m_server->serve(image, fault == Fault::None ? body : QByteArray(50000, '\0'), fault);
        }

        auto updater = makeUpdater(TimeoutFor(fault));
        const QString logBefore = LogText();
        const auto seen = Record(*updater, &NetworkUpdater::sigKestrinFwStatusChanged,
                                 [u = updater.get(), t = type] { return u->getKestrinFwStatus(t); });
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Failed, WaitMs);
        // Waiting for the replies to end makes sure that the request counts and the log below are
        // final.
        QTRY_COMPARE_WITH_TIMEOUT(updater->findChildren<QNetworkReply*>().size(), 0, WaitMs);
        QCOMPARE(seen->first(), Status::InProgress);
        // Network failures add a second Failed signal, so only the first entry and the kind of
        // each later one are fixed.
        QVERIFY(seen->size() >= 2);
        for (int i = 1; i < seen->size(); ++i)
            QCOMPARE(seen->at(i), Status::Failed);
        QVERIFY(!updater->hasKestrinFwUpdate(type));
        QString out;
        QVERIFY(!updater->readKestrinFwVersion(type, out));
        QVERIFY(!updater->readKestrinFw(type, KestrinHwType::ps_headset, out));
        // An image request is made only for the image rows, so this comparison also catches a
        // manifest refused too late.
        QCOMPARE(imageRequests(type, "2.0.0") > 0, imagesAsked);
        QCOMPARE(m_server->requestCount("/img/x.bin"), 0);
        QVERIFY(m_plain->requests().isEmpty());
        // Passing the expected text as the message puts it in the test output on failure.
        QVERIFY2(LogText().mid(logBefore.size()).contains(logged), qPrintable(logged));

        // The firmware saved before is whole, and found again when offered.
        verifyKestrinCache(type, "1.0.0");
        // Offering the cached version again reaches Ready with no download: the count stays at the
        // four requests made by saveKestrinFw.
        serveKestrinFw(type, "1.0.0");
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        QCOMPARE(imageRequests(type, "1.0.0"), 4);
    }

    // Real images start in many ways: a readable name or version before their binary headers,
    // erased flash, a vector table, data that looks random. Each of them is saved as it came.
    void binaryImagesAreSavedWhateverTheyStartWith_data()
    {
        QTest::addColumn<QByteArray>("image");
        const QByteArray name("KESTRIN-2 FIRMWARE IMAGE 2.2.0 built for the headset by the release pipeline, "
                              "signed; do not flash by hand");
        // Four words in the little-endian layout of Words, appended after various leading
        // contents.
        const QByteArray header = Words({0x4B455354, 0x00000200, 0x0001F000, 0xC0FFEE01});
        // The name and the 0x5A filler are readable bytes at the start of a real binary image.
        QTest::newRow("a readable name before the headers") << name + header + QByteArray(2048, '\x5A');
        // 4096 bytes of 0xFF, then the header.
        QTest::newRow("erased flash first") << QByteArray(4096, '\xFF') + header;
        QTest::newRow("a name, then erased flash") << name + QByteArray(4096, '\xFF') + header;
        QTest::newRow("a byte pattern first") << QByteArray("\x55\xAA").repeated(1024) + header;
        QTest::newRow("a word pattern first") << Words({0x12345678}).repeated(512) + header;
        // Six words repeated 40 times: 240 words, 960 bytes.
        QTest::newRow("a vector table")
            << Words({0x20008000, 0x08000131, 0x08000135, 0x08000137, 0x08000139, 0x0800013B}).repeated(40);
        QByteArray handlers = Words({0x20008000});
        // From 0x08000141 in steps of 2 up to 240 past it: 120 words, which after the first word
        // makes 121 words, 484 bytes.
        for (quint32 handler = 0x08000141; handler < 0x08000141 + 2 * 120; handler += 2)
            handlers += Words({handler});
        QTest::newRow("a vector table of many handlers") << handlers;
        QByteArray random(64 * 1024, Qt::Uninitialized);
        // A fixed seed gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator generator(0x5EED);
        // 65536 bytes filled as 16384 random 32-bit words.
        generator.fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
        QTest::newRow("data that looks random") << random;
    }
    void binaryImagesAreSavedWhateverTheyStartWith()
    {
        QFETCH(QByteArray, image);
        const DeviceType type = DeviceType::kestrin_2;
        serveKestrinFw(type, "2.2.0");
        // Only the ps_headset image is replaced by the row's bytes; the other three stay the
        // ImageBody images.
        m_server->serve(ImagePath(type, "2.2.0", KestrinHwType::ps_headset), image);
        auto updater = makeUpdater();
        updater->checkForKestrinFw(type);
        // Waiting for any end first, then comparing with Ready, turns a refusal into a clear
        // comparison failure instead of a time-out.
        QTRY_VERIFY_WITH_TIMEOUT(updater->getKestrinFwStatus(type) != Status::InProgress, WaitMs);
        QCOMPARE(updater->getKestrinFwStatus(type), Status::Ready);
        QString path;
        QVERIFY(updater->readKestrinFw(type, KestrinHwType::ps_headset, path));
        QCOMPARE(ReadFile(path), image);
    }

    void newFirmwareReplacesTheCacheOnlyWhenComplete()
    {
        const DeviceType type = DeviceType::kestrin_2_anc;
        saveKestrinFw(type, "1.0.0");
        serveKestrinFw(type, "2.0.0");
        // Fault::Held keeps this one answer back, so the test can look at the cache while the
        // other three images have arrived.
        m_server->setFault(ImagePath(type, "2.0.0", KestrinHwType::xbox_headset), Fault::Held);
        auto updater = makeUpdater();
        updater->checkForKestrinFw(type);
        // Three images are in, the fourth is on its way: nothing is written yet.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 1, WaitMs);
        // One reply still alive means the three other images have completed, so their bytes have
        // been received but not written.
        QTRY_COMPARE_WITH_TIMEOUT(updater->findChildren<QNetworkReply*>().size(), 1, WaitMs);
        QCOMPARE(updater->getKestrinFwStatus(type), Status::InProgress);
        // The old cache is untouched while an image is still missing: the images replace it only
        // as a complete set.
        verifyKestrinCache(type, "1.0.0");

        m_server->release();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        verifyKestrinCache(type, "2.0.0");
    }

    void failedSaveLeavesNoVersionThatIsNotThere()
    {
        const DeviceType type = DeviceType::kestrin;
        saveKestrinFw(type, "1.0.0");
        // An image file that cannot be replaced: its name is taken by a folder.
        const QDir dir = CacheDir(Name(type));
        QVERIFY(QFile::remove(dir.absoluteFilePath("xbox_dongle.bin")));
        // A folder, with something inside it, takes the name of an image file, so writing that
        // image must fail.
        QVERIFY(QDir().mkpath(dir.absoluteFilePath("xbox_dongle.bin/inside")));

        serveKestrinFw(type, "2.0.0");
        auto updater = makeUpdater();
        const QString logBefore = LogText();
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Failed, WaitMs);
        const QString log = LogText().mid(logBefore.size());
        QVERIFY2(log.contains("cannot write " + dir.absoluteFilePath("xbox_dongle.bin")), qPrintable(log));
        // Nothing was replaced, and no temporary file is left.
        QCOMPARE(ReadFile(dir.absoluteFilePath("fw_ver")).split('\n').first(), QByteArray("1.0.0"));
        // ps_headset.bin could have been written, yet it keeps the 1.0.0 bytes: a failed save
        // replaces none of the images.
        QCOMPARE(ReadFile(dir.absoluteFilePath("ps_headset.bin")), ImageBody(type, "1.0.0", KestrinHwType::ps_headset));
        // The folder takes no place in this listing, which holds only files, and no temporary file
        // is left.
        QCOMPARE(Files(Name(type)), QStringList({"fw_ver", "ps_dongle.bin", "ps_headset.bin", "xbox_headset.bin"}));
    }

    // A download that fills the disk fails, says so, and leaves nothing behind. The full disk is a
    // 64 KiB file system mounted on the cache folder in a private namespace, in a second run of
    // this program.
    void diskFull()
    {
        const DeviceType type = DeviceType::kestrin;
        // Past this point the test runs in the full-disk run, where the cache folder is the small
        // mounted file system.
        if (!TestSupport::IsFullDiskRun())
            VELMOR_RUN_ON_FULL_DISK(CacheDir(Name(type)).absolutePath(), "TestNetworkUpdater", "diskFull");
        // Four images of 100000 zero bytes, far past a 64 KiB file system, so writing them must
        // fail.
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values())
            m_server->serve(ImagePath(type, "2.0.0", hw), QByteArray(100000, '\0'));
        // The manifest is built here because these bodies differ from what serveKestrinFw would
        // serve.
        QJsonObject manifest{{"version", "2.0.0"}};
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values())
            manifest.insert(Enumer<KestrinHwType>::NameOrNull(hw), m_server->origin(ImagePath(type, "2.0.0", hw)));
        m_server->serve(ManifestPath(type), QJsonDocument(manifest).toJson());
        auto updater = makeUpdater();
        const QString logBefore = LogText();
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Failed, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(updater->findChildren<QNetworkReply*>().size(), 0, WaitMs);
        const QString log = LogText().mid(logBefore.size());
        QVERIFY2(log.contains(QStringLiteral("cannot write %1/").arg(CacheDir(Name(type)).absolutePath())) &&
                     log.contains("the disk is full"),
                 qPrintable(log));
        // Nothing is left on the small file system, not even a partly written image.
        QVERIFY(Files(Name(type)).isEmpty());
        // The updater is destroyed before the free space is measured, so any file it still holds
        // open is closed.
        updater.reset();
        // More than 60000 bytes free shows that no written data was kept.
        QVERIFY(QStorageInfo(CacheDir(Name(type)).absolutePath()).bytesAvailable() > 60000); // nothing kept
    }

    // A body that drips keeps the idle timer going; the minimum rate ends it, the log names that
    // limit, and the channel is free again: a later check and a rollback choice fetch afresh.
    void drippingBodyEndsByTheMinimumRate_data()
    {
        QTest::addColumn<QString>("part");
        QTest::newRow("manifest") << "manifest";
        QTest::newRow("image") << "image";
    }
    void drippingBodyEndsByTheMinimumRate()
    {
        QFETCH(QString, part);
        const DeviceType type = DeviceType::kestrin_2;
        serveKestrinFw(type, "2.0.0");
        const QString dripping =
            part == "manifest" ? ManifestPath(type) : ImagePath(type, "2.0.0", KestrinHwType::xbox_headset);
        m_server->setFault(dripping, Fault::Slow);
        // 600 steps of about a byte every 100 ms last a minute: about 10 bytes per second, far
        // below the rate set next.
        m_server->setSlowPace(100, 600); // a byte or so every 100 ms, for a minute
        auto updater = makeUpdater();
        // Set after construction and before the check, so the rate applies to every request of
        // this check.
        updater->setMinimumRate(1000, 1000);
        const QString logBefore = LogText();
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Failed, WaitMs);
        const QString log = LogText().mid(logBefore.size());
        // The log names the URL of the dripping part and the limit that ended it.
        QVERIFY2(log.contains(QStringLiteral("at %1 failed: too slow: ").arg(m_server->origin(dripping))) &&
                     log.contains("(the minimum rate limit)"),
                 qPrintable(log));
        QTRY_COMPARE_WITH_TIMEOUT(updater->findChildren<QNetworkReply*>().size(), 0, WaitMs);
        // Whether the manifest or an image dripped, nothing was saved.
        QVERIFY(Files(Name(type)).isEmpty());

        // A later check starts a fresh request.
        m_server->setFault(dripping, Fault::None);
        const int before = m_server->requestCount(dripping);
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        // Exactly one new request for that path: the next check asks afresh rather than waiting on
        // the old transfer.
        QCOMPARE(m_server->requestCount(dripping), before + 1);
        verifyKestrinCache(type, "2.0.0");
    }

    // A server that trickles just above the minimum rate is ended by the time cap; a device plugged
    // in meanwhile (a forced check) gets a fresh check as soon as the stuck one has ended.
    void trickleEndsByTheTimeCapAndARecheckFollows()
    {
        const DeviceType type = DeviceType::kestrin_2;
        serveKestrinFw(type, "2.0.0");
        const QString dripping = ImagePath(type, "2.0.0", KestrinHwType::ps_dongle);
        m_server->setFault(dripping, Fault::Slow);
        m_server->setSlowPace(100, 600); // a byte or so every 100 ms: above 5 bytes/s, for a minute
        auto updater = makeUpdater();
        // The "5 bytes/s" of the pace comment lies below the drip, so this rate floor never ends
        // the transfer and the time cap must.
        updater->setMinimumRate(500, 5);
        // With 600 bytes at about 10 per second, the transfer would take a minute; a cap of 3000
        // ms ends it long before, and the log reads "not finished after 3 s".
        updater->setTimeCap(3000);
        const auto seen = Record(*updater, &NetworkUpdater::sigKestrinFwStatusChanged,
                                 [u = updater.get(), t = type] { return u->getKestrinFwStatus(t); });
        const QString logBefore = LogText();
        updater->checkForKestrinFw(type);
        // The first request of the dripping image has arrived, so the fault is cleared only for
        // the request the re-check will make.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(dripping), 1, WaitMs);
        m_server->setFault(dripping, Fault::None); // mended for the next request
        // A forced check while one is running keeps the status at InProgress but signals again,
        // and runs once the stuck check has ended.
        updater->forceCheckForKestrinFw(type);     // the headset is plugged in again
        QCOMPARE(updater->getKestrinFwStatus(type), Status::InProgress);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        const QString log = LogText().mid(logBefore.size());
        QVERIFY2(
            log.contains(QStringLiteral("at %1 failed: not finished after 3 s: ").arg(m_server->origin(dripping))) &&
                log.contains("(the total time limit)"),
            qPrintable(log));
        // Both the manifest and the dripping image were asked twice: the re-check fetched
        // everything anew.
        QCOMPARE(m_server->requestCount(ManifestPath(type)), 2);
        QCOMPARE(m_server->requestCount(dripping), 2);
        // The first check's failure is never announced; the re-check's InProgress and Ready follow
        // directly.
        QCOMPARE(*seen, QList<Status>({Status::InProgress, Status::InProgress, Status::Ready}));
        verifyKestrinCache(type, "2.0.0");
    }

    void rollbackChoiceDuringADrippingCheckIsFetched()
    {
        const DeviceType type = DeviceType::kestrin;
        serveKestrinFw(type, "3.0.0");
        // Version 2.0.0 is also served under "/old", as the target of the rollback entry below.
        serveKestrinFw(type, "2.0.0", "/old/2.0.0.json");
        // Revision 1 of kestrin reads this "new" rollback list, as the rows of
        // rollbackListPerRevision show.
        m_server->serve("/kes/kestrin-new-rollback.json",
                        Json("{ 'firmwares': [ { 'version': '2.0.0', 'link': '" +
                             m_server->origin("/old/2.0.0.json").toUtf8() + "' } ] }"));
        m_server->setFault(ManifestPath(type), Fault::Slow);
        m_server->setSlowPace(100, 600);
        auto updater = makeUpdater();
        updater->setMinimumRate(1000, 1000);
        // The rollback list is fetched first, so index 0 can be chosen during the dripping check.
        updater->checkForKestrinRollbackFws(type, 1);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAvailableKestrinFwNames(type), QStringList({"2.0.0"}), WaitMs);
        updater->checkForKestrinFw(type);
        QCOMPARE(updater->getKestrinFwStatus(type), Status::InProgress);
        // Chosen while the latest manifest still drips; the chosen version is what ends up saved.
        updater->setKestrinRollbackIndex(type, 0);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        QString version;
        QVERIFY(updater->readKestrinFwVersion(type, version));
        QCOMPARE(version, QStringLiteral("2.0.0"));
        verifyKestrinCache(type, "2.0.0");
    }

    // A firmware image whose response is not consistent, or is plainly no image, is never cached;
    // the log names the header or the kind of body at fault.
    void inconsistentImageIsRefused_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("logged");
        // 65536 bytes of the letter 'i': read as a body this would be text, so the expected header
        // messages show that the headers are judged first.
        const QByteArray image(65536, 'i');
        const QByteArray html = "<!DOCTYPE html>\n<html><body>Service unavailable</body></html>\n";
        // Fault::DuplicateLength sends two Content-Length headers, and InvalidLength sends
        // "12abc".
        QTest::newRow("two lengths") << Fault::DuplicateLength << QByteArray("application/octet-stream") << image
                                     << "conflicting Content-Length headers";
        QTest::newRow("invalid length") << Fault::InvalidLength << QByteArray("application/octet-stream") << image
                                        << "invalid Content-Length header \"12abc\"";
        // The Content-Type header alone marks this body as HTML; the next row sends the same page
        // typed as binary, with two leading spaces.
        QTest::newRow("HTML by its type")
            << Fault::None << QByteArray("text/html; charset=utf-8") << html << "Content-Type \"text/html\"";
        QTest::newRow("HTML by its first bytes")
            << Fault::None << QByteArray("application/octet-stream") << "  " + html << "an HTML or XML document";
        QTest::newRow("JSON by its first bytes") << Fault::None << QByteArray("application/octet-stream")
                                                 << QByteArray("{\"error\": \"not found\"}") << "a JSON document";
    }
    void inconsistentImageIsRefused()
    {
        QFETCH(Fault, fault);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QString, logged);
        const DeviceType type = DeviceType::kestrin;
        serveKestrinFw(type, "1.0.9");
        const QString path = ImagePath(type, "1.0.9", KestrinHwType::ps_headset);
        m_server->serve(path, body, fault);
        // The content type is set apart from the body and stays with the path, so the test puts it
        // back explicitly before the second check.
        m_server->setContentType(path, contentType);
        // The short time-out makes a refusal that only ended through the time-out show up as
        // "timed out" in the log, which the check below forbids.
        auto updater = makeUpdater(StallTimeoutMs);
        const QString logBefore = LogText();
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Failed, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(updater->findChildren<QNetworkReply*>().size(), 0, WaitMs);
        const QString log = LogText().mid(logBefore.size());
        // The log names the image's URL and the reason, and does not mention a time-out: the
        // refusal is immediate.
        QVERIFY2(log.contains(QStringLiteral("at %1 failed: ").arg(m_server->origin(path))) && log.contains(logged) &&
                     !log.contains("timed out"),
                 qPrintable(log));
        QVERIFY(Files(Name(type)).isEmpty());

        // With the right server back the version is fetched and saved.
        serveKestrinFw(type, "1.0.9");
        m_server->setContentType(path, "application/octet-stream");
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        verifyKestrinCache(type, "1.0.9");
    }

    // A cached image changed on disk (same size, other bytes) no longer counts as saved.
    void changedCachedImageIsFetchedAgain()
    {
        const DeviceType type = DeviceType::kestrin_2;
        saveKestrinFw(type, "2.1.0");
        const QDir dir = CacheDir(Name(type));
        const QByteArray original = ImageBody(type, "2.1.0", KestrinHwType::ps_dongle);
        // Same length, different bytes: only the SHA-256 in the marker record can tell the file
        // apart from the original.
        WriteFile(dir.absoluteFilePath("ps_dongle.bin"), QByteArray(original.size(), 'x'));
        const int before = imageRequests(type, "2.1.0");
        auto updater = makeUpdater();
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        // All four images are fetched again, not only the changed one.
        QCOMPARE(imageRequests(type, "2.1.0"), before + 4);
        verifyKestrinCache(type, "2.1.0");
    }

    // Links in the cache folder are replaced by plain files, never written through; what they
    // pointed to stays as it was, and no file appears where a dangling link pointed.
    void linksInTheCacheAreReplaced()
    {
        const DeviceType type = DeviceType::kestrin_2;
        const QDir dir = CacheDir(Name(type));
        QVERIFY(QDir().mkpath(dir.absolutePath()));
        // The link targets lie outside the cache, in a folder that is removed when the test
        // returns.
        QTemporaryDir outside;
        const QString victim = outside.filePath("victim");
        WriteFile(victim, "not yours");
        // The marker and one image are links to the same outside file; a write through either
        // would change it.
        QVERIFY(QFile::link(victim, dir.absoluteFilePath("fw_ver")));
        QVERIFY(QFile::link(victim, dir.absoluteFilePath("ps_headset.bin")));
        // A dangling link: writing through it would create "nothing" in the outside folder.
        QVERIFY(QFile::link(outside.filePath("nothing"), dir.absoluteFilePath("xbox_dongle.bin")));
        serveKestrinFw(type, "2.1.0");
        auto updater = makeUpdater();
        const QString logBefore = LogText();
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        verifyKestrinCache(type, "2.1.0");
        // After the check every cache entry is a plain file, not a link.
        for (const QString& name : Files(Name(type)))
            QVERIFY2(!QFileInfo(dir.absoluteFilePath(name)).isSymLink(), qPrintable(name));
        QCOMPARE(ReadFile(victim), QByteArray("not yours"));
        QVERIFY(!QFileInfo::exists(outside.filePath("nothing")));
        const QString log = LogText().mid(logBefore.size());
        // The log names the replaced link and its target, here for ps_headset.bin.
        QVERIFY2(log.contains(dir.absoluteFilePath("ps_headset.bin") + " was a link to " + victim +
                              "; it is replaced by a plain file"),
                 qPrintable(log));
    }

    // A FIFO in place of the marker is never opened (the read would block for good); the check
    // goes on as for an empty cache.
    void fifoMarkerIsRefused()
    {
        const DeviceType type = DeviceType::kestrin;
        const QDir dir = CacheDir(Name(type));
        QVERIFY(QDir().mkpath(dir.absolutePath()));
        // mkfifo returns 0 on success; a FIFO opened for reading blocks until a writer appears,
        // which never happens here.
        QCOMPARE(::mkfifo(QFile::encodeName(dir.absoluteFilePath("fw_ver")).constData(), 0600), 0);
        serveKestrinFw(type, "2.1.0");
        auto updater = makeUpdater();
        const QString logBefore = LogText();
        updater->checkForKestrinFw(type);
        // The check goes on past the unreadable marker as if the cache were empty, and ends Ready
        // with a full cache.
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        verifyKestrinCache(type, "2.1.0");
        const QString log = LogText().mid(logBefore.size());
        QVERIFY2(
            log.contains("Cannot read the cache marker: " + dir.absoluteFilePath("fw_ver") + " is not a plain file"),
            qPrintable(log));
    }

    // A version that the cache marker could not hold as it is (a line end, a control, a kilobyte)
    // and that would show differently from what it is (bidi controls) is refused: no image is
    // fetched, at this check or the next, and the log shows it escaped.
    void malformedVersionIsRefused_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("logged");
        QTest::newRow("NUL and bidi controls") << QStringLiteral("2.0") + QChar(0) + QStringLiteral("evil") +
                                                      QChar(0x202E) + QStringLiteral("exe.txt") + QChar(0x200B)
                                               << "\"2.0\\x00evil\\u202eexe.txt\\u200b\" (17 characters)";
        QTest::newRow("reads as .png") << QStringLiteral("1.0.9") + QChar(0x202E) + QStringLiteral("gnp.exe")
                                       << "\"1.0.9\\u202egnp.exe\" (13 characters)";
        // "1.0.9\n" is 6 characters and is logged as "1.0.9\n", with the line end escaped.
        QTest::newRow("line end") << QStringLiteral("1.0.9\n") << "\"1.0.9\\n\" (6 characters)";
        // A version of 700 characters is logged cut short, ending in "...", with its full count.
        QTest::newRow("700 characters") << QString(700, QLatin1Char('9')) << "...\" (700 characters)";
        QTest::newRow("blank at the end") << QStringLiteral("1.0.9 ") << "\"1.0.9 \" (6 characters)";
        // One non-ASCII letter is enough for refusal; only the count is matched, since the escaped
        // form is not fixed here.
        QTest::newRow("not ASCII") << QStringLiteral("1.0.9\u00e9") << "(6 characters)";
    }
    void malformedVersionIsRefused()
    {
        QFETCH(QString, version);
        QFETCH(QString, logged);
        const DeviceType type = DeviceType::kestrin_2;
        // The images are served under "2.0", where the malformed manifest's links lead, so any
        // image request would be counted.
        serveKestrinFw(type, "2.0");
        // Parsing "{}" gives an empty object, which the loop below fills.
        QJsonObject manifest = QJsonDocument::fromJson(Json("{}")).object();
        manifest.insert("version", version);
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values())
            manifest.insert(Enumer<KestrinHwType>::NameOrNull(hw), m_server->origin(ImagePath(type, "2.0", hw)));
        m_server->serve(ManifestPath(type), QJsonDocument(manifest).toJson());
        auto updater = makeUpdater();
        const QString logBefore = LogText();
        // Two checks in a row, each asking for the manifest once and each failing: the refusal
        // holds at the next check too.
        for (int check = 1; check <= 2; ++check) {
            updater->checkForKestrinFw(type);
            QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Failed, WaitMs);
            QCOMPARE(m_server->requestCount(ManifestPath(type)), check);
        }
        // No image request at all: the version is refused before any image is fetched.
        QCOMPARE(imageRequests(type, "2.0"), 0);
        QVERIFY(Files(Name(type)).isEmpty());
        const QString log = LogText().mid(logBefore.size());
        QVERIFY2(log.contains("kestrin_2 FW JSON names a malformed version ") && log.contains(logged), qPrintable(log));
        // The raw right-to-left override and the NUL never reach the log, only their escapes.
        QVERIFY(!log.contains(QChar(0x202E)) && !log.contains(QChar(0)));

        // The app's offer alike.
        m_server->serve(c_app, QJsonDocument(QJsonObject{{"win_amd64_version", version},
                                                         {"win_amd64_link", m_server->origin("/dl/setup.exe")}})
                                   .toJson());
        // The app offer with the same version fails as well, and offers no version.
        updater->checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Failed, WaitMs);
        QString offered;
        QVERIFY(!updater->readAppUpdateVersion(offered));
    }

    // Rollback versions are shown in a menu: without invisible controls.
    void rollbackNamesAreShownWithoutControls()
    {
        // The version contains a right-to-left override followed by reversed letters.
        m_server->serve(
            "/kes2/kestrin-2-rollback.json",
            QJsonDocument(
                QJsonObject{{"firmwares", QJsonArray{QJsonObject{{"version", QStringLiteral("1.0.9\u202Egnp.exe")},
                                                                 {"link", m_server->origin("/old.json")}}}}})
                .toJson());
        auto updater = makeUpdater();
        updater->checkForKestrinRollbackFws(DeviceType::kestrin_2, 0);
        // For the menu the override character is dropped and the other characters are kept in
        // order; the entry is listed, not refused as a manifest version is.
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAvailableKestrinFwNames(DeviceType::kestrin_2),
                                  QStringList({"1.0.9gnp.exe"}), WaitMs);
    }

    // One news check at a time; once it ends a later one runs.
    void newsCheckRunsOnceAtATime()
    {
        // Held keeps the feed's answer back until release(), so the later calls happen while the
        // first request is open.
        m_server->serve(c_feed, Json("{ 'notifications': [ { 'id': 1, 'type': 'text', 'text': 'Hi' } ] }"),
                        Fault::Held);
        auto updater = makeUpdater();
        QSignalSpy spy(updater.get(), &NetworkUpdater::sigNotificationsUpdated);
        updater->checkForNotifications();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 1, WaitMs);
        updater->checkForNotifications();
        updater->checkForNotifications();
        // Still one reply: the two extra calls were dropped while the first ran.
        QCOMPARE(updater->findChildren<QNetworkReply*>().size(), 1);
        m_server->release();
        QVERIFY(spy.wait(WaitMs));
        // One request in all: the dropped calls were not queued for after the held one.
        QCOMPARE(m_server->requestCount(c_feed), 1);
        // The feed had been served with Held, which stays on the path, so it is cleared before the
        // next check.
        m_server->setFault(c_feed, Fault::None);
        updater->checkForNotifications();
        QVERIFY(spy.wait(WaitMs));
        QCOMPARE(m_server->requestCount(c_feed), 2);
    }

    void checkWhileRunningDoesNothing()
    {
        const DeviceType type = DeviceType::kestrin_2;
        serveKestrinFw(type, "2.0.0");
        m_server->setFault(ManifestPath(type), Fault::Held);
        auto updater = makeUpdater();
        QSignalSpy spy(updater.get(), &NetworkUpdater::sigKestrinFwStatusChanged);
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 1, WaitMs);
        // A plain check while one runs emits nothing and asks nothing, unlike
        // forceCheckForKestrinFw.
        updater->checkForKestrinFw(type);
        QCOMPARE(spy.count(), 1);
        m_server->release();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        QCOMPARE(m_server->requestCount(ManifestPath(type)), 1);
        // Two signals in all: InProgress, then Ready.
        QCOMPARE(spy.count(), 2);
    }

    void emptyImageEndsTheCheckAndLaterImagesAreIgnored()
    {
        const DeviceType type = DeviceType::kestrin;
        serveKestrinFw(type, "2.0.0");
        // Three images are held, so the empty fourth arrives first and fails the check while the
        // others are still open.
        for (KestrinHwType hw : {KestrinHwType::ps_dongle, KestrinHwType::xbox_headset, KestrinHwType::xbox_dongle})
            m_server->setFault(ImagePath(type, "2.0.0", hw), Fault::Held);
        // An empty body for the one image that is not held.
        m_server->serve(ImagePath(type, "2.0.0", KestrinHwType::ps_headset), QByteArray());
        auto updater = makeUpdater();
        const auto seen = Record(*updater, &NetworkUpdater::sigKestrinFwStatusChanged,
                                 [u = updater.get(), t = type] { return u->getKestrinFwStatus(t); });
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Failed, WaitMs);
        // The other downloads of the failed check are given up at once.
        QTRY_COMPARE_WITH_TIMEOUT(updater->findChildren<QNetworkReply*>().size(), 0, WaitMs);
        // Snapshot at failure: the signals of the next check are counted after it.
        const QList<Status> atFailure = *seen;
        // The held answers are released to replies already aborted.
        m_server->release();
        // A new check is not disturbed by the answers meant for the old one.
        serveKestrinFw(type, "2.0.0");
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        // Only InProgress and Ready follow: answers meant for the failed check change nothing.
        QCOMPARE(seen->mid(atFailure.size()), QList<Status>({Status::InProgress, Status::Ready}));
        verifyKestrinCache(type, "2.0.0");
    }

    void slowDownloadIsNotAStall()
    {
        // Data keeps coming, more slowly than the time-out: the download goes on to the end.
        const DeviceType type = DeviceType::kestrin_2;
        serveKestrinFw(type, "2.0.0");
        // 2000 / 6 = 333 ms between pieces, for 10 pieces: about 3.3 s in all, longer than the 2 s
        // time-out, yet no gap reaches it.
        m_server->setSlowPace(StallTimeoutMs / 6, 10);
        m_server->setFault(ImagePath(type, "2.0.0", KestrinHwType::ps_dongle), Fault::Slow);
        auto updater = makeUpdater(StallTimeoutMs);
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        verifyKestrinCache(type, "2.0.0");
    }

    void certificatesAreVerified()
    {
        serveKestrinFw(DeviceType::kestrin, "2.0.0");
        serveAppManifest("1.3.0", m_server->origin("/dl/setup.exe"));
        // The system's trust only: the test server's certificate is not accepted.
        NetworkUpdater updater(endpoints(), nullptr);
        const QString logBefore = LogText();
        updater.checkForKestrinFw(DeviceType::kestrin);
        updater.checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater.getKestrinFwStatus(DeviceType::kestrin), Status::Failed, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(updater.getAppUpdateStatus(), Status::Failed, WaitMs);
        QVERIFY(LogText().mid(logBefore.size()).contains("Network Error, 6")); // SslHandshakeFailedError
        // Not even one request reaches the server: the TLS handshake fails before any HTTP request
        // is sent.
        QVERIFY(m_server->requests().isEmpty());
    }

    void chunkedBodiesAreComplete()
    {
        const DeviceType type = DeviceType::kestrin_2;
        serveKestrinFw(type, "2.0.0");
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values())
            m_server->setFault(ImagePath(type, "2.0.0", hw), Fault::Chunked);
        serveAppManifest("1.3.0", m_server->origin("/dl/setup.exe"));
        m_server->serve("/dl/setup.exe", "installer in chunks", Fault::Chunked);
        m_server->serve(c_solvarine,
                        Json("{ 'version': '0.9', 'link': '" + m_server->origin("/slv/fw.ldr").toUtf8() + "' }"));
        m_server->serve("/slv/fw.ldr", Bin("loader in chunks"), Fault::Chunked);
        auto updater = makeUpdater();
        updater->checkForKestrinFw(type);
        updater->checkForSolvarineFw();
        updater->checkForAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Available, WaitMs);
        // Started only once the offer is Available, since a download before it does nothing.
        updater->downloadAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(updater->hasSolvarineFwUpdate(), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Ready, WaitMs);
        verifyKestrinCache(type, "2.0.0");
        // The saved files hold the bodies as the chunks spelled them, without chunk framing.
        QCOMPARE(ReadFile(CacheDir("solvarine").absoluteFilePath("fw.ldr")), Bin("loader in chunks"));
        QCOMPARE(ReadFile(CacheDir("app_update").absoluteFilePath("setup.exe")), QByteArray("installer in chunks"));
    }

    // Whatever a manifest names, only https links are followed; the log names the refused one.
    void onlyHttpsLinksAreFollowed_data()
    {
        QTest::addColumn<QString>("what");
        // The placeholder is replaced at the start of the test by the plain server's origin.
        QTest::addColumn<QString>("link"); // "PLAIN" stands for the plain HTTP server
        QTest::newRow("installer over http") << "installer"
                                             << "PLAIN/dl/setup.exe";
        QTest::newRow("installer from a file") << "installer"
                                               << "file:///etc/hostname";
        QTest::newRow("rollback manifest over http") << "rollback"
                                                     << "PLAIN/old/1.0.json";
        QTest::newRow("rollback manifest from a file") << "rollback"
                                                       << "file:///etc/hostname";
        QTest::newRow("serial image over http") << "serial"
                                                << "PLAIN/slv/fw.ldr";
        QTest::newRow("serial image from a file") << "serial"
                                                  << "file:///etc/hostname";
    }
    void onlyHttpsLinksAreFollowed()
    {
        QFETCH(QString, what);
        QFETCH(QString, link);
        // replace() changes the fetched link in place, so the log comparison below uses the full
        // URL.
        link.replace("PLAIN", m_plain->origin());
        // Everything the links lead to is there to be taken.
        m_plain->serve("/dl/setup.exe", "installer");
        m_plain->serve("/slv/fw.ldr", "loader");
        // Serves a kestrin_2 1.0 manifest and images on the TLS server at "/old/1.0.json", and the
        // next loop serves the same images on the plain server.
        serveKestrinFw(DeviceType::kestrin_2, "1.0", "/old/1.0.json");
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values())
            m_plain->serve(ImagePath(DeviceType::kestrin_2, "1.0", hw), ImageBody(DeviceType::kestrin_2, "1.0", hw));
        auto updater = makeUpdater();
        const QString logBefore = LogText();

        if (what == "installer") {
            serveAppManifest("1.3.0", link);
            updater->checkForAppUpdate();
            // The descriptor itself comes over https and is accepted; only the download of the
            // installer link is refused.
            QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Available, WaitMs);
            updater->downloadAppUpdate();
            QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Failed, WaitMs);
            QVERIFY(Files("app_update").isEmpty());
        } else if (what == "rollback") {
            m_server->serve("/kes2/kestrin-2-rollback.json",
                            Json("{ 'firmwares': [ { 'version': '1.0', 'link': '" + link.toUtf8() + "' } ] }"));
            updater->checkForKestrinRollbackFws(DeviceType::kestrin_2, 0);
            // The rollback list shows the entry whatever its link; the link is refused only once
            // the entry is chosen.
            QTRY_COMPARE_WITH_TIMEOUT(updater->getAvailableKestrinFwNames(DeviceType::kestrin_2), QStringList{"1.0"},
                                      WaitMs);
            updater->setKestrinRollbackIndex(DeviceType::kestrin_2, 0);
            QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(DeviceType::kestrin_2), Status::Failed, WaitMs);
            QVERIFY(Files("kestrin_2").isEmpty());
        } else {
            m_server->serve(c_solvarine, Json("{ 'version': '0.9', 'link': '" + link.toUtf8() + "' }"));
            updater->checkForSolvarineFw();
            // The serial check has no status to wait on, so the test waits for no update, no open
            // reply and a single manifest request together.
            QTRY_VERIFY_WITH_TIMEOUT(!updater->hasSolvarineFwUpdate() &&
                                         updater->findChildren<QNetworkReply*>().isEmpty() &&
                                         m_server->requestCount(c_solvarine) == 1,
                                     WaitMs);
            QVERIFY(Files("solvarine").isEmpty());
        }
        const QString log = LogText().mid(logBefore.size());
        QVERIFY2(log.contains("Refused to fetch the ") &&
                     log.contains("from \"" + link + "\": only https links are followed"),
                 qPrintable(log));
        // The plain server saw no request in any row.
        QVERIFY(m_plain->requests().isEmpty());
    }

    // Each kind of body is stopped as soon as it passes its limit, and nothing of it is kept.
    void bodiesStopAtTheirLimit_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<qint64>("limit");
        // Each default limit is read from a default-constructed SizeLimits, so the test follows
        // whatever the limits are.
        QTest::newRow("app descriptor") << "app" << NetworkUpdater::SizeLimits().manifest;
        QTest::newRow("news feed") << "feed" << NetworkUpdater::SizeLimits().feed;
        QTest::newRow("serial image") << "serial" << NetworkUpdater::SizeLimits().serialImage;
        // Image and installer limits are lowered to 300000, so the endless body passes the limit
        // after 300 KB instead of at the default image limit of 67108864 bytes.
        QTest::newRow("headset image (lowered)") << "image" << qint64(300000);
        QTest::newRow("installer (lowered)") << "installer" << qint64(300000);
    }
    void bodiesStopAtTheirLimit()
    {
        QFETCH(QString, what);
        QFETCH(qint64, limit);
        auto updater = makeUpdater();
        NetworkUpdater::SizeLimits limits;
        // Set before any check starts; only the image and installer fields change, and the other
        // defaults remain.
        limits.image = limits.installer = 300000;
        updater->setSizeLimits(limits);
        QSignalSpy feed(updater.get(), &NetworkUpdater::sigNotificationsUpdated);
        const QString logBefore = LogText();
        QString path;
        if (what == "app") {
            path = c_app;
            m_server->serve(path, {}, Fault::Endless);
            updater->checkForAppUpdate();
            QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Failed, WaitMs);
        } else if (what == "feed") {
            path = c_feed;
            m_server->serve(path, {}, Fault::Endless);
            // The feed gives no status, so this branch relies on the waits that follow.
            updater->checkForNotifications();
        } else if (what == "serial") {
            path = "/slv/fw.ldr";
            m_server->serve(c_solvarine,
                            Json("{ 'version': '0.9', 'link': '" + m_server->origin(path).toUtf8() + "' }"));
            m_server->serve(path, {}, Fault::Endless);
            updater->checkForSolvarineFw();
            // The serial check has no status, so the wait is on one image request with no update
            // flag.
            QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount(path) == 1 && !updater->hasSolvarineFwUpdate(), WaitMs);
        } else if (what == "image") {
            serveKestrinFw(DeviceType::kestrin, "2.0.0");
            path = ImagePath(DeviceType::kestrin, "2.0.0", KestrinHwType::xbox_headset);
            m_server->setFault(path, Fault::Endless);
            updater->checkForKestrinFw(DeviceType::kestrin);
            QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(DeviceType::kestrin), Status::Failed, WaitMs);
        } else {
            path = "/dl/setup.exe";
            serveAppManifest("1.3.0", m_server->origin(path));
            m_server->serve(path, {}, Fault::Endless);
            updater->checkForAppUpdate();
            QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Available, WaitMs);
            updater->downloadAppUpdate();
            QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Failed, WaitMs);
        }
        // The client hung up: the server's endless body ends.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->endlessRunning(), 0, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(updater->findChildren<QNetworkReply*>().size(), 0, WaitMs);
        // The body really passed the limit, so the refusal came from counting bytes received, not
        // from a header.
        QVERIFY(m_server->bytesSent(path) > limit);
        const QString log = LogText().mid(logBefore.size());
        QVERIFY2(log.contains(QStringLiteral("the body passed the %1 bytes accepted").arg(limit)), qPrintable(log));
        // A feed cut at its limit emits no signal, like the other failed feed requests.
        QCOMPARE(feed.count(), 0);
        // kestrin_2 is not listed because only the kestrin model is used in these rows.
        for (const char* folder : {"app_update", "kestrin", "solvarine"})
            QVERIFY2(Files(folder).isEmpty(), folder);
    }

    // ---- Rollback ----

    void rollbackList()
    {
        // Four entries: two valid, one with an empty link and one with a link that is no valid
        // URL.
        m_server->serve("/kes2/kestrin-2-rollback.json",
                        Json("{ 'firmwares': [ { 'version': '1.0', 'link': '" +
                             m_server->origin("/old/1.0.json").toUtf8() +
                             "' }, { 'version': 'broken', 'link': '' }, { 'version': 'bad', 'link': 'http://[x' },"
                             " { 'version': '1.1', 'link': '" +
                             m_server->origin("/old/1.1.json").toUtf8() + "' } ] }"));
        auto updater = makeUpdater();
        QSignalSpy spy(updater.get(), &NetworkUpdater::sigKestrinFwStatusChanged);
        updater->checkForKestrinRollbackFws(DeviceType::kestrin_2, 7); // the revision counts for kestrin only
        // The two entries with unusable links are left out, and the valid ones keep their order.
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAvailableKestrinFwNames(DeviceType::kestrin_2),
                                  QStringList({"1.0", "1.1"}), WaitMs);
        // Rollback lists emit no firmware status signal.
        QCOMPARE(spy.count(), 0);

        // A list that cannot be read leaves it empty.
        m_server->serve("/kes2/kestrin-2-rollback.json", "[]");
        const QString logBefore = LogText();
        updater->checkForKestrinRollbackFws(DeviceType::kestrin_2, 0);
        // The list is emptied inside the call itself, before the new list arrives.
        QVERIFY(updater->getAvailableKestrinFwNames(DeviceType::kestrin_2).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(updater->findChildren<QNetworkReply*>().size(), 0, WaitMs);
        QVERIFY(LogText().mid(logBefore.size()).contains("Reading kestrin_2 Rollback JSON error not an object"));
        QVERIFY(updater->getAvailableKestrinFwNames(DeviceType::kestrin_2).isEmpty());
    }

    void rollbackListPerRevision_data()
    {
        QTest::addColumn<DeviceType>("type");
        QTest::addColumn<int>("revision");
        // An empty path means no rollback list is asked for: the list is emptied and no request
        // goes out.
        QTest::addColumn<QString>("path"); // empty: nothing is asked
        QTest::newRow("kestrin old") << DeviceType::kestrin << 0 << "/kes/kestrin-old-rollback.json";
        QTest::newRow("kestrin new") << DeviceType::kestrin << 1 << "/kes/kestrin-new-rollback.json";
        // Revision 2 of kestrin has no list of its own.
        QTest::newRow("kestrin unknown") << DeviceType::kestrin << 2 << QString();
        // For kestrin_2_anc the revision plays no part, so revision 1 reads the same file as
        // revision 0.
        QTest::newRow("kestrin_2_anc") << DeviceType::kestrin_2_anc << 1 << "/kes2/kestrin-2-anc-rollback.json";
    }
    void rollbackListPerRevision()
    {
        QFETCH(DeviceType, type);
        QFETCH(int, revision);
        QFETCH(QString, path);
        for (const char* p :
             {"/kes/kestrin-old-rollback.json", "/kes/kestrin-new-rollback.json", "/kes2/kestrin-2-anc-rollback.json"})
            m_server->serve(p,
                            Json("{ 'firmwares': [ { 'version': '" + QByteArray(p) + "', 'link': 'https://x/y' } ] }"));
        auto updater = makeUpdater();
        // Revision 0 first fills the list, so the next call shows whether it is replaced or
        // emptied.
        updater->checkForKestrinRollbackFws(type, 0);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAvailableKestrinFwNames(type).size(), 1, WaitMs);
        updater->checkForKestrinRollbackFws(type, revision);
        if (path.isEmpty()) {
            QVERIFY(updater->getAvailableKestrinFwNames(type).isEmpty()); // emptied, nothing asked
            // One request in all, from the revision 0 call; the revision 2 call asked nothing.
            QCOMPARE(m_server->requests().size(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(updater->getAvailableKestrinFwNames(type), QStringList({path}), WaitMs);
        }
    }

    void rollbackChoiceDuringACheckRunsAfterIt()
    {
        const DeviceType type = DeviceType::kestrin;
        serveKestrinFw(type, "3.0.0");
        serveKestrinFw(type, "2.0.0", "/old/2.0.0.json");
        m_server->serve("/kes/kestrin-new-rollback.json",
                        Json("{ 'firmwares': [ { 'version': '2.0.0', 'link': '" +
                             m_server->origin("/old/2.0.0.json").toUtf8() + "' } ] }"));
        auto updater = makeUpdater();
        updater->checkForKestrinRollbackFws(type, 1);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAvailableKestrinFwNames(type), QStringList({"2.0.0"}), WaitMs);

        const auto seen = Record(*updater, &NetworkUpdater::sigKestrinFwStatusChanged,
                                 [u = updater.get(), t = type] { return u->getKestrinFwStatus(t); });
        // The latest manifest is held, so the choice below is made while the check runs.
        m_server->setFault(ManifestPath(type), Fault::Held);
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 1, WaitMs);
        // Index 0 is "2.0.0", the only entry of the list.
        updater->setKestrinRollbackIndex(type, 0);
        // The choice adds no signal during the running check.
        QCOMPARE(*seen, QList<Status>{Status::InProgress}); // the running check goes on
        m_server->setFault(ManifestPath(type), Fault::None);
        m_server->release();

        // The latest is saved unannounced and the chosen version fetched right after.
        QTRY_COMPARE_WITH_TIMEOUT(seen->size(), 3, WaitMs);
        QCOMPARE(*seen, QList<Status>({Status::InProgress, Status::InProgress, Status::Ready}));
        QString version;
        QVERIFY(updater->readKestrinFwVersion(type, version));
        QCOMPARE(version, QStringLiteral("2.0.0"));
        verifyKestrinCache(type, "2.0.0");

        // Back to the latest: an index past the end, then -1.
        updater->setKestrinRollbackIndex(type, 5);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        QVERIFY(updater->readKestrinFwVersion(type, version));
        QCOMPARE(version, QStringLiteral("3.0.0"));
        updater->setKestrinRollbackIndex(type, 0);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        // -1 also means the latest, reached here from the 2.0.0 chosen just before.
        updater->setKestrinRollbackIndex(type, -1);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(type), Status::Ready, WaitMs);
        QVERIFY(updater->readKestrinFwVersion(type, version));
        QCOMPARE(version, QStringLiteral("3.0.0"));
        verifyKestrinCache(type, "3.0.0");
    }

    void recheckAfterAFailedCheck()
    {
        // The running check fails on the network: the re-check starts from its error and the
        // failed check's own end changes nothing.
        const DeviceType type = DeviceType::kestrin_2;
        serveKestrinFw(type, "2.0.0");
        m_server->setFault(ManifestPath(type), Fault::Held);
        auto updater = makeUpdater();
        const auto seen = Record(*updater, &NetworkUpdater::sigKestrinFwStatusChanged,
                                 [u = updater.get(), t = type] { return u->getKestrinFwStatus(t); });
        updater->checkForKestrinFw(type);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 1, WaitMs);
        // Forced while the first request is held; it adds no signal yet.
        updater->forceCheckForKestrinFw(type);
        QCOMPARE(*seen, QList<Status>{Status::InProgress});
        m_server->setFault(ManifestPath(type), Fault::NotFound); // for the held request and the next
        m_server->release();
        // Two manifest requests: the held one answered 404, then the re-check's own.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(ManifestPath(type)), 2, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(seen->size(), 4, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(updater->findChildren<QNetworkReply*>().size(), 0, WaitMs);
        // The first failure is not announced: the re-check replaces it; the re-check's failure is
        // announced by its error and its end, as every network failure.
        QCOMPARE(*seen, QList<Status>({Status::InProgress, Status::InProgress, Status::Failed, Status::Failed}));
    }

    // ---- Serial-device firmware ----

    // The hosts offer HTTP/2, which these few small files do not need: every request asks for
    // HTTP/1.1 alone in its TLS handshake, so a server that prefers HTTP/2 still answers it in
    // HTTP/1.1.
    void everyRequestAsksForHttp11Only()
    {
        // The server offers HTTP/2 in the TLS negotiation, so each negotiated protocol shows what
        // the client asked for.
        m_server->offerHttp2();
        const QString installer = m_server->origin("/dl/VelmorSetup-1.3.0.exe");
        serveAppManifest("1.3.0", installer);
        m_server->serve("/dl/VelmorSetup-1.3.0.exe", "installer 1.3.0");
        m_server->serve(c_feed, Json("{ 'notifications': [] }"));
        serveKestrinFw(DeviceType::kestrin_2, "2.1.0");
        m_server->serve("/kes2/kestrin-2-rollback.json", Json("{ 'firmwares': [ { 'version': '2.0.0', 'link': '" +
                                                              m_server->origin("/r/2.0.0.json").toUtf8() + "' } ] }"));
        m_server->serve(c_solvarine,
                        Json("{ 'version': '0.9', 'link': '" + m_server->origin("/slv/fw.ldr").toUtf8() + "' }"));
        m_server->serve("/slv/fw.ldr", Bin("loader image"));

        auto updater = makeUpdater();
        QSignalSpy news(updater.get(), &NetworkUpdater::sigNotificationsUpdated);
        // All five checks start together, so their requests overlap.
        updater->checkForAppUpdate();
        updater->checkForNotifications();
        updater->checkForKestrinFw(DeviceType::kestrin_2);
        updater->checkForKestrinRollbackFws(DeviceType::kestrin_2, 0);
        updater->checkForSolvarineFw();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Available, WaitMs);
        updater->downloadAppUpdate();
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAppUpdateStatus(), Status::Ready, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(news.count(), 1, WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getKestrinFwStatus(DeviceType::kestrin_2), Status::Ready, WaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(updater->hasSolvarineFwUpdate(), WaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(updater->getAvailableKestrinFwNames(DeviceType::kestrin_2), QStringList{"2.0.0"},
                                  WaitMs);

        // Each request on a connection of its own (the server closes every one).
        QStringList asked = m_server->requests();
        asked.sort();
        QStringList expected{c_app,
                             "/dl/VelmorSetup-1.3.0.exe",
                             c_feed,
                             ManifestPath(DeviceType::kestrin_2),
                             "/kes2/kestrin-2-rollback.json",
                             c_solvarine,
                             "/slv/fw.ldr"};
        // The four images of kestrin_2 2.1.0 complete the expected list.
        for (KestrinHwType hw : Enumer<KestrinHwType>::Values())
            expected << ImagePath(DeviceType::kestrin_2, "2.1.0", hw);
        expected.sort();
        QCOMPARE(asked, expected);
        // The client may open a connection more than it then uses, while another frees.
        const QList<QByteArray> protocols = m_server->negotiatedProtocols();
        // Every TLS connection, including any the client opened without sending a request,
        // negotiated HTTP/1.1.
        QVERIFY2(protocols.size() >= expected.size(), qPrintable(QString::number(protocols.size())));
        for (const QByteArray& protocol : protocols)
            QCOMPARE(protocol, QByteArray("http/1.1"));
    }

    void solvarineFirmware()
    {
        m_server->serve(c_solvarine,
                        Json("{ 'version': '0.9', 'link': '" + m_server->origin("/slv/fw.ldr").toUtf8() + "' }"));
        m_server->serve("/slv/fw.ldr", Bin("loader image"));
        auto updater = makeUpdater();
        // The update flag is read at each signal, so the list holds its value after each change.
        const auto seen = Record(*updater, &NetworkUpdater::sigSolvarineFwStatusChanged,
                                 [u = updater.get()] { return u->hasSolvarineFwUpdate(); });
        updater->checkForSolvarineFw();
        QTRY_VERIFY_WITH_TIMEOUT(updater->hasSolvarineFwUpdate(), WaitMs);
        // Two signals: one at the start of the check and one at its end.
        QCOMPARE(seen->size(), 2);
        const QDir dir = CacheDir("solvarine");
        QCOMPARE(ReadFile(dir.absoluteFilePath("fw.ldr")), Bin("loader image"));
        // "0.9", then a single record for fw.ldr: 13 bytes and the SHA-256 of the image.
        QCOMPARE(ReadFile(dir.absoluteFilePath("fw_ver")), "0.9" + FileRecord("fw.ldr", Bin("loader image")));
        QCOMPARE(Files("solvarine"), QStringList({"fw.ldr", "fw_ver"}));
        QCOMPARE(NetworkUpdater::getSolvarineFwFileName(), QStringLiteral("fw.ldr"));

        // Found in the cache by a later run.
        updater = makeUpdater();
        // A new updater finds the loader through the marker and asks for no image; the count stays
        // at 1.
        updater->checkForSolvarineFw();
        QTRY_VERIFY_WITH_TIMEOUT(updater->hasSolvarineFwUpdate(), WaitMs);
        QCOMPARE(m_server->requestCount("/slv/fw.ldr"), 1);
    }

    void solvarineCacheLimits_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("taken");
        // An empty cached loader is not taken, even with a matching record, and is fetched again.
        QTest::newRow("empty") << 0 << false;
        QTest::newRow("one byte") << 1 << true;
        // 1000000 bytes are still taken and 1000001 are not: the cached loader must be 1 to
        // 1000000 bytes.
        QTest::newRow("1000000 bytes") << 1000000 << true;
        QTest::newRow("1000001 bytes") << 1000001 << false;
    }
    void solvarineCacheLimits()
    {
        QFETCH(int, size);
        QFETCH(bool, taken);
        const QDir dir = CacheDir("solvarine");
        // The marker record matches the file written next, so only the size decides whether the
        // cache is taken.
        WriteFile(dir.absoluteFilePath("fw_ver"), "0.9" + FileRecord("fw.ldr", QByteArray(size, 'l')));
        WriteFile(dir.absoluteFilePath("fw.ldr"), QByteArray(size, 'l'));
        m_server->serve(c_solvarine,
                        Json("{ 'version': '0.9', 'link': '" + m_server->origin("/slv/fw.ldr").toUtf8() + "' }"));
        m_server->serve("/slv/fw.ldr", Bin("fresh image"));
        auto updater = makeUpdater();
        updater->checkForSolvarineFw();
        QTRY_VERIFY_WITH_TIMEOUT(updater->hasSolvarineFwUpdate(), WaitMs);
        // With the cache taken nothing is fetched; otherwise the fresh image is fetched once.
        QCOMPARE(m_server->requestCount("/slv/fw.ldr"), taken ? 0 : 1);
    }

    void solvarineFailures_data()
    {
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<Fault>("manifestFault");
        QTest::addColumn<Fault>("imageFault");
        QTest::addColumn<QByteArray>("image");
        // 'IMAGE' is replaced by the loader's URL on the test server.
        const QByteArray good = "{ 'version': '1.0', 'link': 'IMAGE' }";
        QTest::newRow("manifest 404") << good << Fault::NotFound << Fault::None << QByteArray("x");
        QTest::newRow("manifest stalled") << good << Fault::Stall << Fault::None << QByteArray("x");
        QTest::newRow("manifest not JSON") << QByteArray("{") << Fault::None << Fault::None << QByteArray("x");
        QTest::newRow("no version") << QByteArray("{ 'link': 'IMAGE' }") << Fault::None << Fault::None
                                    << QByteArray("x");
        QTest::newRow("no link") << QByteArray("{ 'version': '1.0' }") << Fault::None << Fault::None << QByteArray("x");
        QTest::newRow("image 500") << good << Fault::None << Fault::ServerError << QByteArray("x");
        QTest::newRow("image cut short") << good << Fault::None << Fault::Truncated << QByteArray(9000, 'x');
        QTest::newRow("image partial") << good << Fault::None << Fault::Partial << QByteArray(9000, 'x');
        QTest::newRow("image empty") << good << Fault::None << Fault::None << QByteArray();
        QTest::newRow("image without length") << good << Fault::None << Fault::Unannounced << QByteArray(9000, 'x');
        QTest::newRow("image cut without length")
            << good << Fault::None << Fault::CutUnannounced << QByteArray(9000, 'x');
        QTest::newRow("image compressed") << good << Fault::None << Fault::Compressed << QByteArray(9000, 'x');
        QTest::newRow("image of 1 GiB") << good << Fault::None << Fault::Oversized << QByteArray(9000, 'x');
    }
    void solvarineFailures()
    {
        QFETCH(QByteArray, manifest);
        QFETCH(Fault, manifestFault);
        QFETCH(Fault, imageFault);
        QFETCH(QByteArray, image);
        const QDir dir = CacheDir("solvarine");
        // A valid 0.9 cache; the manifest offers 1.0, so success would replace it.
        const QByteArray oldMarker = "0.9" + FileRecord("fw.ldr", "old image");
        WriteFile(dir.absoluteFilePath("fw_ver"), oldMarker);
        WriteFile(dir.absoluteFilePath("fw.ldr"), "old image");
        m_server->serve(c_solvarine, Json(manifest.replace("IMAGE", m_server->origin("/slv/fw.ldr").toUtf8())),
                        manifestFault);
        m_server->serve("/slv/fw.ldr", image, imageFault);
        // A stall in either the manifest or the image gets the short time-out.
        auto updater = makeUpdater(TimeoutFor(manifestFault == Fault::Stall ? manifestFault : imageFault));
        QSignalSpy spy(updater.get(), &NetworkUpdater::sigSolvarineFwStatusChanged);
        updater->checkForSolvarineFw();
        // The first signal is emitted inside the call, before any reply arrives.
        QCOMPARE(spy.count(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(spy.count() >= 2 && updater->findChildren<QNetworkReply*>().isEmpty(), WaitMs);
        // No update is reported even though a 0.9 cache is present: a cache of another version
        // does not count.
        QVERIFY(!updater->hasSolvarineFwUpdate());
        QCOMPARE(ReadFile(dir.absoluteFilePath("fw.ldr")), QByteArray("old image"));
        QCOMPARE(ReadFile(dir.absoluteFilePath("fw_ver")), oldMarker);
        // The old loader and marker are byte for byte as before, and no other file is left.
        QCOMPARE(Files("solvarine"), QStringList({"fw.ldr", "fw_ver"}));
    }

    // ---- Life time ----

    void destroyedWhileRequestsRun()
    {
        serveKestrinFw(DeviceType::kestrin, "2.0.0");
        // All four kinds of check are held at once, so the updater is destroyed with four requests
        // open.
        for (const QString& path : {c_app, c_feed, ManifestPath(DeviceType::kestrin), c_solvarine})
            m_server->serve(path, "{}", Fault::Held);
        auto updater = makeUpdater();
        int emitted = 0;
        connect(updater.get(), &NetworkUpdater::sigAppUpdateStatusChanged, this, [&] { ++emitted; });
        connect(updater.get(), &NetworkUpdater::sigNotificationsUpdated, this, [&] { ++emitted; });
        updater->checkForAppUpdate();
        updater->checkForNotifications();
        updater->checkForKestrinFw(DeviceType::kestrin);
        updater->checkForSolvarineFw();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 4, WaitMs);
        const int before = emitted;
        // Destroying the updater with requests open emits none of these signals.
        updater.reset();
        QCOMPARE(emitted, before);
        // Released after the updater is gone, so the answers find no client.
        m_server->release(); // answers to nobody
    }
};

// Runs the tests with a QCoreApplication and no GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestNetworkUpdater)
#include "tst_network_updater.moc"
