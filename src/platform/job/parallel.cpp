#include "platform/job/parallel.h"

#include "platform/base/exceptions.h"
#include "platform/job/signals.h"
#include "platform/job/thread_memory.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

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

/// Waits until `done` holds (checked under `mutex`, signalled through `changed`); while it
/// waits the calling thread runs the wait hook when it is installed for it, about every
/// kWaitTurn. A failure of the hook is returned, and the hook is not run again after it.
std::exception_ptr WaitServing(std::mutex& mutex, std::condition_variable& changed,
                               const std::function<bool()>& done) {
    std::exception_ptr hookFailure;
    std::unique_lock<std::mutex> lock(mutex);
    if (!WaitsRunTheHook()) {
        changed.wait(lock, done);
        return hookFailure;
    }
    // The wait's start is the loop's best turn, when one is due: the workers go on while the
    // window paints, where a turn taken from the job's own work would hold it up.
    if (!done()) {
        lock.unlock();
        RunHook(hookFailure);
        lock.lock();
    }
    while (!changed.wait_for(lock, kWaitTurn, done)) {
        lock.unlock();
        RunHook(hookFailure);
        lock.lock();
    }
    return hookFailure;
}

void* RunBody(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}

/// Starts a thread that runs `body`, which must outlive it, on a stack of kWorkerStackBytes
/// (thread_memory.h counts it so); false when no thread can be had (a process at its limit).
bool StartThread(const std::function<void()>& body, pthread_t& thread) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
    const int failed =
        pthread_create(&thread, &attributes, &RunBody, const_cast<std::function<void()>*>(&body));
    pthread_attr_destroy(&attributes);
    return failed == 0;
}

/// Starts `threads` threads, each running body(t), and waits for them all; while they run
/// the calling thread runs the wait hook when it is installed for it. Failures of a body are
/// the body's to catch; a failure of the hook is rethrown once all are done.
void RunThreads(int threads, const std::function<void(int)>& body) {
    std::mutex mutex;
    std::condition_variable finished;
    int running = threads;
    std::vector<std::function<void()>> bodies;
    bodies.reserve(static_cast<std::size_t>(threads));
    std::vector<pthread_t> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    int started = 0;
    for (; started < threads; ++started) {
        bodies.emplace_back([&, t = started] {
            body(t);
            const std::lock_guard<std::mutex> lock(mutex);
            if (--running == 0)
                finished.notify_one();
        });
        pthread_t thread;
        if (!StartThread(bodies.back(), thread))
            break;
        pool.push_back(thread);
    }
    if (started < threads) {
        // No thread to be had: the rest of the work runs here.
        {
            const std::lock_guard<std::mutex> lock(mutex);
            running -= threads - started;
        }
        for (int t = started; t < threads; ++t)
            body(t);
    }
    const std::exception_ptr hookFailure =
        WaitServing(mutex, finished, [&] { return running == 0; });
    for (const pthread_t thread : pool)
        pthread_join(thread, nullptr);
    if (hookFailure)
        std::rethrow_exception(hookFailure);
}

/// The thread that takes the pieces of work a window's thread sends aside one at a time
/// (RunOnWorker: a picture read or written, a file copied). It is started at its first piece
/// and kept to the process's end, so that a piece costs a hand-over, not a thread's start and
/// end, which on a small job add up to more than the window's serving does. Only the thread
/// that serves a window sends it work, and never from inside its hook, so it holds one piece
/// at most; its state is never destroyed, as the thread outlives static destruction.
class AsideThread {
public:
    static AsideThread& Instance() {
        static AsideThread* const aside = new AsideThread;
        return *aside;
    }

    /// Runs `work` there and waits for it, serving the window meanwhile; rethrows what the
    /// work threw, then a failure of the hook. False, with nothing run, when the thread cannot
    /// be had (a process at its thread limit) or holds a piece already.
    bool Run(const std::function<void()>& work) {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_work)
                return false;
            if (!m_started) {
                pthread_t thread;
                if (!StartThread(m_serve, thread))
                    return false;
                pthread_detach(thread);
                m_started = true;
            }
            m_work = &work;
            m_done = false;
        }
        m_changed.notify_all();
        const std::exception_ptr hookFailure =
            WaitServing(m_mutex, m_changed, [this] { return m_done; });
        std::exception_ptr failure;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            failure = std::exchange(m_failure, nullptr);
            m_work = nullptr;
        }
        if (failure)
            std::rethrow_exception(failure);
        if (hookFailure)
            std::rethrow_exception(hookFailure);
        return true;
    }

private:
    AsideThread() = default;

    void Serve() {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_work && !m_done; });
            const std::function<void()>& work = *m_work;
            lock.unlock();
            std::exception_ptr failure;
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            m_failure = failure;
            m_done = true;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::function<void()>* m_work = nullptr;  // the piece under way, if any
    bool m_done = false;
    std::exception_ptr m_failure;
    bool m_started = false;
    const std::function<void()> m_serve = [this] { Serve(); };
};

/// The cores this thread may run on: its affinity where the system tells it, else every core.
unsigned UsableCores() noexcept {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

}  // namespace

int WorkerCount() noexcept {
    const unsigned cores = UsableCores();
    int count = cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
    // A lower count asked for by the environment: a shared machine, or a fuzzer, where a new
    // thread for every picture costs more than the work and blurs its coverage.
    if (const char* asked = std::getenv("MALVOREN_WORKERS")) {
        char* end = nullptr;
        const long n = std::strtol(asked, &end, 10);
        if (end != asked && *end == '\0' && n >= 1 && n < count)
            count = static_cast<int>(n);
    }
    return count;
}

void ParallelFor(int count, const std::function<void(int)>& work, int threads) {
    if (threads <= 0)
        threads = WorkerCount();
    threads = std::min(threads, count);
    // One piece of work runs here, unless this thread has a window to serve meanwhile: then on
    // the kept thread aside, or where that cannot be had, on a thread of its own.
    if (threads <= 0 || (threads == 1 && !WaitsRunTheHook())) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    if (threads == 1 && AsideThread::Instance().Run([&] {
            for (int i = 0; i < count; ++i)
                work(i);
        }))
        return;
    const std::thread::id caller = std::this_thread::get_id();
    std::exception_ptr hookFailure;
    std::atomic<bool> failed{false};
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
    RunThreads(threads, [&](int t) {
        // The pieces of a thread that could not be started run here: the window is served
        // between them, as it is while the workers' pieces are waited for.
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
