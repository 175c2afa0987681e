#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace Utils {

// One piece of work on a thread of its own, at the normal priority: a busy machine slows it as
// much as any other thread of the process, and never holds it back for as long as its load lasts.
//
// Nothing waits for it without a deadline: its owner waits for it until a moment of its choice,
// and once the work has ended, for the rest of the thread's end (its thread-local data, Qt's
// included), which is short. Destroyed while the work still runs, the object leaves the thread to
// finish on its own, or to end with the process; the work must then use nothing that goes with
// the owner (the owner waits for it before such things go, or ends the process instead).
class BackgroundRun {
public:
    using Clock = std::chrono::steady_clock;

    explicit BackgroundRun(std::function<void()> work);
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // Waits for the work until `deadline` at the latest; true when it has ended, and with it
    // the thread. Owner's thread only.
    bool waitUntil(Clock::time_point deadline);

private:
    struct State {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace Utils
