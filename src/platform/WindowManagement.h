#pragma once

#include <QObject>

#include <memory>

namespace Platform {

// Whether a window manager manages the application's window: it moves, resizes and maximizes the
// window when asked, and keeps a maximized window off the room that panels reserve. Without one
// (an X server with no window manager) nothing answers a request to maximize, so the window
// fills the screen by itself.
//
// This base is the answer of a platform whose windows are always managed (Windows, macOS,
// Wayland, the off-screen platform): managed, for good. A platform that can run without a window
// manager derives from it and reports each change.
class WindowManagement : public QObject {
    Q_OBJECT

public:
    explicit WindowManagement(QObject* parent = nullptr);
    ~WindowManagement() override;

    bool isManaged() const { return m_managed; }

signals:
    void managedChanged(bool managed);

protected:
    // Emits managedChanged() when the value changes.
    void setManaged(bool managed);

private:
    bool m_managed = true;
};

// The check of the platform the application runs on (Qt's platform plugin); needs the
// QGuiApplication.
std::unique_ptr<WindowManagement> CreateWindowManagement();

} // namespace Platform
