// The start-up variants bring a window of their own in place of the QML module's, which they do
// not link; this gives their window the singleton App all the same, as the module declares it.

#include "qml/IApp.h"

#include <QtQml/qqml.h>

namespace {

void RegisterApp()
{
    qmlRegisterSingletonType<Qml::IApp>("Velmor", 1, 0, "App", &Qml::IApp::create);
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(RegisterApp)
