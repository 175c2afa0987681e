// The floor of the start-up benchmark: the least a window can be that has what the application's
// first screen must have, started the way the application starts. Beside the bare window it shows
// the cost of those parts alone, apart from the application's own: controls on Qt Quick Templates
// in Quick Layouts, texts in the application fonts (registered from their embedded bytes on a
// thread of their own, as the application does), SVG icons, the no-device picture, and after the
// first frame an HTTPS request (the start-up checks load the TLS library). It exits after its first
// frame, once the driver's hold time is over. See scripts/bench-startup.py.
//
// VELMOR_BENCH_FLOOR_WITHOUT, a comma-separated list, leaves groups of those parts out, so that
// the driver can tell what each costs: "controls" (plain items and positioners instead of the
// Templates buttons and Quick Layouts, neither module imported), "pictures" (no SVG or PNG),
// "texts" (no text, no application fonts) and "request" (no HTTPS request).

#include "StartupProbe.h"

#include "theme/ApplicationFonts.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlApplicationEngine>

#include <future>

namespace {

struct Parts {
    bool controls = true;
    bool pictures = true;
    bool texts = true;
    bool request = true;
};

Parts PartsWanted()
{
    const QStringList without = qEnvironmentVariable("VELMOR_BENCH_FLOOR_WITHOUT").split(QLatin1Char(','));
    Parts parts;
    parts.controls = !without.contains(QLatin1String("controls"));
    parts.pictures = !without.contains(QLatin1String("pictures"));
    parts.texts = !without.contains(QLatin1String("texts"));
    parts.request = !without.contains(QLatin1String("request"));
    return parts;
}

QByteArray WindowQml(const Parts& parts)
{
    const QString button = parts.controls ? QStringLiteral("T.Button") : QStringLiteral("Item");
    // A control's face: its contentItem, or a plain child where no control holds it.
    const QString face = parts.controls ? QStringLiteral("contentItem: ") : QString();
    const QString column = parts.controls ? QStringLiteral("ColumnLayout") : QStringLiteral("Column");
    const QString row = parts.controls ? QStringLiteral("RowLayout") : QStringLiteral("Row");
    const auto layout = [&](const QString& property, const QString& value) {
        return parts.controls ? QStringLiteral("Layout.%1: %2").arg(property, value) : QString();
    };
    const auto picture = [&](const QString& source, const QString& rest) {
        return parts.pictures ? QStringLiteral("Image { source: \"%1\"; %2 }").arg(source, rest)
                              : QStringLiteral("Item {}");
    };
    const auto text = [&](const QString& words, const QString& family, int size) {
        return parts.texts ? QStringLiteral("Text { text: \"%1\"; font.family: \"%2\"; font.pixelSize: %3; "
                                            "color: \"white\" }")
                                 .arg(words, family)
                                 .arg(size)
                           : QStringLiteral("Item {}");
    };
    QString qml = QStringLiteral("import QtQuick\nimport QtQuick.Window\n");
    if (parts.controls)
        qml += QStringLiteral("import QtQuick.Layouts\nimport QtQuick.Templates as T\n");
    qml += QStringLiteral(R"(
Window {
    width: 1200
    height: 688
    visible: true
    color: "#000000"
    %COLUMN% {
        anchors.fill: parent
        spacing: 0
        %ROW% {
            %TITLEHEIGHT%
            %TITLEALIGN%
            Repeater {
                model: ["settings", "bell", "minimize", "zoom", "close"]
                %BUTTON% {
                    implicitWidth: 48
                    implicitHeight: 32
                    %FACE%%ICON%
                }
            }
        }
        %ROW% {
            spacing: 0
            %COLUMN% {
                %MENUWIDTH%
                %FILLHEIGHT%
                %LOGO%
                Item { %FILLHEIGHT% }
                %BUTTON% {
                    %FACE%%SUPPORT%
                }
            }
            Item {
                %FILLWIDTH%
                %FILLHEIGHT%
                %PICTURE%
                Column {
                    anchors.centerIn: parent
                    %TAGLINE%
                    %PROMPT%
                }
            }
        }
    }
}
)");
    qml.replace(QLatin1String("%COLUMN%"), column)
        .replace(QLatin1String("%ROW%"), row)
        .replace(QLatin1String("%BUTTON%"), button)
        .replace(QLatin1String("%FACE%"), face)
        .replace(QLatin1String("%TITLEHEIGHT%"), layout(QStringLiteral("preferredHeight"), QStringLiteral("32")))
        .replace(QLatin1String("%TITLEALIGN%"), layout(QStringLiteral("alignment"), QStringLiteral("Qt.AlignRight")))
        .replace(QLatin1String("%MENUWIDTH%"), layout(QStringLiteral("preferredWidth"), QStringLiteral("280")))
        .replace(QLatin1String("%FILLHEIGHT%"), layout(QStringLiteral("fillHeight"), QStringLiteral("true")))
        .replace(QLatin1String("%FILLWIDTH%"), layout(QStringLiteral("fillWidth"), QStringLiteral("true")))
        .replace(QLatin1String("%ICON%"),
                 picture(QStringLiteral("qrc:/dark/images/titlebar/regular/\" + modelData + \".svg"),
                         QStringLiteral("sourceSize: Qt.size(16, 16); fillMode: Image.Pad")))
        .replace(QLatin1String("%LOGO%"), picture(QStringLiteral("qrc:/dark/images/menu/logo-wide.svg"),
                                                  QStringLiteral("sourceSize: Qt.size(150, 24)")))
        .replace(QLatin1String("%PICTURE%"),
                 picture(QStringLiteral("qrc:/dark/images/devices/920x656/no_device.png"), QStringLiteral("x: 110")))
        .replace(QLatin1String("%SUPPORT%"), text(QStringLiteral("Support"), QStringLiteral("Inter"), 12))
        .replace(QLatin1String("%TAGLINE%"),
                 text(QStringLiteral("Sound that moves with you."), QStringLiteral("Roadgeek 2014 Series F"), 18))
        .replace(QLatin1String("%PROMPT%"),
                 text(QStringLiteral("Please connect your device to begin."), QStringLiteral("Inter"), 18));
    return qml.toUtf8();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const Parts parts = PartsWanted();
    auto fonts =
        std::async(std::launch::async, [texts = parts.texts] { return texts ? Theme::RegisterApplicationFonts() : 0; });
    QNetworkAccessManager network;
    StartupProbe::FirstFrameWatch watch([&network, request = parts.request] {
        // A port where nothing listens: the request fails at once, once TLS is loaded.
        if (request)
            network.get(QNetworkRequest(QUrl(QStringLiteral("https://127.0.0.1:9/manifest.json"))));
        StartupProbe::HoldThenExit(0);
    });
    QQmlApplicationEngine engine;
    // Its texts are drawn in the application fonts from the first frame on, as the application's.
    fonts.wait();
    engine.loadData(WindowQml(parts));
    if (engine.rootObjects().isEmpty())
        return -1;
    return app.exec();
}
