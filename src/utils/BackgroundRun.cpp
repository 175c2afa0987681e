#include "utils/BackgroundRun.h"

#include <thread>

namespace Utils {

BackgroundRun::BackgroundRun(std::function<void()> work)
    : m_state(std::make_shared<State>())
{
    // Detached from the start: the thread holds the state it reports to, and the object only
    // ever waits for that report, with a deadline.
    std::thread([state = m_state, work = std::move(work)]() mutable {
        work();
        work = nullptr; // what the work captured goes before the end is reported
        const std::lock_guard<std::mutex> lock(state->mutex);
        state->done = true;
        state->ended.notify_all();
    }).detach();
}

BackgroundRun::~BackgroundRun() = default;

bool BackgroundRun::isDone() const
{
    const std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->done;
}

bool BackgroundRun::waitUntil(Clock::time_point deadline) const
{
    std::unique_lock<std::mutex> lock(m_state->mutex);
    return m_state->ended.wait_until(lock, deadline, [this] { return m_state->done; });
}

} // namespace Utils
