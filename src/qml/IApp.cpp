/*
 * Hands each QML engine its App singleton: Provide() stores the object as an engine property
 * holding a QObject pointer, and create(), which QML calls as the singleton's factory, reads it
 * back.
 */
#include "qml/IApp.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace Qml {

namespace {

// The engine property that holds the object given with Provide().
constexpr char ProvidedAppProperty[] = "_velmor_app";

} // namespace

IApp::IApp(QObject* parent)
    : QObject(parent)
{
}

IApp::~IApp() = default;

IApp* IApp::create(QQmlEngine* engine, QJSEngine*)
{
    // A null engine, a property never set, or an object that is no IApp all give null, and QML
    // then gets no singleton.
    auto* app = engine ? qobject_cast<IApp*>(engine->property(ProvidedAppProperty).value<QObject*>()) : nullptr;
    if (!app) {
        qWarning("The QML singleton App was asked for before an application object was provided");
        return nullptr;
    }
    // The engine only borrows it.
    QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
    return app;
}

void IApp::Provide(QQmlEngine& engine, IApp& app)
{
    engine.setProperty(ProvidedAppProperty, QVariant::fromValue<QObject*>(&app));
}

QString IApp::applicationName() const
{
    return QCoreApplication::applicationName();
}

QString IApp::applicationVersion() const
{
    return QCoreApplication::applicationVersion();
}

} // namespace Qml
