#pragma once

#include "platform/threads/thread_pool.h"

#include <cstdint>
#include <functional>

namespace platform {

/// Runs work(i) for every i in [0, count) in up to `threads` strides (0: WorkerCount()), each
/// on a worker of the program's pool (PoolLane::Workers, thread_pool.h), and returns when all
/// are done. The first exception thrown by a piece of work is rethrown. For pure work only:
/// nothing here may yield or touch the event loop. The calling thread only waits, and runs the
/// wait hook meanwhile when one is installed for it; where the pool has no worker, it runs the
/// work itself and the hook between the pieces. A worker of the pool that calls it takes
/// strides itself too, so that loops inside loops never wait for a worker none can free. Once
/// a piece has failed, no piece starts any more.
void ParallelFor(int count, const std::function<void(int)>& work, int threads = 0);

/// Runs `work` on the pool's thread aside (PoolLane::Aside) while the calling thread serves its
/// window (the wait hook), on a worker where there is no such thread, else right here (batch
/// mode, tests, other threads, a process that could start no thread), and rethrows what it
/// throws. For work that cannot be cut into bands (a file copied,
/// a picture file read and checked, a picture encoded): it looks at the stop itself where it
/// can. As for ParallelFor, nothing in it may yield or touch the event loop or a widget.
void RunOnWorker(const std::function<void()>& work);

/// Runs work(first, end) over the bands of at most `bandRows` rows that cover [0, rows), in
/// order when they run here. `pixels` is about how many pixels the work touches: from
/// kWorkerPixels on, the bands are shared out to the job's workers (ParallelFor) while the
/// calling thread waits or serves its window; below it they run right here. Before every band,
/// on every thread, the job's stop is looked at: a stop (StopRequested, signals.h) ends the work
/// within one band on each worker, and ForEachBand throws ThreadEndException. Bands that run
/// on a thread with a window to serve (small work, or a process that could start no worker)
/// serve the window's loop between them. The first other failure of a band is rethrown once
/// the bands under way have ended; no band starts after it.
void ForEachBand(int rows, int bandRows, std::int64_t pixels,
                 const std::function<void(int first, int end)>& work);

/// What work that cannot throw calls between two of its bands: on a thread with a window to
/// serve, it serves the window's loop (the wait hook); then it tells whether the job's stop
/// came, in which case the work ends at once and its caller throws ThreadEndException.
bool StopBetweenBands() noexcept;

/// True when this thread's waits run the wait hook: it has a window to serve.
bool ServesWhileWaiting() noexcept;

/// Picture work on this many pixels or more is shared out to the job's workers: below it
/// takes a millisecond or two, less than starting them costs.
inline constexpr std::int64_t kWorkerPixels = std::int64_t{1} << 20;

/// What a thread does while it waits for the work of ParallelFor and RunOnWorker: window mode
/// serves its event loop there during a job, so that the window repaints and takes clicks
/// while the pixel work runs. The hook runs on the thread that installed it, about every
/// 5 ms of waiting, never inside itself; only that thread's waits run it, and only that
/// thread sends RunOnWorker's work elsewhere. An exception from the hook is rethrown once the
/// work is done. Empty: waits just wait. Returns the old hook.
std::function<void()> SetWaitHook(std::function<void()> hook);

}  // namespace platform
