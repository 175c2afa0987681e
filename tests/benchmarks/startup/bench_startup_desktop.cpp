// The desktop session that users start the application in, for the start-up benchmark: a session
// bus of its own (nothing of the machine's is started on it) with the desktop portal's settings on
// it, answering the animation setting as a GNOME desktop does, each answer
// VELMOR_BENCH_PORTAL_DELAY_MS after the question (a portal that is still starting). Prints
// "ready" and the bus's address once the portal answers, and ends the bus with itself once its
// standard input closes. See scripts/bench-startup.py --desktop.

#include "FakeDesktopServices.h"
#include "PrivateBus.h"

#include <QCoreApplication>

#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const TestSupport::PrivateBus bus;
    if (bus.address().isEmpty()) {
        std::fprintf(stderr, "no session bus: %s\n", qPrintable(bus.errorString()));
        return 1;
    }
    TestSupport::FakeDesktopServices desktop(bus.address(), TestSupport::FakeDesktopServices::Portal);
    if (!desktop.isReady()) {
        std::fprintf(stderr, "the desktop portal could not take its name on the session bus\n");
        return 1;
    }
    desktop.portal().setValue(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true,
                              true);
    desktop.portal().setAnswerDelay(qEnvironmentVariableIntValue("VELMOR_BENCH_PORTAL_DELAY_MS"));
    std::printf("ready %s\n", qPrintable(bus.address()));
    std::fflush(stdout);
    // Ended by its driver closing the pipe, so that the bus ends with it however the driver ends.
    std::thread stdinClosed([&app] {
        while (std::getchar() != EOF) { }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int code = app.exec();
    stdinClosed.join();
    return code;
}
