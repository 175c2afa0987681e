// The floor of the start-up benchmark: the least a window can be that has what the application's
// first screen must have, started the way the application starts. Beside the bare window it shows
// the cost of those parts alone, apart from the application's own: controls on Qt Quick Templates
// in Quick Layouts, texts in the application fonts (registered from their embedded bytes on a
// thread of their own, as the application does), SVG icons, the no-device picture, and after the
// first frame an HTTPS request (the start-up checks load the TLS library). It exits after its first
// frame, once the driver's hold time is over. See scripts/bench-startup.py.

#include "StartupProbe.h"

#include "theme/ApplicationFonts.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>

#include <future>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    auto fonts = std::async(std::launch::async, [] { return Theme::RegisterApplicationFonts(); });
    QNetworkAccessManager network;
    StartupProbe::FirstFrameWatch watch([&network] {
        // A port where nothing listens: the request fails at once, once TLS is loaded.
        network.get(QNetworkRequest(QUrl(QStringLiteral("https://127.0.0.1:9/manifest.json"))));
        StartupProbe::HoldThenExit(0);
    });
    QQmlApplicationEngine engine;
    // Its texts are drawn in the application fonts from the first frame on, as the application's.
    fonts.wait();
    engine.loadData(R"(
import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import QtQuick.Templates as T
Window {
    width: 1200
    height: 688
    visible: true
    color: "#000000"
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.preferredHeight: 32
            Layout.alignment: Qt.AlignRight
            Repeater {
                model: ["settings", "bell", "minimize", "zoom", "close"]
                T.Button {
                    implicitWidth: 48
                    implicitHeight: 32
                    contentItem: Image {
                        source: "qrc:/dark/images/titlebar/regular/" + modelData + ".svg"
                        sourceSize: Qt.size(16, 16)
                        fillMode: Image.Pad
                    }
                }
            }
        }
        RowLayout {
            spacing: 0
            ColumnLayout {
                Layout.preferredWidth: 280
                Layout.fillHeight: true
                Image { source: "qrc:/dark/images/menu/logo-wide.svg"; sourceSize: Qt.size(150, 24) }
                Item { Layout.fillHeight: true }
                T.Button {
                    contentItem: Text { text: "Support"; font.family: "Inter"; color: "white" }
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Image {
                    x: 110
                    source: "qrc:/dark/images/devices/920x656/no_device.png"
                }
                Column {
                    anchors.centerIn: parent
                    Text { text: "Sound that moves with you."; font.family: "Roadgeek 2014 Series F"; font.pixelSize: 18; color: "white" }
                    Text { text: "Please connect your device to begin."; font.family: "Inter"; font.pixelSize: 18; color: "white" }
                }
            }
        }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
