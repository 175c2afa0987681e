#include "platform/TlsBackend.h"

#include "core/GlobalLogger.h"
#include "utils/BackgroundRun.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslSocket>

#include <memory>
#include <mutex>

namespace Platform {

namespace {

struct Loading {
    std::mutex mutex;
    std::unique_ptr<Utils::BackgroundRun> run; // null until started
    bool loaded = false;
    TlsBackendLoaded signal; // emitted under `mutex`, to queued connections only
};

// Never destroyed: the loading thread may still run while the statics of the process go.
Loading& State()
{
    static Loading* const state = new Loading;
    return *state;
}

void Load()
{
    QElapsedTimer took;
    took.start();
    // The back end and the library, then what every request copies: the default configuration
    // (ciphers, the system's certificates), which sets up the rest of the back end.
    const bool supported = QSslSocket::supportsSsl();
    QSslConfiguration::defaultConfiguration();
    GlobalLogger::Instance()->message(supported ? QtDebugMsg : QtWarningMsg, "TLS back end %s loaded in %lld ms%s.",
                                      qUtf8Printable(QSslSocket::activeBackend()), took.elapsed(),
                                      supported ? "" : "; it offers no TLS, so every HTTPS request will fail");
    Loading& state = State();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.loaded = true;
    emit state.signal.loaded();
}

} // namespace

void TlsBackend::WhenLoaded(QObject* context, std::function<void()> action)
{
    Loading& state = State();
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.loaded) {
            QObject::connect(&state.signal, &TlsBackendLoaded::loaded, context, std::move(action),
                             Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            if (!state.run)
                state.run = std::make_unique<Utils::BackgroundRun>(Load);
            return;
        }
    }
    action();
}

bool TlsBackend::WaitLoaded(std::chrono::steady_clock::time_point deadline)
{
    Loading& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.run)
        return true;
    // Also once loaded: the thread that loaded it ends a moment later. The run is never
    // destroyed; only the end of a run asks, on one thread.
    Utils::BackgroundRun* const run = state.run.get();
    lock.unlock();
    return run->waitUntil(deadline);
}

} // namespace Platform
