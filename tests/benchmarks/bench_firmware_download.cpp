// Downloads the four firmware images of one headset model from a local HTTPS server at loopback
// speed and reports the time it took and the peak memory of the downloading process (the server
// runs in a child process of its own, so its copies of the bodies are not counted).
//
//   bench_firmware_download [MiB per image, default 64] [runs, default 1] [most MB allowed]
//
// Measure on an optimised build without the sanitizers (see CMakeLists.txt). With a third
// argument it is also the test that the downloads never hold the images in memory: it fails when
// the peak passes that many MB (tests/platform runs it so, on the sanitizer build with ASan's
// quarantine off, which would otherwise keep every freed buffer).
#include "core/DeviceType.h"
#include "platform/NetworkUpdater.h"

#include "TestHttpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using Platform::NetworkUpdater;
using TestNet::TestHttpServer;

namespace {

const char* const HwNames[] = {"ps_headset", "ps_dongle", "xbox_headset", "xbox_dongle"};

// The resident set now, in KiB.
long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return 0;
}

[[noreturn]] void Serve(int argc, char** argv, int pipeOut, qint64 imageBytes)
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    QCoreApplication app(argc, argv);
    TestHttpServer server(true);
    if (!server.listen())
        std::_Exit(2);
    QJsonObject manifest{{"version", "9.9.9"}};
    for (const char* hw : HwNames) {
        const QString path = QStringLiteral("/img/%1.bin").arg(QLatin1String(hw));
        QByteArray body(imageBytes, '\0');
        body[1] = 'F';
        body[2] = hw[0];
        server.serve(path, body);
        manifest.insert(QLatin1String(hw), server.origin(path));
    }
    server.serve(QStringLiteral("/kes2/kestrin-2-fw.json"), QJsonDocument(manifest).toJson());
    const QByteArray origin = server.origin().toUtf8() + '\n';
    if (::write(pipeOut, origin.constData(), size_t(origin.size())) != origin.size())
        std::_Exit(2);
    ::close(pipeOut);
    std::_Exit(app.exec());
}

} // namespace

int main(int argc, char** argv)
{
    const qint64 mib = argc > 1 ? std::atoll(argv[1]) : 64;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 1;
    const double allowedMb = argc > 3 ? std::atof(argv[3]) : 0;
    int fds[2];
    if (::pipe(fds) != 0)
        return 2;
    const pid_t server = ::fork();
    if (server == 0) {
        ::close(fds[0]);
        Serve(argc, argv, fds[1], mib * 1024 * 1024);
    }
    ::close(fds[1]);
    char buffer[256] = {};
    qsizetype got = 0;
    while (got < qsizetype(sizeof buffer) - 1) {
        const ssize_t n = ::read(fds[0], buffer + got, 1);
        if (n <= 0 || buffer[got] == '\n')
            break;
        ++got;
    }
    const QString origin = QString::fromUtf8(buffer, got);
    if (origin.isEmpty()) {
        std::fprintf(stderr, "the server did not start\n");
        return 2;
    }

    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmor"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmor"));

    long peak = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&peak] { peak = qMax(peak, ResidentKiB()); });
    sampler.start(5);
    int failures = 0;
    for (int run = 1; run <= runs; ++run) {
        QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
        NetworkUpdater updater({origin + "/soft", origin + "/kes", origin + "/kes2", origin + "/slv"}, nullptr);
        updater.setSslConfiguration(TestHttpServer::clientSslConfiguration());
        QElapsedTimer clock;
        clock.start();
        updater.checkForKestrinFw(DeviceType::kestrin_2);
        while (updater.getKestrinFwStatus(DeviceType::kestrin_2) == NetworkUpdater::Status::InProgress)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        const bool ready = updater.getKestrinFwStatus(DeviceType::kestrin_2) == NetworkUpdater::Status::Ready;
        failures += ready ? 0 : 1;
        std::printf("run %d: 4 x %lld MiB %s in %.2f s; resident now %ld KiB\n", run, mib, ready ? "saved" : "FAILED",
                    double(clock.elapsed()) / 1000.0, ResidentKiB());
    }
    rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident: %.1f MB sampled every 5 ms, %.1f MB by the kernel (ru_maxrss)\n",
                double(peak) * 1024 / 1e6, double(usage.ru_maxrss) * 1024 / 1e6);
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    const double peakMb = double(qMax(peak, long(usage.ru_maxrss))) * 1024 / 1e6;
    if (allowedMb > 0 && peakMb > allowedMb) {
        std::printf("FAIL: the peak of %.1f MB passes the %.1f MB allowed\n", peakMb, allowedMb);
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
