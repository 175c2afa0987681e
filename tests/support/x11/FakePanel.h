#pragma once

// Drives the stand-in desktop panel (FakePanel.cpp) from a test running on a virtual X server
// with a window manager. Header-only; the test defines VELMOR_FAKE_PANEL as the helper's path.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace TestSupport {

class FakePanel {
public:
    FakePanel() = default;
    FakePanel(const FakePanel&) = delete;
    FakePanel& operator=(const FakePanel&) = delete;
    ~FakePanel()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.write("quit\n");
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }

    // Maps a panel `height` pixels high along the screen's bottom edge; true once the window
    // manager has left its room out of the work area.
    bool start(const QString& program, int height)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, {QString::number(height)});
        if (!m_process.waitForStarted(10000))
            return false;
        // The helper gives up by itself after 20 seconds.
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(30000))
                return false;
        }
        return m_process.readLine().trimmed() == "reserved";
    }

private:
    QProcess m_process;
};

} // namespace TestSupport
