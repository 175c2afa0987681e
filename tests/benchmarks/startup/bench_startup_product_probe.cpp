// The start-up benchmark's probe inside the product binary itself (scripts/bench-startup.py loads
// it with LD_PRELOAD into `velmor` of the same build): the first frame, the first complete frame
// (the title bar with all its buttons and a whole screen, judged as for the benchmark's own
// executable) and the peak memory over the driver's hold time. It installs itself before main()
// runs and needs nothing of the program. With no device only: the product talks to real hidapi.

#include "StartupProbe.h"
#include "support/FrameJudge.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <atomic>
#include <mutex>

namespace {

int ExpectedButtons()
{
    // Settings and Notifications come with the accepted legal terms.
    const QObject* mediator = qApp->property("appMediator").value<QObject*>();
    return mediator && mediator->property("eulaAccepted").toBool() ? 5 : 3;
}

// Judges each frame after its layout pass and times the first complete one at its swap.
class CompleteFrameWatch final : public QObject {
public:
    CompleteFrameWatch()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = qobject_cast<QQuickWindow*>(watched);
        if (window && !m_window) {
            m_window = window;
            connect(
                window, &QQuickWindow::afterAnimating, this,
                [this] {
                    const bool complete = FrameJudge::Judge(m_window, ExpectedButtons(), QString()).complete;
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_judgedComplete = complete;
                },
                Qt::DirectConnection);
            // Direct: the threaded render loop swaps on its render thread.
            connect(
                window, &QQuickWindow::frameSwapped, this,
                [this] {
                    const long long now = StartupProbe::MonotonicNs();
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_judgedComplete && m_completeNs == 0) {
                        m_completeNs = now;
                        QMetaObject::invokeMethod(this, &CompleteFrameWatch::reportComplete, Qt::QueuedConnection);
                    }
                },
                Qt::DirectConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void reportComplete()
    {
        qApp->removeEventFilter(this);
        StartupProbe::Report("first_complete_clock_ns", double(m_completeNs));
        StartupProbe::HoldThenExit(0);
    }

    QQuickWindow* m_window = nullptr;
    std::mutex m_mutex;
    bool m_judgedComplete = false;
    long long m_completeNs = 0;
};

void InstallProbe()
{
    new CompleteFrameWatch;
    new StartupProbe::FirstFrameWatch([] {});
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
