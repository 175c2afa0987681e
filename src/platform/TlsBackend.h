#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace Platform {

// Qt's TLS back end and the TLS library under it, which the first HTTPS request of a run loads:
// tens of milliseconds on a quiet machine, longer on a busy one. Loading takes locks (Qt's TLS
// back-end lock, the dynamic loader's lock) that every other TLS call of the process, and every
// library load, waits for meanwhile.
//
// So it is loaded once per process, on a thread of its own at the normal priority, and nothing
// else touches TLS before: requests ask for the back end through WhenLoaded and go out once it
// is there. No caller ever waits for it, except the end of the run, with a deadline.
class TlsBackend {
public:
    // Runs `action` on the thread of `context` once the back end is loaded: at once when it is,
    // else from that thread's event loop as soon as it is (the loading starts now if it has not).
    // Nothing runs once `context` is gone.
    static void WhenLoaded(QObject* context, std::function<void()> action);
    // Waits until `deadline` at the latest; true when the back end is loaded and the thread that
    // loaded it has ended, or when its loading never started; false while it still loads.
    static bool WaitLoaded(std::chrono::steady_clock::time_point deadline);
};

// Tells the actions waiting for the back end that it is there, each on its own context's thread
// (TlsBackend.cpp).
class TlsBackendLoaded final : public QObject {
    Q_OBJECT

signals:
    void loaded();
};

} // namespace Platform
