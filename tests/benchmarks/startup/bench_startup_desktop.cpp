// The desktop session that users start the application in, for the start-up benchmark: the
// desktop portal's settings on the session bus that DBUS_SESSION_BUS_ADDRESS names, answering
// the animation setting as a GNOME desktop does, each answer VELMOR_BENCH_PORTAL_DELAY_MS after
// the question (a portal that is still starting). Prints "ready" once it answers, and runs until
// it is ended. See scripts/bench-startup.py --desktop.

#include "FakeDesktopServices.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestSupport::FakeDesktopServices desktop(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                             TestSupport::FakeDesktopServices::Portal);
    if (!desktop.isReady()) {
        std::fprintf(stderr, "the desktop portal could not take its name on the session bus\n");
        return 1;
    }
    desktop.portal().setValue(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true,
                              true);
    desktop.portal().setAnswerDelay(qEnvironmentVariableIntValue("VELMOR_BENCH_PORTAL_DELAY_MS"));
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
