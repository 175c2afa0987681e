#include "app/MainWindowLoad.h"

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QUrl>

namespace {

// The QML module "Velmor" lies under this import path; its component "Main" is the window.
constexpr char QmlImportPath[] = ":/qml";
constexpr char MainComponentUrl[] = "qrc:/qml/Velmor/Main.qml";
// The window's title bar for this platform, as the window asks for it (Main.qml chooses the same).
#ifdef Q_OS_MACOS
constexpr char TitleBarComponentUrl[] = "qrc:/qml/Velmor/Widgets/WidgetTitleBarMacOS.qml";
#else
constexpr char TitleBarComponentUrl[] = "qrc:/qml/Velmor/Widgets/WidgetTitleBarWindows.qml";
#endif

} // namespace

void LoadMainWindow(QQmlApplicationEngine& engine)
{
    engine.addImportPath(QString::fromLatin1(QmlImportPath));
    const QUrl mainUrl(QString::fromLatin1(MainComponentUrl));
    // The window is compiled first; then, while this thread creates it, the engine's loader
    // thread compiles the title bar, which the window would otherwise ask for only once created.
    // The engine's own load and the window's request find these components ready or under way.
    const QQmlComponent window(&engine, mainUrl);
    const QQmlComponent titleBar(&engine, QUrl(QString::fromLatin1(TitleBarComponentUrl)), QQmlComponent::Asynchronous);
    engine.load(mainUrl);
}
