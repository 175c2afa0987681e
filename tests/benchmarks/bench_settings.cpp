// GUI-thread time of the settings file, for settings files of several sizes in a data folder of
// its own: opening the settings (the start), one change written (QSettings writes on the GUI
// thread, from its deferred update), and the end of the settings object (the quit). A file larger
// than the settings ever are is refused and kept in memory, so its write costs nothing.
//
//   bench_settings [rounds (default 5)]
//
// Prints the slowest round of each step in milliseconds; run it on an optimised build without the
// sanitizers.

#include "core/AppDataFolder.h"
#include "core/Preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

bool WriteSettings(const QString& path, qint64 size)
{
    QByteArray bytes("[General]\nlicense_accepted=true\nminimize_to_tray=false\n\n[kestrin]\n"
                     "ps\\eq_names=Rock, Jazz, Voice, Night\n");
    if (size > bytes.size() + 16)
        bytes += "padding=" + QByteArray(size - bytes.size() - 9, 'x') + "\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

double Ms(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("VelmorBench"));
    QCoreApplication::setApplicationName(QStringLiteral("VelmorBench"));
    QStandardPaths::setTestModeEnabled(true);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString path = AppDataFilePath(QStringLiteral("settings.ini"));

    std::printf("%12s %10s %10s %10s\n", "file bytes", "open ms", "write ms", "end ms");
    for (const qint64 size : {qint64(200), qint64(4) << 10, qint64(64) << 10, qint64(255) << 10, qint64(10) << 20}) {
        double open = 0;
        double write = 0;
        double end = 0;
        for (int round = 0; round < rounds; ++round) {
            if (!WriteSettings(path, size))
                return 1;
            QElapsedTimer timer;
            timer.start();
            auto preferences = std::make_unique<Preferences>();
            open = std::max(open, Ms(timer));

            preferences->setBool(Preferences::BoolProperty::minimize_to_tray, round % 2 == 0);
            timer.restart();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            write = std::max(write, Ms(timer));

            preferences->setKestrinEqNames(DeviceType::kestrin, KestrinHwType::ps_headset, {"Late"});
            timer.restart();
            preferences.reset();
            end = std::max(end, Ms(timer));
        }
        std::printf("%12lld %10.2f %10.2f %10.2f\n", static_cast<long long>(size), open, write, end);
    }
    QDir(AppDataFolder()).removeRecursively();
    return 0;
}
