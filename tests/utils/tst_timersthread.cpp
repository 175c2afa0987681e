/*
 * Tests a service that runs timer callbacks on its own worker thread: ids, run counts, the three
 * rescheduling modes, stopping with and without waiting, await entries and cleanup on destruction.
 * Each slot builds its own TimersThread, so no timer or id carries over between tests. Callbacks
 * report back through atomics, a mutex-guarded Journal or time stamps, and the test thread polls
 * them with QTRY macros bounded by Patience. Gate holds a callback on the worker until the test
 * opens it, which is how the tests set up races between a run in progress and calls from outside.
 * Timing checks only give lower bounds, less ClockSlackMs.
 */
#include "utils/TimersThread.h"
#include "utils/Utils.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using Utils::TimersThread;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Patience = 10000; // ms; CI machines can be slow
// Subtracted from every measured lower bound below, e.g. an expected 10 ms gap is accepted from 8
// ms.
constexpr int ClockSlackMs = 2; // the service reads the clock in whole milliseconds

// A gate a callback can wait at until the test opens it.
class Gate {
public:
    // The flag stays set, so a wait() that starts after open() returns at once instead of
    // sleeping.
    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_condition.notify_all();
    }
    // False when the gate stayed shut for the whole patience.
    bool wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers spurious wakeups, and wait_for returns its last value, true as soon
        // as the gate is open.
        return m_condition.wait_for(lock, std::chrono::milliseconds(Patience), [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_open = false;
};

// Thread-safe record of events in the order they happened.
class Journal {
public:
    void add(const QString& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.append(event);
    }
    QStringList events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    // Counts on a copy taken under the lock, so a concurrent add() cannot change the list while it
    // is counted.
    int count(const QString& event) const { return events().count(event); }

private:
    mutable std::mutex m_mutex;
    QStringList m_events;
};

// A negative first delay means "none": Params() gives hasFirstDelay false and firstDelayMs 0,
// while Params(0) gives true and 0. wantedId is passed through unchanged.
TimersThread::StartParams Params(int firstDelayMs = -1, TimersThread::TimerId wantedId = -1,
                                 TimersThread::Mode mode = TimersThread::Mode::FixedRate, unsigned minGapMs = 0)
{
    TimersThread::StartParams params;
    params.mode = mode;
    params.hasFirstDelay = firstDelayMs >= 0;
    params.firstDelayMs = firstDelayMs < 0 ? 0 : firstDelayMs;
    params.wantedId = wantedId;
    params.minGapMs = minGapMs;
    return params;
}

// id is a copy. isActive clears the id it is given to -1 when the timer is gone, as
// oneShotRunsOnceAndIsRemoved shows, so callers keep their own variable.
bool Active(const TimersThread& timers, TimersThread::TimerId id, unsigned long long* runsLeft = nullptr)
{
    return timers.isActive(id, runsLeft, nullptr);
}

// Returns once every callback that was due before this call has run: the worker runs an await
// entry only when nothing is ahead of it.
void Drain(TimersThread& timers)
{
    // The empty function only marks a point in the worker's queue; returning means the worker got
    // there.
    timers.performAwaitNow([] {});
}

} // namespace

class TestTimersThread : public QObject {
    Q_OBJECT
private slots:
    void intervalLimit_data()
    {
        QTest::addColumn<uint>("interval");
        QTest::addColumn<bool>("accepted");
        // The rows straddle the limit: the largest accepted value, the next value up, and the
        // type's maximum.
        QTest::newRow("largest") << 0x3FFFFFFFu << true;
        QTest::newRow("too large") << 0x40000000u << false;
        QTest::newRow("max") << 0xFFFFFFFFu << false;
    }
    void intervalLimit()
    {
        QFETCH(uint, interval);
        QFETCH(bool, accepted);
        TimersThread timers(4);
        auto owned = std::make_shared<int>(0);
        std::function<void()> callback = [owned] {};
        // Run count 0 makes the timer endless, so an accepted timer must be stopped below.
        TimersThread::TimerId id = timers.startTimer(0, interval, std::move(callback));
        QCOMPARE(id != -1, accepted);
        // A refused callback stays with the caller.
        QCOMPARE(bool(callback), !accepted);
        // Both branches end with id -1: a refused start returns -1, and stopTimer clears an
        // accepted id.
        if (accepted)
            QVERIFY(timers.stopTimer(id));
        QCOMPARE(id, -1);
    }

    void oneShotRunsOnceAndIsRemoved()
    {
        TimersThread timers(4);
        std::atomic<int> runs{0};
        std::atomic<bool> onWorker{false};
        // One run, 5 ms after arming.
        TimersThread::TimerId id = timers.startTimer(1, 5, [&] {
            onWorker = timers.isInThread();
            ++runs;
        });
        QVERIFY(id != -1);
        QTRY_COMPARE_WITH_TIMEOUT(runs.load(), 1, Patience);
        QVERIFY(onWorker);
        // The test thread is not the worker.
        QVERIFY(!timers.isInThread());
        TimersThread::TimerId probe = id;
        // Polled, because the entry may be removed a little after the run has finished.
        QTRY_VERIFY_WITH_TIMEOUT(!Active(timers, probe), Patience);
        // Calling isActive directly on a finished timer sets the variable passed in to -1.
        QVERIFY(!timers.isActive(probe, nullptr, nullptr));
        QCOMPARE(probe, -1);
        // Gives a stray second run time to show up before the count is checked.
        Drain(timers);
        QCOMPARE(runs.load(), 1);
    }

    void runCountIsHonoured()
    {
        TimersThread timers(4);
        std::atomic<int> runs{0};
        unsigned long long left = 0;
        // Params(100) delays the first run by 100 ms, so the count reads all 3 runs left before
        // any has happened; after that they come 1 ms apart.
        const TimersThread::TimerId id = timers.startTimer(
            3, 1, [&] { ++runs; }, Params(100));
        QVERIFY(Active(timers, id, &left));
        QCOMPARE(left, 3ull);
        QTRY_VERIFY_WITH_TIMEOUT(!Active(timers, id), Patience);
        QCOMPARE(runs.load(), 3);
    }

    void endlessTimerKeepsRunning()
    {
        TimersThread timers(4);
        std::atomic<int> runs{0};
        TimersThread::TimerId id = timers.startTimer(0, 1, [&] { ++runs; });
        QTRY_VERIFY_WITH_TIMEOUT(runs.load() >= 5, Patience);
        unsigned long long left = 99;
        QVERIFY(Active(timers, id, &left));
        // An endless timer reports 0 runs left.
        QCOMPARE(left, 0ull);
        QVERIFY(timers.stopTimer(id));
        const int after = runs.load();
        // stopTimer has already returned, so no run may happen after it, even once the worker has
        // caught up.
        Drain(timers);
        QCOMPARE(runs.load(), after);
    }

    void dueOrderAndAwaitFirst()
    {
        TimersThread timers(4);
        Journal journal;
        Gate release;
        std::atomic<bool> holding{false};
        // Hold the worker so that everything below is due by the time it is free again.
        timers.startTimer(
            1, 1,
            [&] {
                holding = true;
                release.wait();
            },
            Params(0));
        // Must see the worker held before arming more, or a and b could run before the await entry
        // is queued.
        QTRY_VERIFY_WITH_TIMEOUT(holding.load(), Patience);

        timers.startTimer(
            1, 1, [&] { journal.add("a"); }, Params(0));
        timers.startTimer(
            1, 1, [&] { journal.add("b"); }, Params(0));
        // The next automatic id goes to the await entry below; seeing it armed tells that it waits.
        const TimersThread::TimerId awaitId = timers.generateId() + 1;
        // performAwaitNow blocks its caller, so it runs on a thread of its own.
        std::thread awaiter([&] { timers.performAwaitNow([&] { journal.add("await"); }); });
        // Runs on every exit, a failed check included, so the worker is released and the thread
        // joined before its std::thread is destroyed; a joinable std::thread would call
        // std::terminate.
        const Utils::ScopeGuard joinAwaiter([&] {
            release.open();
            awaiter.join();
        });
        QTRY_VERIFY_WITH_TIMEOUT(Active(timers, awaitId), Patience);
        release.open();
        QTRY_COMPARE_WITH_TIMEOUT(journal.events().size(), 3, Patience);
        // The await entry comes first, ahead of a and b that were due before it, and a runs before
        // b in the order they were armed.
        QCOMPARE(journal.events(), (QStringList{"await", "a", "b"}));
    }

    // Interval 400 ms; the first run takes 600 ms and, just before it ends, arms a one-shot
    // marker due 350 ms later. Whether the next run catches up at once or waits an interval shows
    // as the order of the two, which the worker decides by due time alone, not by how fast the
    // machine is.
    void fixedRateCatchesUpAfterOverrun_data()
    {
        QTest::addColumn<TimersThread::Mode>("mode");
        QTest::addColumn<uint>("minGap");
        QTest::addColumn<int>("smallestGap"); // ms between the end of the long run and the next start
        QTest::addColumn<bool>("beforeMarker");
        // Worked numbers: the first run starts at 0 and ends at 600, and the marker is due at 950.
        // FixedRate has the next run due at 400, already past, so it runs at once. A 100 ms
        // minimum gap moves it to 700, still before 950. AfterRunStart is also due at 400.
        // AfterRunEnd is due at 600 + 400 = 1000, after the marker.
        QTest::newRow("fixed rate catches up at once") << TimersThread::Mode::FixedRate << 0u << 0 << true;
        QTest::newRow("fixed rate with a minimum gap") << TimersThread::Mode::FixedRate << 100u << 100 << true;
        QTest::newRow("after the run's start") << TimersThread::Mode::AfterRunStart << 0u << 0 << true;
        QTest::newRow("after the run's end") << TimersThread::Mode::AfterRunEnd << 0u << 400 << false;
    }
    void fixedRateCatchesUpAfterOverrun()
    {
        QFETCH(TimersThread::Mode, mode);
        QFETCH(uint, minGap);
        QFETCH(int, smallestGap);
        QFETCH(bool, beforeMarker);
        TimersThread timers(4);
        std::mutex mutex;
        std::vector<Clock::time_point> starts, ends;
        Journal journal;
        timers.startTimer(
            2, 400,
            [&] {
                const auto start = Clock::now();
                // The first run is told apart by the empty list, read under the same mutex the
                // writes use.
                const bool first = [&] {
                    std::lock_guard<std::mutex> lock(mutex);
                    return starts.empty();
                }();
                if (first) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(600)); // the overrunning work
                    // Armed from inside the callback, after the overrun, so the marker's due time
                    // is counted from about 600 ms.
                    timers.startTimer(1, 350, [&] { journal.add("marker"); });
                }
                journal.add("run");
                std::lock_guard<std::mutex> lock(mutex);
                starts.push_back(start);
                ends.push_back(Clock::now());
            },
            Params(0, -1, mode, minGap));
        // Two runs of the timer plus the marker make three events.
        QTRY_COMPARE_WITH_TIMEOUT(journal.events().size(), 3, Patience);
        const QStringList expected =
            beforeMarker ? QStringList{"run", "run", "marker"} : QStringList{"run", "marker", "run"};
        QCOMPARE(journal.events(), expected);
        // Measured from the end of the first run to the start of the second, the span that each
        // mode treats differently.
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(starts[1] - ends[0]).count();
        // Never early. The service reads the clock in whole milliseconds, so a gap may come out a
        // little short.
        QVERIFY2(gap >= smallestGap - ClockSlackMs, qPrintable(QString::number(gap)));
    }

    void afterRunEndSpacesRunsFromTheirEnd()
    {
        TimersThread timers(4);
        std::mutex mutex;
        std::vector<Clock::time_point> starts, ends;
        // Each run takes 15 ms, longer than the 10 ms interval. A fixed rate would start the next
        // run at once, so only AfterRunEnd keeps 10 ms after each end.
        timers.startTimer(
            4, 10,
            [&] {
                const auto start = Clock::now();
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
                std::lock_guard<std::mutex> lock(mutex);
                starts.push_back(start);
                ends.push_back(Clock::now());
            },
            Params(0, -1, TimersThread::Mode::AfterRunEnd));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return starts.size() == 4;
            }(),
            Patience);
        for (size_t i = 1; i < starts.size(); ++i)
            QVERIFY(starts[i] - ends[i - 1] >= std::chrono::milliseconds(10 - ClockSlackMs));
    }

    void fixedRateKeepsItsPhase()
    {
        TimersThread timers(4);
        std::mutex mutex;
        std::vector<Clock::time_point> starts;
        // Taken before arming, so it is no later than the timer's time base, and each lower bound
        // below holds for a timer that keeps its phase.
        const auto armed = Clock::now();
        timers.startTimer(
            5, 50,
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                starts.push_back(Clock::now());
            },
            Params(0, -1, TimersThread::Mode::FixedRate));
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                return starts.size() == 5;
            }(),
            Patience);
        // Run k is never early: it comes at or after k intervals from the start.
        for (size_t k = 0; k < starts.size(); ++k)
            QVERIFY(starts[k] - armed >= std::chrono::milliseconds(50 * int(k) - ClockSlackMs));
    }

    void stopWaitsForRunningCallback()
    {
        TimersThread timers(4);
        std::atomic<int> runs{0};
        std::atomic<bool> entered{false}, finished{false};
        Gate release;
        // No params: endless, every 10 ms, held at the gate on its first run.
        TimersThread::TimerId id = timers.startTimer(0, 10, [&] {
            ++runs;
            entered = true;
            release.wait();
            finished = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(entered.load(), Patience);
        bool running = false;
        TimersThread::TimerId probe = id;
        // The third argument reports whether a run of the timer is in progress.
        QVERIFY(timers.isActive(probe, nullptr, &running));
        QVERIFY(running);

        // The run is let go only once stopTimer has taken the timer out and waits for the run.
        std::thread opener([&] {
            const auto deadline = Clock::now() + std::chrono::milliseconds(Patience);
            // Waits until stopTimer has taken the entry out, so the gate opens only while
            // stopTimer is waiting. The deadline keeps a failing stop from hanging the test.
            while (Active(timers, probe) && Clock::now() < deadline)
                std::this_thread::yield();
            release.open();
        });
        const bool stopped = timers.stopTimer(id);
        // Read right after stopTimer returns: true means it blocked until the callback had
        // finished.
        const bool finishedWhenStopped = finished.load();
        opener.join();
        QVERIFY(stopped);
        QVERIFY(finishedWhenStopped);
        QCOMPARE(id, -1);

        // Several intervals later the stopped timer has not run again.
        std::atomic<bool> later{false};
        // A one-shot at 50 ms measures time on the worker: by the time it runs, the 10 ms timer
        // would have been due several times.
        timers.startTimer(1, 50, [&] { later = true; });
        QTRY_VERIFY_WITH_TIMEOUT(later.load(), Patience);
        QCOMPARE(runs.load(), 1);
    }

    void stopNoWaitKeepsIdUntilRunEnds()
    {
        TimersThread timers(4);
        std::atomic<int> runs{0};
        std::atomic<bool> entered{false};
        Gate release;
        TimersThread::TimerId id = timers.startTimer(
            0, 10,
            [&] {
                ++runs;
                entered = true;
                release.wait();
            },
            Params(-1, 77));
        QCOMPARE(id, 77);
        QTRY_VERIFY_WITH_TIMEOUT(entered.load(), Patience);
        // Returns while the callback is still held at the gate, and clears the variable.
        QVERIFY(timers.stopTimerNoWait(id));
        QCOMPARE(id, -1);
        // The id stays taken while its last run is in progress, so a new timer cannot claim it.
        QCOMPARE(timers.startTimer(
                     1, 10, [] {}, Params(-1, 77)),
                 -1);
        release.open();
        QTRY_VERIFY_WITH_TIMEOUT(!Active(timers, 77), Patience);
        // Granted once the run is over. The 10 s interval keeps this timer from running during the
        // test.
        QCOMPARE(timers.startTimer(
                     1, 10000, [] {}, Params(-1, 77)),
                 77);
        Drain(timers);
        QCOMPARE(runs.load(), 1);
    }

    void callbackStopsItself()
    {
        TimersThread timers(4);
        std::atomic<int> runs{0};
        std::atomic<bool> stopped{false};
        TimersThread::TimerId id = -1;
        // The test holds idMutex while startTimer assigns id. The first run is due at once and
        // takes the same lock, so it cannot read id before the assignment.
        std::mutex idMutex;
        {
            std::lock_guard<std::mutex> lock(idMutex);
            id = timers.startTimer(0, 5, [&] {
                ++runs;
                std::lock_guard<std::mutex> lock(idMutex);
                stopped = timers.stopTimer(id); // on the worker: never waits for itself
            });
        }
        QTRY_VERIFY_WITH_TIMEOUT(stopped.load(), Patience);
        std::atomic<bool> later{false};
        // As in stopWaitsForRunningCallback, this one-shot shows that several 5 ms intervals
        // passed without a second run.
        timers.startTimer(1, 50, [&] { later = true; });
        QTRY_VERIFY_WITH_TIMEOUT(later.load(), Patience);
        QCOMPARE(runs.load(), 1);
    }

    void wantedIds()
    {
        TimersThread timers(4);
        TimersThread::TimerId id = timers.startTimer(
            0, 10000, [] {}, Params(-1, 5));
        QCOMPARE(id, 5);
        // A wanted id that is already in use is refused.
        QCOMPARE(timers.startTimer(
                     0, 10000, [] {}, Params(-1, 5)),
                 -1);
        QVERIFY(timers.stopTimer(id));
        QVERIFY(!timers.stopTimer(id)); // already -1
        // Stopping an id that is not in use fails but still sets the variable to -1.
        TimersThread::TimerId gone = 5;
        QVERIFY(!timers.stopTimer(gone));
        QCOMPARE(gone, -1);
        // After the stop the id can be taken again.
        QCOMPARE(timers.startTimer(
                     0, 10000, [] {}, Params(-1, 5)),
                 5);
    }

    void automaticIdsSkipIdsInUse()
    {
        TimersThread timers(4);
        QCOMPARE(timers.startTimer(
                     0, 10000, [] {}, Params(-1, 0)),
                 0);
        QCOMPARE(timers.startTimer(
                     0, 10000, [] {}, Params(-1, 1)),
                 1);
        // 0 and 1 are in use, so the automatic id is 2.
        QCOMPARE(timers.startTimer(0, 10000, [] {}), 2);
        QCOMPARE(timers.startTimer(
                     0, 10000, [] {}, Params(-1, 4)),
                 4);
        // With 0, 1, 2 and 4 taken, 3 is the free id handed out.
        QCOMPARE(timers.generateId(), 3);
        // The 3 from generateId is not handed out again and 4 is in use, so the next id is 5.
        // dueOrderAndAwaitFirst relies on this to predict its await entry's id.
        QCOMPARE(timers.startTimer(0, 10000, [] {}), 5);
    }

    // While a callback runs, its timer is stopped and a new timer takes its id. The run that ends
    // must not reschedule, count down or erase the newcomer.
    void reschedulingFindsTheEntryThatRan_data()
    {
        QTest::addColumn<unsigned long long>("runCount");
        QTest::newRow("last run of a one-shot") << 1ull;
        QTest::newRow("endless") << 0ull;
        QTest::newRow("counted") << 3ull;
    }
    void reschedulingFindsTheEntryThatRan()
    {
        QFETCH(unsigned long long, runCount);
        TimersThread timers(4);
        std::atomic<int> firstRuns{0}, newcomerRuns{0};
        std::atomic<TimersThread::TimerId> newcomer{-1};
        TimersThread::TimerId id = timers.startTimer(
            runCount, 5,
            [&] {
                // Only the first run swaps the timers; any later run of the old timer would show
                // in firstRuns.
                if (++firstRuns > 1)
                    return;
                // The first automatic id in a fresh instance is 0, as checked below. Stopping it
                // from the worker does not wait for the run in progress.
                TimersThread::TimerId self = 0;
                timers.stopTimer(self);
                // The newcomer takes id 0 with 5 runs and a 60 s interval, so it cannot have run
                // or counted down by the time of the checks.
                newcomer = timers.startTimer(
                    5, 60000, [&] { ++newcomerRuns; }, Params(-1, 0));
            },
            Params(0));
        QCOMPARE(id, 0);
        QTRY_COMPARE_WITH_TIMEOUT(newcomer.load(), 0, Patience);
        Drain(timers);
        unsigned long long left = 0;
        // Still active with 5 left and no runs: the run that ended did not erase, count down or
        // reschedule the newcomer. For the one-shot row, the end of its last run would otherwise
        // have removed id 0.
        QVERIFY(Active(timers, 0, &left));
        QCOMPARE(left, 5ull);
        QCOMPARE(firstRuns.load(), 1);
        QCOMPARE(newcomerRuns.load(), 0);
    }

    void stopFromAnotherThreadWhileRunningThenReuseId()
    {
        // The same race from outside: stopNoWait, then the id is granted again only after the run.
        TimersThread timers(4);
        std::atomic<bool> entered{false};
        Gate release;
        TimersThread::TimerId id = timers.startTimer(
            0, 5,
            [&] {
                entered = true;
                release.wait();
            },
            Params(0, 9));
        QTRY_VERIFY_WITH_TIMEOUT(entered.load(), Patience);
        QVERIFY(timers.stopTimerNoWait(id));
        release.open();
        QTRY_VERIFY_WITH_TIMEOUT(!Active(timers, 9), Patience);
        // Granted only once the stopped run has ended, with 2 runs and a 60 s interval.
        QCOMPARE(timers.startTimer(
                     2, 60000, [] {}, Params(-1, 9)),
                 9);
        Drain(timers);
        unsigned long long left = 0;
        QVERIFY(Active(timers, 9, &left));
        // 2 left: the run that ended did not touch the new timer with the same id.
        QCOMPARE(left, 2ull);
    }

    void throwingCallbackKeepsTimerAlive()
    {
        TimersThread timers(4);
        std::atomic<int> runs{0};
        // The first run throws. Reaching 3 runs shows the exception neither stopped the timer nor
        // ended the worker.
        timers.startTimer(3, 1, [&] {
            if (++runs == 1)
                throw std::runtime_error("boom");
        });
        QTRY_COMPARE_WITH_TIMEOUT(runs.load(), 3, Patience);
    }

    void callbacksMayUseTheirInstance()
    {
        TimersThread timers(4);
        std::atomic<bool> inner{false}, nestedAwait{false};
        timers.startTimer(1, 1, [&] {
            timers.startTimer(1, 1, [&] { inner = true; });
            // performAwaitNow called on the worker itself returns, and its function runs on the
            // worker.
            timers.performAwaitNow([&] { nestedAwait = timers.isInThread(); });
            TimersThread::TimerId none = 12345;
            // isActive with an unknown id, called from the worker.
            timers.isActive(none, nullptr, nullptr);
        });
        QTRY_VERIFY_WITH_TIMEOUT(inner.load(), Patience);
        QVERIFY(nestedAwait.load());
    }

    // A first delay below zero puts the due time before the time base: the timer is overdue and
    // runs at once, also while a periodic timer keeps the worker busy. (The same happens to any
    // timer armed just after the time base moved past the present, once every 24.8 days.)
    void overdueFirstRunIsNotPushedBehindOtherTimers()
    {
        TimersThread timers(4);
        std::atomic<int> ticks{0};
        // Runs every 20 ms, so the worker always has this timer due soon.
        TimersThread::TimerId ticker = timers.startTimer(
            0, 20, [&] { ++ticks; }, Params(0));
        QTRY_VERIFY_WITH_TIMEOUT(ticks.load() > 0, Patience);

        std::atomic<bool> ran{false};
        TimersThread::StartParams params;
        params.hasFirstDelay = true;
        // Due 100 s before the time base, so the new timer must run without waiting behind the
        // ticker.
        params.firstDelayMs = -100000;
        QVERIFY(timers.startTimer(
                    1, 1000, [&] { ran = true; }, params) != -1);
        QTRY_VERIFY_WITH_TIMEOUT(ran.load(), Patience);
        QVERIFY(timers.stopTimer(ticker));
    }

    void performAwaitNowRunsOnWorker()
    {
        TimersThread timers(4);
        // Plain variables are enough here: the test reads them only after performAwaitNow has
        // returned, once the function has run on the worker.
        bool onWorker = false;
        int value = 0;
        QVERIFY(timers.performAwaitNow([&] {
            onWorker = timers.isInThread();
            value = 42;
        }));
        QVERIFY(onWorker);
        QCOMPARE(value, 42);
    }

    void callbacksNeverOverlap()
    {
        TimersThread timers(4);
        std::atomic<int> inside{0}, overlaps{0}, runs{0};
        for (int i = 0; i < 4; ++i) {
            // Four timers of 20 runs each, 1 ms apart, give 80 runs. inside exceeds 1 only if two
            // callbacks run at the same time.
            timers.startTimer(20, 1, [&] {
                if (++inside > 1)
                    ++overlaps;
                std::this_thread::yield();
                --inside;
                ++runs;
            });
        }
        QTRY_COMPARE_WITH_TIMEOUT(runs.load(), 80, Patience);
        QCOMPARE(overlaps.load(), 0);
    }

    void destructionReleasesCallbacks()
    {
        auto captured = std::make_shared<int>(1);
        {
            TimersThread timers(4);
            timers.startTimer(0, 60000, [captured] {});
            timers.startTimer(0, 1, [captured] {});
            // One reference held here plus one copy in each of the two callbacks held by the
            // service.
            QCOMPARE(captured.use_count(), 3);
        }
        // Destroying the service dropped both callbacks, even the endless one still waiting for
        // its next run.
        QCOMPARE(captured.use_count(), 1);
        {
            TimersThread never(4); // no thread to join
        }
    }
};

// A console test with no GUI. The .moc include that follows is needed because Q_OBJECT is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestTimersThread)
#include "tst_timersthread.moc"
