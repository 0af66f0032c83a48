#include "platform/job/parallel.h"

#include "platform/base/exceptions.h"
#include "platform/job/signals.h"
#include "platform/threads/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

constexpr std::chrono::milliseconds kWaitTurn{5};

// The hook is read and run only by the thread named beside it; workers compare ids only.
std::function<void()> g_waitHook;
std::atomic<std::thread::id> g_waitHookThread{};
thread_local bool t_inWaitHook = false;

bool WaitsRunTheHook() noexcept {
    return g_waitHookThread.load(std::memory_order_acquire) == std::this_thread::get_id() &&
           g_waitHook && !t_inWaitHook;
}

/// Runs the wait hook once on the thread it serves; a failure of the hook is kept in
/// `failure` (the first one only), and the hook is not run again after it.
void RunHook(std::exception_ptr& failure) noexcept {
    if (failure)
        return;
    t_inWaitHook = true;
    try {
        g_waitHook();
    } catch (...) {
        failure = std::current_exception();
    }
    t_inWaitHook = false;
}

/// The program's pool, where the work of this file goes.
ThreadPool& Pool() {
    return ProgramPool();
}

/// Waits until every piece of `batch` has ended; while it waits the calling thread runs the
/// wait hook when it is installed for it, about every kWaitTurn. A failure of the hook is
/// returned, and the hook is not run again after it.
std::exception_ptr WaitServing(Batch& batch) {
    std::exception_ptr hookFailure;
    if (!WaitsRunTheHook()) {
        batch.Wait();
        return hookFailure;
    }
    // The wait's start is the loop's best turn, when one is due: the workers go on while the
    // window paints, where a turn taken from the job's own work would hold it up.
    if (!batch.WaitFor(std::chrono::nanoseconds::zero()))
        RunHook(hookFailure);
    while (!batch.WaitFor(kWaitTurn))
        RunHook(hookFailure);
    return hookFailure;
}

/// Runs body(t) for every t in [0, pieces) on the pool's workers and waits for them all; while
/// they run the calling thread runs the wait hook when it is installed for it. Where the pool
/// has no worker, the calling thread runs them all itself; a worker of the pool takes pieces
/// itself too, as every worker may be waiting in a loop of its own. Failures of a body are the
/// body's to catch; a failure of the hook is rethrown once all are done.
void RunOnWorkers(int pieces, const std::function<void(int)>& body) {
    Batch batch(Pool(), PoolLane::Workers, pieces, body);
    if (batch.Offered() == 0 || Pool().OnLane(PoolLane::Workers)) {
        while (batch.RunNextHere()) {
        }
    }
    const std::exception_ptr hookFailure = WaitServing(batch);
    if (hookFailure)
        std::rethrow_exception(hookFailure);
}

/// Runs `work` on the pool's thread aside, which takes the pieces a window's thread sends aside
/// one at a time (RunOnWorker: a picture read or written, a file copied): a piece costs a
/// hand-over, not a thread's start and end, which on a small job add up to more than the
/// window's serving does. Waits for it, serving the window meanwhile; rethrows what the work
/// threw, then a failure of the hook. False, with nothing run, when the pool has no such thread.
bool RunAside(const std::function<void()>& work) {
    std::exception_ptr failure;
    Batch batch(Pool(), PoolLane::Aside, 1, [&](int) {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (batch.Offered() == 0)
        return false;
    const std::exception_ptr hookFailure = WaitServing(batch);
    if (failure)
        std::rethrow_exception(failure);
    if (hookFailure)
        std::rethrow_exception(hookFailure);
    return true;
}

}  // namespace

void ParallelFor(int count, const std::function<void(int)>& work, int threads) {
    if (threads <= 0)
        threads = WorkerCount();
    threads = std::min(threads, count);
    // One piece of work runs here, unless this thread has a window to serve meanwhile: then on
    // the pool's thread aside, or where there is none, on a worker.
    if (threads <= 0 || (threads == 1 && !WaitsRunTheHook())) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    if (threads == 1 && RunAside([&] {
            for (int i = 0; i < count; ++i)
                work(i);
        }))
        return;
    const std::thread::id caller = std::this_thread::get_id();
    std::exception_ptr hookFailure;
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
    RunOnWorkers(threads, [&](int t) {
        // The pieces of a stride that no worker took run here: the window is served between
        // them, as it is while the workers' pieces are waited for.
        const bool here = std::this_thread::get_id() == caller && WaitsRunTheHook();
        try {
            for (int i = t; i < count && !failed.load(std::memory_order_relaxed); i += threads) {
                if (here && i != t)
                    RunHook(hookFailure);
                work(i);
            }
        } catch (...) {
            failures[static_cast<std::size_t>(t)] = std::current_exception();
            failed.store(true, std::memory_order_relaxed);
        }
    });
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    if (hookFailure)
        std::rethrow_exception(hookFailure);
}

void RunOnWorker(const std::function<void()>& work) {
    ParallelFor(
        1, [&](int) { work(); }, 1);
}

void ForEachBand(int rows, int bandRows, std::int64_t pixels,
                 const std::function<void(int first, int end)>& work) {
    if (rows <= 0)
        return;
    bandRows = std::max(bandRows, 1);
    const int bands = rows / bandRows + (rows % bandRows != 0 ? 1 : 0);
    const auto band = [&](int b) {
        const int first = b * bandRows;
        work(first, first + std::min(bandRows, rows - first));
    };
    const int threads = pixels >= kWorkerPixels ? std::min(WorkerCount(), bands) : 1;
    if (threads <= 1) {
        for (int b = 0; b < bands; ++b) {
            if (b == 0 ? StopRequested() : StopBetweenBands())
                throw ThreadEndException();
            band(b);
        }
        return;
    }
    // Each worker looks at the stop before each of its bands: a stop ends the work within a
    // band on every worker, whichever band each of them is in.
    ParallelFor(
        bands,
        [&](int b) {
            ThrowIfStopped();
            band(b);
        },
        threads);
}

bool StopBetweenBands() noexcept {
    if (WaitsRunTheHook()) {
        // The loop's handlers report their own failures; what escapes them here is dropped,
        // as the work between whose bands it ran cannot take it.
        std::exception_ptr ignored;
        RunHook(ignored);
    }
    return StopRequested();
}

bool ServesWhileWaiting() noexcept {
    return WaitsRunTheHook();
}

std::function<void()> SetWaitHook(std::function<void()> hook) {
    // Out of the waits' sight while it changes.
    g_waitHookThread.store(std::thread::id(), std::memory_order_release);
    auto old = std::move(g_waitHook);
    g_waitHook = std::move(hook);
    if (g_waitHook)
        g_waitHookThread.store(std::this_thread::get_id(), std::memory_order_release);
    return old;
}

}  // namespace platform
