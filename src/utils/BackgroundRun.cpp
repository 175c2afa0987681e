#include "utils/BackgroundRun.h"

namespace Utils {

BackgroundRun::BackgroundRun(std::function<void()> work)
    : m_state(std::make_shared<State>())
{
    // The thread holds the state it reports to: it may outlive this object.
    m_thread = std::thread([state = m_state, work = std::move(work)]() mutable {
        work();
        work = nullptr; // what the work captured goes before the end is reported
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->ended.notify_all();
    });
}

BackgroundRun::~BackgroundRun()
{
    if (!m_thread.joinable())
        return;
    bool done = false;
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        done = m_state->done;
    }
    if (done)
        m_thread.join(); // only the thread's own end is left
    else
        m_thread.detach();
}

bool BackgroundRun::waitUntil(Clock::time_point deadline)
{
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        if (!m_state->ended.wait_until(lock, deadline, [this] { return m_state->done; }))
            return false;
    }
    // The work has ended: what is left of the thread is its thread-local data, which must not
    // outlast what the process destroys next.
    if (m_thread.joinable())
        m_thread.join();
    return true;
}

} // namespace Utils
