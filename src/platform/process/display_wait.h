#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

/// How long a display's check has waited for its answer, counted as time in which the display
/// could have answered. On a machine whose processors are all taken (a build on every core, a
/// server and its clients pinned to one busy core) a live server that is ready to answer may
/// wait seconds for a processor, and so may the check's own process: that time says nothing of
/// the display and is not counted. A server that never answers sleeps (or spins, which the
/// ceiling bounds), so its time is counted in full.
namespace platform {

/// How long the process `pid` (its main thread; or the thread of that id) has waited on a run
/// queue for a processor since it started: the kernel's scheduler statistics
/// (/proc/PID/schedstat, its second field).
/// Nothing when the kernel keeps none or the process cannot be seen.
std::optional<std::chrono::nanoseconds> RunQueueWait(pid_t pid);

/// The clock of one check's wait, from its construction.
class DisplayWaitClock {
public:
    using Clock = std::chrono::steady_clock;
    using WaitReader = std::function<std::optional<std::chrono::nanoseconds>(pid_t)>;
    using Now = std::function<Clock::time_point()>;

    /// `check` is the check's process and `waiter` the thread that waits for it (its time on a
    /// run queue is no more the display's than the check's is); `limit` the time allowed,
    /// counted; the ceiling is `limit` x `ceilingFactor` of time passed, counted or not. Tests
    /// give their own reader and clock.
    DisplayWaitClock(pid_t check, pid_t waiter, std::chrono::milliseconds limit, int ceilingFactor,
                     WaitReader reader = RunQueueWait, Now now = Clock::now);

    /// The display's server, once the check has found its process: its waits from now on are
    /// not counted either. 0 or a process that cannot be read changes nothing.
    void SetServer(pid_t server);

    /// Reads the clocks. True once the check has had its time: `limit` counted, or the ceiling
    /// passed.
    bool Over();

    /// How long to wait before the next look is worth it: at most 250 ms, so that time that
    /// turns out not to count is given back soon.
    std::chrono::milliseconds NextLook() const;

    /// True when the ceiling ended the wait before `limit` was counted: the machine kept the
    /// server or the check from running.
    bool Starved() const;

    /// The wait for the debug log: "no report within 3000 ms", and when time was not counted,
    /// " (3412 ms passed, 412 ms of them waiting for a processor)".
    std::string Account() const;

    std::chrono::milliseconds Counted() const { return m_counted; }
    std::chrono::milliseconds Passed() const { return m_passed; }

private:
    struct Watched {
        pid_t pid = 0;
        std::chrono::nanoseconds first{0};
        std::chrono::nanoseconds last{0};
    };
    void Read(Watched& watched);

    WaitReader m_reader;
    Now m_now;
    Clock::time_point m_start;
    std::chrono::milliseconds m_limit;
    std::chrono::milliseconds m_ceiling;
    Watched m_check;
    Watched m_waiter;
    Watched m_server;
    std::chrono::milliseconds m_passed{0};
    std::chrono::milliseconds m_counted{0};
};

}  // namespace platform
