#include "qml/IApp.h"

#include <QCoreApplication>
#include <QQmlEngine>

// The module's type registration (generated). The engine runs it when a file imports the
// module; the library has no plugin, so only a reference keeps it in the link.
void qml_register_types_Velmor();

namespace Qml {

namespace {

// The engine property that holds the object given with Provide().
constexpr char ProvidedAppProperty[] = "_velmor_app";

void (*volatile const ModuleRegistration)() = &qml_register_types_Velmor;

} // namespace

IApp::IApp(QObject* parent)
    : QObject(parent)
{
}

IApp::~IApp() = default;

IApp* IApp::create(QQmlEngine* engine, QJSEngine*)
{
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
    if (!ModuleRegistration)
        qWarning("The types of the QML module Velmor are not linked in");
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
