// The start-up benchmark's measuring run inside the application's process (HeadsetRun.h).

#include "HeadsetRun.h"

#include "StartupProbe.h"
#include "support/FrameJudge.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using FrameJudge::FrameState;
using FrameJudge::Judge;
using HeadsetRun::DeviceProductId;

std::thread::id g_guiThread;
std::atomic<long long> g_guiHidNs{0};
std::atomic<long long> g_guiHidLongestNs{0};
std::atomic<int> g_guiHidCalls{0};
// Device I/O calls on every thread: shows that the application's calls pass through the timing.
std::atomic<int> g_hidCalls{0};

void ResetGuiHid()
{
    g_guiHidNs = 0;
    g_guiHidLongestNs = 0;
    g_guiHidCalls = 0;
    g_hidCalls = 0;
}

void ReportGuiHid(const char* phase)
{
    const std::string prefix(phase);
    StartupProbe::Report((prefix + "_io_calls").c_str(), g_hidCalls.load());
    StartupProbe::Report((prefix + "_gui_io_calls").c_str(), g_guiHidCalls.load());
    StartupProbe::Report((prefix + "_gui_io_ms").c_str(), double(g_guiHidNs.load()) / 1e6);
    StartupProbe::Report((prefix + "_gui_io_longest_ms").c_str(), double(g_guiHidLongestNs.load()) / 1e6);
}

// With VELMOR_BENCH_TRACE set, a time line on standard error: milliseconds since the launch,
// then what happened (frames, the UI-model switch, GUI-thread stalls), to find where the time
// between two measured moments goes.
bool Tracing()
{
    static const bool on = qEnvironmentVariableIsSet("VELMOR_BENCH_TRACE");
    return on;
}

void Trace(const char* format, double a = 0, double b = 0)
{
    if (!Tracing())
        return;
    static const long long launch = std::getenv("VELMOR_BENCH_LAUNCH_NS")
                                        ? std::atoll(std::getenv("VELMOR_BENCH_LAUNCH_NS"))
                                        : StartupProbe::MonotonicNs();
    // One write per line: the device's threads trace too.
    char text[256];
    const int head =
        std::snprintf(text, sizeof text, "trace %8.2f ", double(StartupProbe::MonotonicNs() - launch) / 1e6);
    std::snprintf(text + head, sizeof text - size_t(head), format, a, b);
    std::fprintf(stderr, "%s\n", text);
}

// With VELMOR_BENCH_TRACE: every event that the GUI thread delivers passes here first. When the
// GUI thread used more than 15 ms of CPU time between two events, the time line names the
// earlier one (its receiver's class and the event's type), which took that time: for a
// queued call the class that receives it, for a timer the object that runs it.
class EventCost final : public QObject {
public:
    EventCost()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (QThread::currentThread() != thread())
            return false;
        const long long cpu = StartupProbe::ThreadCpuNs();
        if (m_lastCpuNs != 0 && cpu - m_lastCpuNs > 15000000) {
            char text[200];
            std::snprintf(text, sizeof text, "GUI thread: %.1f ms CPU after an event %d to a %s",
                          double(cpu - m_lastCpuNs) / 1e6, m_lastType, m_lastClass.constData());
            // Class names hold no %.
            Trace(text);
        }
        m_lastCpuNs = cpu;
        m_lastType = int(event->type());
        m_lastClass = watched->metaObject()->className();
        if (!watched->objectName().isEmpty())
            m_lastClass += " " + watched->objectName().toLatin1();
        return false;
    }

private:
    long long m_lastCpuNs = 0;
    int m_lastType = 0;
    QByteArray m_lastClass;
};

// The emulated headset's battery level, as the status bar shows it.
const QString HeadsetBattery = QStringLiteral("80%");

constexpr int ScreenTimeoutMs = 15000;
constexpr int SettleMs = 500;

using FrameJudge::QmlApp;

// The application's current UI model's type (App.uiModel.type), -1 without one. Read through the
// meta-object: the probe inside the product binary sees none of its classes.
int ModelType()
{
    const QObject* app = QmlApp();
    const QObject* model = app ? app->property("uiModel").value<QObject*>() : nullptr;
    return model ? model->property("type").toInt() : -1;
}

constexpr int KestrinModelType = 1; // UIModels::IUIModel::Kestrin

bool ShowsHeadset()
{
    return ModelType() == KestrinModelType;
}

bool ShowsNoHeadset()
{
    const int type = ModelType();
    return type != -1 && type != KestrinModelType;
}

// Whether the headset screen on view shows its microphone mute indicator.
bool MuteShown(QQuickWindow* window)
{
    QQuickItem* screen = FrameJudge::LoadedItem(window, "mainLoader");
    auto* mute = screen ? screen->findChild<QQuickItem*>(QStringLiteral("muteStatus")) : nullptr;
    return mute && FrameJudge::OnView(mute);
}

// Judges each frame of the window and times it at its swap.
class FrameLog final : public QObject {
public:
    FrameLog()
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
                    const FrameState state = Judge(m_window, ExpectedButtons(), HeadsetBattery);
                    // The mute indicator follows the battery level by one exchange with the headset.
                    const bool mute = state.headsetValues && MuteShown(m_window);
                    Trace(state.headsetValues ? "frame laid out: headset values"
                          : state.complete    ? "frame laid out: complete"
                          : state.titleBar    ? "frame laid out: title bar"
                                              : "frame laid out");
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_judged = state;
                    m_judgedMute = mute;
                    m_hasJudged = true;
                    m_lastMissing = state.missing;
                    if (state.partial && qEnvironmentVariableIsSet("VELMOR_BENCH_LOG_PARTIAL")) {
                        if (QQuickItem* screen = FrameJudge::LoadedItem(m_window, "mainLoader"))
                            m_partialDetail = FrameJudge::StillLoading(screen).join(QLatin1String("; "));
                    }
                },
                Qt::DirectConnection);
            // Direct: the threaded render loop swaps on its render thread.
            connect(
                window, &QQuickWindow::frameSwapped, this,
                [this] {
                    const long long now = StartupProbe::MonotonicNs();
                    Trace("frame swapped");
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // The latest judgement: a turn of the render loop may judge and then draw
                    // nothing, so judgements and swaps do not pair off one to one.
                    if (!m_hasJudged)
                        return;
                    const FrameState state = m_judged;
                    const bool mute = m_judgedMute;
                    m_hasJudged = false;
                    ++m_frames;
                    if (state.partial) {
                        ++m_partialFrames;
                        // What was not whole, to find the cause of a partial frame.
                        if (qEnvironmentVariableIsSet("VELMOR_BENCH_LOG_PARTIAL"))
                            std::fprintf(stderr, "partial frame %d at clock %.1f ms: %s %s\n", m_frames,
                                         double(now) / 1e6, state.missing, qPrintable(m_partialDetail));
                    }
                    if (state.complete && m_firstCompleteNs == 0)
                        m_firstCompleteNs = now;
                    if (state.titleBar && m_titleBarNs == 0)
                        m_titleBarNs = now;
                    if (state.headsetValues && m_valuesNs == 0)
                        m_valuesNs = now;
                    if (mute && m_muteNs == 0)
                        m_muteNs = now;
                },
                Qt::DirectConnection);
        }
        return QObject::eventFilter(watched, event);
    }

    long long firstCompleteNs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_firstCompleteNs;
    }
    long long titleBarNs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_titleBarNs;
    }
    long long valuesNs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_valuesNs;
    }
    // The first frame with the headset's values and its mute indicator too.
    long long muteNs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_muteNs;
    }
    // Looks for the next frame with the headset's values from now on.
    void resetValues()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_valuesNs = 0;
        m_muteNs = 0;
    }
    int partialFrames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_partialFrames;
    }
    int frames() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_frames;
    }
    const char* lastMissing() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lastMissing;
    }

private:
    static int ExpectedButtons()
    {
        // Settings and Notifications come with the accepted legal terms.
        const QObject* app = QmlApp();
        QObject* mediator = app ? app->property("appMediator").value<QObject*>() : nullptr;
        return mediator && mediator->property("eulaAccepted").toBool() ? 5 : 3;
    }

    QQuickWindow* m_window = nullptr;
    mutable std::mutex m_mutex;
    FrameState m_judged;
    bool m_hasJudged = false;
    long long m_firstCompleteNs = 0;
    long long m_titleBarNs = 0;
    long long m_valuesNs = 0;
    long long m_muteNs = 0;
    bool m_judgedMute = false;
    int m_partialFrames = 0;
    int m_frames = 0;
    const char* m_lastMissing = "";
    QString m_partialDetail;
};

FrameLog* g_frames = nullptr;

// The time the calling thread has waited on a run queue for a core (the second figure of its
// schedstat), in ns; 0 where the kernel does not say.
class RunQueueWait {
public:
    RunQueueWait()
        : m_fd(::open(QByteArray("/proc/self/task/" + QByteArray::number(int(::gettid())) + "/schedstat").constData(),
                      O_RDONLY | O_CLOEXEC))
    {
    }
    ~RunQueueWait()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RunQueueWait(const RunQueueWait&) = delete;
    RunQueueWait& operator=(const RunQueueWait&) = delete;

    long long ns() const
    {
        char text[96] = {};
        if (m_fd < 0 || ::pread(m_fd, text, sizeof text - 1, 0) <= 0)
            return 0;
        unsigned long long run = 0;
        unsigned long long waited = 0;
        return std::sscanf(text, "%llu %llu", &run, &waited) == 2 ? (long long)waited : 0;
    }

private:
    const int m_fd;
};

// The longest gap between two ticks of a 1 ms GUI-thread timer since the last reset, and what
// the GUI thread did in it: its own CPU work, waiting on a run queue for a core (the machine's
// other work), and the rest, blocked (waiting for a lock, for I/O, or the timer's own sleep).
class Heartbeat final : public QObject {
public:
    Heartbeat()
        : QObject(qApp)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const long long now = StartupProbe::MonotonicNs();
            const long long cpu = StartupProbe::ThreadCpuNs();
            const long long queue = m_queue.ns();
            const long long gap = now - m_lastNs;
            const long long blocked = std::max(0LL, gap - (cpu - m_lastCpuNs) - (queue - m_lastQueueNs));
            if (gap > 8000000)
                Trace("GUI-thread stall of %.1f ms ends (%.1f ms CPU)", double(gap) / 1e6,
                      double(cpu - m_lastCpuNs) / 1e6);
            if (gap > m_longestNs) {
                m_longestNs = gap;
                m_longestCpuInNs = cpu - m_lastCpuNs;
                m_longestQueueInNs = queue - m_lastQueueNs;
                m_longestBlockedInNs = blocked;
            }
            m_longestCpuNs = std::max(m_longestCpuNs, cpu - m_lastCpuNs);
            m_longestBlockedNs = std::max(m_longestBlockedNs, blocked);
            m_lastNs = now;
            m_lastCpuNs = cpu;
            m_lastQueueNs = queue;
        });
        reset();
        m_timer.start();
    }
    void reset()
    {
        m_lastNs = StartupProbe::MonotonicNs();
        m_lastCpuNs = StartupProbe::ThreadCpuNs();
        m_lastQueueNs = m_queue.ns();
        m_longestNs = 0;
        m_longestCpuNs = 0;
        m_longestCpuInNs = 0;
        m_longestQueueInNs = 0;
        m_longestBlockedInNs = 0;
        m_longestBlockedNs = 0;
    }
    double longestMs() const { return double(m_longestNs) / 1e6; }
    // The most CPU time the GUI thread spent between two ticks: the work of its longest stall,
    // without the time it waited for a core while other processes ran.
    double longestCpuMs() const { return double(m_longestCpuNs) / 1e6; }
    // The longest stall, taken apart.
    double longestStallCpuMs() const { return double(m_longestCpuInNs) / 1e6; }
    double longestStallQueueMs() const { return double(m_longestQueueInNs) / 1e6; }
    double longestStallBlockedMs() const { return double(m_longestBlockedInNs) / 1e6; }
    // The longest time the GUI thread was blocked between two ticks (a wait for a lock, I/O, or
    // the 1 ms timer's own sleep).
    double longestBlockedMs() const { return double(m_longestBlockedNs) / 1e6; }

    void report(const char* phase) const
    {
        const std::string prefix(phase);
        StartupProbe::Report((prefix + "_stall_ms").c_str(), longestMs());
        StartupProbe::Report((prefix + "_stall_cpu_ms").c_str(), longestCpuMs());
        StartupProbe::Report((prefix + "_stall_in_cpu_ms").c_str(), longestStallCpuMs());
        StartupProbe::Report((prefix + "_stall_in_queue_ms").c_str(), longestStallQueueMs());
        StartupProbe::Report((prefix + "_stall_in_blocked_ms").c_str(), longestStallBlockedMs());
        StartupProbe::Report((prefix + "_blocked_ms").c_str(), longestBlockedMs());
    }

private:
    QTimer m_timer;
    RunQueueWait m_queue;
    long long m_lastNs = 0;
    long long m_longestNs = 0;
    long long m_lastCpuNs = 0;
    long long m_longestCpuNs = 0;
    long long m_lastQueueNs = 0;
    long long m_longestCpuInNs = 0;
    long long m_longestQueueInNs = 0;
    long long m_longestBlockedInNs = 0;
    long long m_longestBlockedNs = 0;
};

// Calls `then` on the GUI thread once `condition` holds (checked every 5 ms), or exits the
// program with code 2 after `timeoutMs`.
void When(std::function<bool()> condition, std::function<void()> then, const char* what)
{
    auto* timer = new QTimer(qApp);
    auto* elapsed = new QElapsedTimer;
    elapsed->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [=] {
        if (condition()) {
            timer->stop();
            timer->deleteLater();
            delete elapsed;
            then();
        } else if (elapsed->elapsed() > ScreenTimeoutMs) {
            std::fprintf(stderr, "timed out waiting for %s (last frame: %s not whole)\n", what,
                         g_frames ? g_frames->lastMissing() : "?");
            QCoreApplication::exit(2);
        }
    });
    timer->start();
}

void After(int ms, std::function<void()> then)
{
    QTimer::singleShot(ms, qApp, std::move(then));
}

// When the headset last answered (a report read, on whichever thread).
std::atomic<long long> g_lastReplyNs{0};
// The end of the device's set-up: the headset's last reply before its UI model became current.
long long g_setupEndNs = 0;
// When the headset screen's model became current.
long long g_modelSwitchNs = 0;

void NoteModelSwitch()
{
    if (!ShowsHeadset())
        return;
    g_modelSwitchNs = StartupProbe::MonotonicNs();
    g_setupEndNs = g_lastReplyNs.load();
    Trace("headset UI model current, %.1f ms after the last reply", double(g_modelSwitchNs - g_setupEndNs) / 1e6);
}

// Notes each moment the headset's UI model becomes current (App's uiModelChanged, connected by
// name on what QML sees of the application object).
class ModelSwitchWatch final : public QObject {
    Q_OBJECT

public:
    ModelSwitchWatch()
        : QObject(qApp)
    {
    }
    void start()
    {
        if (!connect(QmlApp(), SIGNAL(uiModelChanged()), this, SLOT(noteSwitch())))
            std::fprintf(stderr, "the application has no uiModelChanged signal\n");
        if (Tracing()) {
            connect(QmlApp(), SIGNAL(deviceIdChanged()), this, SLOT(traceDevice()));
            connect(QmlApp(), SIGNAL(settingUpModelTypeChanged()), this, SLOT(traceSettingUp()));
        }
        noteSwitch();
    }

private slots:
    void noteSwitch() { NoteModelSwitch(); }
    void traceDevice() { Trace("device current (App.deviceId)"); }
    void traceSettingUp() { Trace("App.settingUpModelType %.0f", QmlApp()->property("settingUpModelType").toInt()); }
};

void ReportFrames()
{
    StartupProbe::Report("frames", g_frames->frames());
    StartupProbe::Report("partial_frames", g_frames->partialFrames());
}

void Finish()
{
    ReportFrames();
    StartupProbe::HoldThenExit(0);
}

void MeasurePlugIn(Heartbeat* heartbeat)
{
    velmor_bench_unplug();
    When(
        ShowsNoHeadset,
        [heartbeat] {
            // Let the removal settle, then plug a fresh device in.
            After(SettleMs, [heartbeat] {
                ResetGuiHid();
                heartbeat->reset();
                g_frames->resetValues();
                g_setupEndNs = 0;
                g_modelSwitchNs = 0;
                StartupProbe::Report("peak_rss_unplugged_kb", double(StartupProbe::PeakRssKb()));
                const long long pluggedNs = StartupProbe::MonotonicNs();
                velmor_bench_plug();
                When([] { return g_frames->valuesNs() != 0 && g_setupEndNs != 0; },
                     [heartbeat, pluggedNs] {
                         StartupProbe::Report("plugin_to_screen_ms", double(g_setupEndNs - pluggedNs) / 1e6);
                         StartupProbe::Report("plugin_to_values_ms", double(g_frames->valuesNs() - pluggedNs) / 1e6);
                         StartupProbe::Report("plugin_setup_to_values_ms",
                                              double(g_frames->valuesNs() - g_setupEndNs) / 1e6);
                         StartupProbe::Report("plugin_switch_to_values_ms",
                                              double(g_frames->valuesNs() - g_modelSwitchNs) / 1e6);
                         StartupProbe::Report("peak_rss_plugin_values_kb", double(StartupProbe::PeakRssKb()));
                         const long long setupEndNs = g_setupEndNs;
                         After(SettleMs, [heartbeat, setupEndNs] {
                             if (g_frames->muteNs() != 0)
                                 StartupProbe::Report("plugin_setup_to_mute_ms",
                                                      double(g_frames->muteNs() - setupEndNs) / 1e6);
                             heartbeat->report("plugin");
                             ReportGuiHid("plugin");
                             Finish();
                         });
                     },
                     "the headset screen with its values after the plug-in");
            });
        },
        "the removal of the device");
}

void OnFirstFrame()
{
    if (DeviceProductId() == 0) {
        When([] { return g_frames->firstCompleteNs() != 0; },
             [] {
                 StartupProbe::Report("first_complete_clock_ns", double(g_frames->firstCompleteNs()));
                 StartupProbe::Report("title_bar_clock_ns", double(g_frames->titleBarNs()));
                 Finish();
             },
             "the first complete frame");
        return;
    }
    // The application object is whole only by the first frame.
    (new ModelSwitchWatch)->start();
    auto* heartbeat = new Heartbeat;
    const long long frameNs = StartupProbe::MonotonicNs();
    When([] { return g_frames->valuesNs() != 0 && g_setupEndNs != 0; },
         [heartbeat, frameNs] {
             StartupProbe::Report("frame_to_screen_ms", double(g_setupEndNs - frameNs) / 1e6);
             StartupProbe::Report("setup_end_clock_ns", double(g_setupEndNs));
             StartupProbe::Report("model_switch_clock_ns", double(g_modelSwitchNs));
             StartupProbe::Report("values_clock_ns", double(g_frames->valuesNs()));
             StartupProbe::Report("first_complete_clock_ns", double(g_frames->firstCompleteNs()));
             StartupProbe::Report("title_bar_clock_ns", double(g_frames->titleBarNs()));
             StartupProbe::Report("peak_rss_values_kb", double(StartupProbe::PeakRssKb()));
             After(SettleMs, [heartbeat] {
                 // By now the mute indicator, one exchange behind the battery level, is there too.
                 if (g_frames->muteNs() != 0)
                     StartupProbe::Report("values_mute_clock_ns", double(g_frames->muteNs()));
                 heartbeat->report("startup");
                 ReportGuiHid("startup");
                 MeasurePlugIn(heartbeat);
             });
         },
         "the headset screen with its values at start");
}

} // namespace

namespace HeadsetRun {

void NoteGuiThread()
{
    g_guiThread = std::this_thread::get_id();
}

void Install()
{
    if (Tracing())
        new EventCost;
    g_frames = new FrameLog;
    new StartupProbe::FirstFrameWatch(OnFirstFrame);
}

GuiHidCall::GuiHidCall()
    : m_onGui(std::this_thread::get_id() == g_guiThread)
    , m_start(m_onGui ? StartupProbe::MonotonicNs() : 0)
{
}

GuiHidCall::~GuiHidCall()
{
    ++g_hidCalls;
    if (!m_onGui)
        return;
    const long long ns = StartupProbe::MonotonicNs() - m_start;
    g_guiHidNs += ns;
    ++g_guiHidCalls;
    long long longest = g_guiHidLongestNs.load();
    while (ns > longest && !g_guiHidLongestNs.compare_exchange_weak(longest, ns)) { }
}

void NoteReply(int result)
{
    if (result > 0) {
        g_lastReplyNs = StartupProbe::MonotonicNs();
        Trace("device reply");
    }
}

void NoteRequest(const unsigned char* data, size_t length)
{
    // Report 6: 06, n, flags, then the frame 05 5A L L id(le16); only a frame's first package
    // carries its id.
    if (!Tracing() || length <= 8 || data[3] != 0x05 || data[4] != 0x5A)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "device request %04X", unsigned(data[7] | (data[8] << 8)));
    Trace(text);
}

} // namespace HeadsetRun

#include "HeadsetRun.moc"
