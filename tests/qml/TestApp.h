#pragma once

#include "qml/IApp.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

namespace Theme {
class ITheme;
}

// Stands in for the application object as the QML singleton "App" in the QML tests and the
// gallery: the real dark theme, an animation switch that tests may flip, and a record of
// every URL that QML asked the desktop to open (nothing is really opened).
//
// Screens and dialogs reach the native side through App.uiModel, App.appMediator and
// App.notificationsMediator, which are null until a test gives them the real objects of its
// TestBackend. App's own invokables (setSimulationAllowed, selectDevice, openPermissions, exit)
// do nothing but append a line to App.calls, as "setSimulationAllowed(true)" or "exit(0)"; what
// the backend records goes to the same list (Record()), so a test sees every call in its order.
// What App shows is set with the invokable setters below, never by writing App's properties.
class TestApp : public Qml::IApp {
    Q_OBJECT
    Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY openedUrlsChanged)
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

public:
    explicit TestApp(QObject* parent = nullptr);
    ~TestApp() override;

    Theme::ITheme* theme() const override;

    bool animationsEnabled() const override { return m_animationsEnabled; }
    Q_INVOKABLE void setAnimationsEnabled(bool enabled);
    bool deviceSearchDone() const override { return m_deviceSearchDone; }
    Q_INVOKABLE void setDeviceSearchDone(bool done);
    bool firstFrameShown() const override { return m_firstFrameShown; }
    bool windowCompositing() const override { return m_windowCompositing; }

    QStringList openedUrls() const { return m_openedUrls; }
    Q_INVOKABLE void clearOpenedUrls();

    // The objects a test gives App; each reads null again once its object is destroyed.
    UIModels::IUIModel* uiModel() const override;
    Q_INVOKABLE void setUiModel(UIModels::IUIModel* model);
    UIMediators::UIAppMediator* appMediator() const override;
    Q_INVOKABLE void setAppMediator(UIMediators::UIAppMediator* mediator);
    UIMediators::UINotificationsMediator* notificationsMediator() const override;
    Q_INVOKABLE void setNotificationsMediator(UIMediators::UINotificationsMediator* mediator);

    QStringList calls() const { return m_calls; }
    Q_INVOKABLE void record(const QString& call);
    // Records `call` with the TestApp that exists, if any (there is one per engine, and one
    // engine per test run).
    static void Record(const QString& call);
    Q_INVOKABLE void clearCalls();

    // App's invokables: recorded, nothing else.
    void setSimulationAllowed(bool allowed) override;
    void selectDevice(int type) override;
    void openPermissions() override;
    void exit(int returnCode) override;
    // The cursor is left alone (not recorded).
    void setCursor(int) override { }
    void restoreCursor() override { }
    // As App's.
    QString readTextFile(const QString& path) const override;
    // As App's: firstFrameShown turns true once `window` has swapped a frame; never reset, so a
    // later window of the same test finds it true at once.
    void watchFirstFrame(QObject* window) override;
    // App's tells its building pace; here nothing is paced, so it does nothing (and is not
    // recorded: the window calls it on its own, not on a user's action).
    void windowContentShown() override { }

    // Routes QDesktopServices::openUrl (and so Qt.openUrlExternally) to this object for the
    // usual schemes, the empty one included, until the object is destroyed.
    void captureOpenedUrls();

public slots:
    // Receiver of QDesktopServices' URL handler.
    void openUrl(const QUrl& url);

signals:
    // App's window requests (showAppWindow, quitApp, requestInputMonitoring) are the base's; a
    // test emits them.
    void openedUrlsChanged();
    void callsChanged();

private:
    Theme::ITheme* m_theme = nullptr;
    bool m_animationsEnabled = true;
    bool m_capturing = false;
    QStringList m_openedUrls;
    QPointer<QObject> m_uiModel;
    bool m_deviceSearchDone = true;
    QPointer<QObject> m_appMediator;
    QPointer<QObject> m_notificationsMediator;
    QStringList m_calls;
    bool m_firstFrameShown = false;
    bool m_windowCompositing = true;
};
