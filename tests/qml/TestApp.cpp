/*
 * Implements the QML singleton App for tests. Its setters emit their change signal only when the
 * value really changes. Its call log is fed both by App's own invokables and, through the static
 * Record(), by backend code that holds no pointer to the app. Its URL capture reroutes
 * QDesktopServices for a fixed list of schemes. The objects given to App are kept in QPointer
 * slots, so they read null once destroyed, and Replace() announces that moment with the matching
 * change signal.
 */
#include "TestApp.h"

#include "theme/DarkTheme.h"
#include "ui_mediators/UIAppMediator.h"
#include "ui_mediators/UINotificationsMediator.h"
#include "ui_models/IUIModel.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QQuickWindow>

namespace {

// The empty scheme is listed so that URLs without a scheme are captured as well; the destructor
// unsets exactly this list.
const char* const CapturedSchemes[] = {"", "http", "https", "mailto", "file", "qrc", "ftp"};

// Set by every constructor and cleared only by the destructor of that same object, so an older
// TestApp being destroyed never unhooks a newer one.
TestApp* CurrentApp = nullptr;

} // namespace

TestApp::TestApp(QObject* parent)
    : Qml::IApp(parent)
    , m_theme(new Theme::DarkTheme(this))
{
    CurrentApp = this;
}

TestApp::~TestApp()
{
    if (CurrentApp == this)
        CurrentApp = nullptr;
    // Handlers are unset only when captureOpenedUrls() installed them, so an instance that never
    // captured leaves any existing handlers in place.
    if (m_capturing) {
        for (const char* scheme : CapturedSchemes)
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
}

Theme::ITheme* TestApp::theme() const
{
    return m_theme;
}

void TestApp::setAnimationsEnabled(bool enabled)
{
    if (m_animationsEnabled == enabled)
        return;
    m_animationsEnabled = enabled;
    emit animationsEnabledChanged();
}

void TestApp::setDeviceSearchDone(bool done)
{
    if (m_deviceSearchDone == done)
        return;
    m_deviceSearchDone = done;
    emit deviceSearchDoneChanged();
}

QString TestApp::readTextFile(const QString& path) const
{
    QFile file(path);
    // A missing or unreadable file gives an empty string, which looks the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestApp::clearOpenedUrls()
{
    if (m_openedUrls.isEmpty())
        return;
    m_openedUrls.clear();
    emit openedUrlsChanged();
}

namespace {

// Stores `object` and announces it; announces again when the object goes away, as the pointer
// then reads null.
void Replace(QPointer<QObject>& slot, QObject* object, TestApp* app, void (Qml::IApp::*changed)())
{
    // Setting the same object again emits nothing.
    if (slot == object)
        return;
    // Cuts the old object's destroyed connection, so its later deletion does not announce a change
    // while a different object is current.
    if (slot)
        QObject::disconnect(slot, &QObject::destroyed, app, nullptr);
    slot = object;
    if (object)
        QObject::connect(object, &QObject::destroyed, app, changed);
    emit(app->*changed)();
}

} // namespace

UIModels::IUIModel* TestApp::uiModel() const
{
    // A static cast is enough because the setter stores only IUIModel pointers; a destroyed object
    // reads null.
    return static_cast<UIModels::IUIModel*>(m_uiModel.data());
}

void TestApp::setUiModel(UIModels::IUIModel* model)
{
    Replace(m_uiModel, model, this, &Qml::IApp::uiModelChanged);
}

UIMediators::UIAppMediator* TestApp::appMediator() const
{
    return static_cast<UIMediators::UIAppMediator*>(m_appMediator.data());
}

void TestApp::setAppMediator(UIMediators::UIAppMediator* mediator)
{
    Replace(m_appMediator, mediator, this, &Qml::IApp::appMediatorChanged);
}

UIMediators::UINotificationsMediator* TestApp::notificationsMediator() const
{
    return static_cast<UIMediators::UINotificationsMediator*>(m_notificationsMediator.data());
}

void TestApp::setNotificationsMediator(UIMediators::UINotificationsMediator* mediator)
{
    Replace(m_notificationsMediator, mediator, this, &Qml::IApp::notificationsMediatorChanged);
}

void TestApp::record(const QString& call)
{
    m_calls.append(call);
    emit callsChanged();
}

void TestApp::Record(const QString& call)
{
    if (CurrentApp)
        CurrentApp->record(call);
}

void TestApp::clearCalls()
{
    if (m_calls.isEmpty())
        return;
    m_calls.clear();
    emit callsChanged();
}

void TestApp::setSimulationAllowed(bool allowed)
{
    record(QStringLiteral("setSimulationAllowed(%1)").arg(allowed ? QStringLiteral("true") : QStringLiteral("false")));
}

void TestApp::selectDevice(int type)
{
    record(QStringLiteral("selectDevice(%1)").arg(type));
}

void TestApp::openPermissions()
{
    record(QStringLiteral("openPermissions()"));
}

void TestApp::watchFirstFrame(QObject* window)
{
    auto* quickWindow = qobject_cast<QQuickWindow*>(window);
    // Once a first frame has been seen, later windows are not watched at all.
    if (!quickWindow || m_firstFrameShown)
        return;
    // Queued, so the flag changes on this object's thread after the swap. The guard inside is
    // needed because frameSwapped fires on every frame.
    connect(
        quickWindow, &QQuickWindow::frameSwapped, this,
        [this] {
            if (m_firstFrameShown)
                return;
            m_firstFrameShown = true;
            emit firstFrameShownChanged();
        },
        Qt::QueuedConnection);
}

void TestApp::exit(int returnCode)
{
    // Only recorded; the test run keeps going.
    record(QStringLiteral("exit(%1)").arg(returnCode));
}

void TestApp::captureOpenedUrls()
{
    for (const char* scheme : CapturedSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "openUrl");
    m_capturing = true;
}

void TestApp::openUrl(const QUrl& url)
{
    m_openedUrls.append(url.toString());
    emit openedUrlsChanged();
}
