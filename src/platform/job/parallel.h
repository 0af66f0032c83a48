#pragma once

#include <cstdint>
#include <functional>

namespace platform {

/// The number of threads that pure pixel work may use: one per core this thread may run on
/// (at most 64), at least 1, or fewer when `MALVOREN_WORKERS` holds a smaller positive
/// number. A program given two cores of a larger machine (taskset, a container's cpuset) uses
/// two.
int WorkerCount() noexcept;

/// Runs work(i) for every i in [0, count) on up to `threads` threads (0: WorkerCount()), and
/// returns when all are done. The first exception thrown by a piece of work is rethrown.
/// For pure work only: nothing here may yield or touch the event loop. The calling thread
/// only waits, and runs the wait hook meanwhile when one is installed for it.
void ParallelFor(int count, const std::function<void(int)>& work, int threads = 0);

/// Runs `work` and returns when it is done, rethrowing what it throws. With a wait hook
/// installed for the calling thread it runs on a thread of Qt's global pool while the caller
/// runs the hook; otherwise (batch mode, tests, other threads, a pool without threads) right
/// here. On a thread of that pool Qt's own image routines run whole on it instead of queueing
/// their parts on the pool ahead of the window's painting. For long stretches of work that
/// cannot be split (a file written, a picture decoded or scaled by Qt): the same rule as for
/// ParallelFor, nothing in it may yield or touch the event loop or a widget.
void RunAside(const std::function<void()>& work);

/// When PrepareQtPool starts the pool's threads.
enum class QtPoolStart {
    /// Only where a limit may keep a thread from starting (on the address space, the tasks of
    /// the user, the control group's tasks); elsewhere the pool starts them as work comes,
    /// as Qt does, and keeps them.
    WhenLimited,
    /// Always (tests of the start itself).
    Always,
};

/// Prepares Qt's global thread pool once, before any picture work, and gives the number of
/// threads it holds (or may start). Qt's smooth scaling, large format conversions and large
/// fills split their work over that pool and wait for every part; a part queued for a thread
/// the pool could not start (a process at its thread or process limit, an address space too
/// small for another stack) would be waited for for ever. So where a limit is in force the
/// pool's threads are all started here, with modest stacks, and never expire: the pool never
/// needs to start a thread again. Only as many as the process can start at once are asked
/// for; should one fail all the same, the pool counts on the threads that did start. With
/// none, the pool is never given work (QtPoolHasThreads). Under a limit on the address space,
/// threads share two heaps, so that their heaps' reservations leave the pictures room. Later
/// calls give the first call's answer, whatever they ask.
int PrepareQtPool(QtPoolStart start = QtPoolStart::WhenLimited);

/// False once PrepareQtPool found that no thread can be started, true before it has run.
bool QtPoolHasThreads() noexcept;

/// True when Qt's global pool counts a thread that never started: its destructor would wait
/// for that thread for ever, so the process must end without destroying it.
bool QtPoolHoldsDeadThreads() noexcept;

/// Qt splits the work on a picture of this many rows over its pool (a fill, a blend)...
inline constexpr std::int64_t kQtSplitRows = 96;
/// ...and the scaling or conversion of one of this many pixels.
inline constexpr std::int64_t kQtSplitPixels = 2 * 65536;

/// Throws OutOfMemoryException when Qt's pool holds no thread and Qt would split the work on a
/// picture of width × height pixels over it: that work would wait for ever.
void RequireQtPoolFor(std::int64_t width, std::int64_t height);

/// True when this thread's waits run the wait hook: it has a window to serve.
bool ServesWhileWaiting() noexcept;

/// Picture work on this many pixels or more is worth RunAside: below it takes a few
/// milliseconds, less than the loop's own turns.
inline constexpr std::int64_t kAsidePixels = std::int64_t{1} << 22;

/// What a thread does while it waits for the work of ParallelFor and RunAside: window mode
/// serves its event loop there during a job, so that the window repaints and takes clicks
/// while the pixel work runs. The hook runs on the thread that installed it, about every
/// 5 ms of waiting, never inside itself; only that thread's waits run it, and only that
/// thread sends RunAside's work elsewhere. An exception from the hook is rethrown once the
/// work is done. Empty: waits just wait. Returns the old hook.
std::function<void()> SetWaitHook(std::function<void()> hook);

}  // namespace platform
