// The reference for the start-up benchmark: a bare Qt Quick window of the application's default
// size with one rectangle, started the way the application starts its own (a QApplication and a
// QQmlApplicationEngine). With VELMOR_BENCH_BARE_TEXT=1 it also draws one line of text in the
// default font: the first text of a process pays for the font set-up, which every window with
// text pays. It exits after its first frame, once the driver's hold time is over.
// See scripts/bench-startup.py.

#include "StartupProbe.h"

#include <QApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    StartupProbe::FirstFrameWatch watch([] { StartupProbe::HoldThenExit(0); });
    QQmlApplicationEngine engine;
    const bool text = qEnvironmentVariableIntValue("VELMOR_BENCH_BARE_TEXT") == 1;
    engine.loadData(
        QByteArray(R"(
import QtQuick
import QtQuick.Window
Window {
    width: 1200
    height: 688
    visible: true
    Rectangle { anchors.fill: parent; color: "#1d1d1f" }
)") +
        (text ? R"(    Text { anchors.centerIn: parent; color: "white"; text: "Connect your headset to get started" }
)"
              : "") +
        "}\n");
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
