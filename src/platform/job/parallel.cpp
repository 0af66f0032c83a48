#include "platform/job/parallel.h"

#include "platform/base/out_of_memory.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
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
    while (!changed.wait_for(lock, kWaitTurn, done)) {
        lock.unlock();
        if (!hookFailure) {
            t_inWaitHook = true;
            try {
                g_waitHook();
            } catch (...) {
                hookFailure = std::current_exception();
            }
            t_inWaitHook = false;
        }
        lock.lock();
    }
    return hookFailure;
}

/// Starts `threads` threads, each running body(t), and waits for them all; while they run
/// the calling thread runs the wait hook when it is installed for it. Failures of a body are
/// the body's to catch; a failure of the hook is rethrown once all are done.
void RunThreads(int threads, const std::function<void(int)>& body) {
    std::mutex mutex;
    std::condition_variable finished;
    int running = threads;
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads));
    int started = 0;
    try {
        for (; started < threads; ++started)
            pool.emplace_back([&, t = started] {
                body(t);
                const std::lock_guard<std::mutex> lock(mutex);
                if (--running == 0)
                    finished.notify_one();
            });
    } catch (const std::system_error&) {
        // No thread to be had (a process at its limit): the rest of the work runs here.
        {
            const std::lock_guard<std::mutex> lock(mutex);
            running -= threads - started;
        }
        for (int t = started; t < threads; ++t)
            body(t);
    }
    const std::exception_ptr hookFailure =
        WaitServing(mutex, finished, [&] { return running == 0; });
    for (auto& thread : pool)
        thread.join();
    if (hookFailure)
        std::rethrow_exception(hookFailure);
}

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

// A pool thread runs Qt's image routines and the decoding, scaling and writing that RunAside
// sends it, none of which goes deep; the default of 8 MiB (RLIMIT_STACK) would take address
// space that a limit on it leaves for pictures.
constexpr std::size_t kPoolStackBytes = std::size_t{4} << 20;

// How long the warm-up waits for a pool thread that was started to take up its task. They
// take it up at once; the wait ends sooner when every one has.
constexpr std::chrono::seconds kWarmUpWait{2};

// -1 until PrepareQtPool has run, then the threads the pool holds.
std::atomic<int> g_qtPoolThreads{-1};
std::atomic<bool> g_qtPoolDeadThreads{false};

/// Threads that wait until it opens, then end. Shared with them, since a task handed to a
/// thread that never started is never run, and so never lets go of it.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    bool open = false;

    void Arrive() {
        std::unique_lock<std::mutex> lock(mutex);
        ++arrived;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void Open() {
        const std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

void* ArriveAtGate(void* gate) {
    static_cast<Gate*>(gate)->Arrive();
    return nullptr;
}

/// The threads of this process as the system counts them, or -1 when it does not say.
int ProcessThreads() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    int threads = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "Threads: %d", &threads) == 1)
            break;
    }
    std::fclose(status);
    return threads;
}

/// How many threads with the pool's stacks this process can have at once, up to `wanted`:
/// they are started, held until the last has been tried, and ended again.
int ThreadsThatCanStart(int wanted) {
    const int before = ProcessThreads();
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return 0;
    pthread_attr_setstacksize(&attributes, kPoolStackBytes);
    Gate gate;
    std::vector<pthread_t> started;
    started.reserve(static_cast<std::size_t>(wanted));
    for (int i = 0; i < wanted; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, &attributes, &ArriveAtGate, &gate) != 0)
            break;
        started.push_back(thread);
    }
    pthread_attr_destroy(&attributes);
    gate.Open();
    for (const pthread_t thread : started)
        pthread_join(thread, nullptr);
    // A joined thread still counts against the process limit for a moment, until the system
    // has let go of it: the pool's threads would find no room.
    const auto deadline = std::chrono::steady_clock::now() + kWarmUpWait;
    while (before >= 0 && ProcessThreads() > before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return static_cast<int>(started.size());
}

// Under a limit on the address space, the heap of each thread that allocates takes 64 MiB of
// it (glibc's arenas), reserved whether used or not: a dozen threads would leave a job too
// little for its pictures. Two heaps share the threads then, unless the user chose otherwise.
void FitHeapsToAddressLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        std::getenv("MALLOC_ARENA_MAX"))
        return;
    mallopt(M_ARENA_MAX, 2);
}

/// True when a pids limit of this process's control group, or of a group above it, is set.
/// Both layouts: the pids hierarchy of its own ("N:pids:/path") and the unified one
/// ("0::/path").
bool CgroupLimitsTasks() {
    std::FILE* listing = std::fopen("/proc/self/cgroup", "r");
    if (!listing)
        return true;  // unknown: the threads are counted instead
    // Each group's folder, below the folder of its hierarchy.
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> groups;
    char line[4096];
    while (std::fgets(line, sizeof line, listing)) {
        std::string entry(line);
        if (!entry.empty() && entry.back() == '\n')
            entry.pop_back();
        const std::size_t first = entry.find(':');
        const std::size_t second =
            first == std::string::npos ? std::string::npos : entry.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = entry.substr(first + 1, second - first - 1);
        const std::string path = entry.substr(second + 1);
        std::filesystem::path hierarchy;
        if (controllers == "pids")
            hierarchy = "/sys/fs/cgroup/pids";
        else if (controllers.empty() && entry.compare(0, 2, "0:") == 0)
            hierarchy = "/sys/fs/cgroup";
        else
            continue;
        groups.emplace_back(hierarchy, (hierarchy / path.substr(1)).lexically_normal());
    }
    std::fclose(listing);
    for (const auto& [hierarchy, leaf] : groups) {
        // The group's own limit and those of the groups above it, up to the hierarchy's root.
        for (std::filesystem::path group = leaf;; group = group.parent_path()) {
            if (std::FILE* max = std::fopen((group / "pids.max").c_str(), "r")) {
                char value[32] = {};
                const bool read = std::fgets(value, sizeof value, max) != nullptr;
                std::fclose(max);
                if (!read || std::string(value).rfind("max", 0) != 0)
                    return true;
            }
            if (group.native().size() <= hierarchy.native().size() || group.parent_path() == group)
                break;
        }
    }
    return false;
}

/// True when nothing may keep this process from starting threads: no limit on its address
/// space, on the tasks of a user it binds, or on its control group's tasks. Counting the
/// threads that can start costs a few milliseconds, which every batch job would pay.
bool ThreadsSurelyStart() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY)
        return false;
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 ||
        (limit.rlim_cur != RLIM_INFINITY && ::geteuid() != 0))
        return false;
    return !CgroupLimitsTasks();
}

int StartQtPool(QtPoolStart start) {
    FitHeapsToAddressLimit();
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool)
        return 0;
    pool->setStackSize(static_cast<uint>(kPoolStackBytes));
    pool->setExpiryTimeout(-1);
    const int wanted = std::max(pool->maxThreadCount(), 1);
    const bool surely = ThreadsSurelyStart();
    // Nothing keeps a thread from starting: the pool starts its own as work comes, and keeps
    // them, and a job does not wait for them at start-up.
    if (surely && start == QtPoolStart::WhenLimited)
        return wanted;
    const int threads = surely ? wanted : ThreadsThatCanStart(wanted);
    // A pool that is never given work never tries to start a thread, so it holds no thread
    // that never started.
    if (threads == 0)
        return 0;
    pool->setMaxThreadCount(threads);
    // Each task holds its thread until all are started, so that each one starts a thread of
    // its own; the threads then wait in the pool for work, for good.
    const auto gate = std::make_shared<Gate>();
    for (int i = 0; i < threads; ++i)
        pool->start([gate] { gate->Arrive(); });
    int live = 0;
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->changed.wait_for(lock, kWarmUpWait, [&] { return gate->arrived == threads; });
        live = gate->arrived;
    }
    gate->Open();
    if (live < threads) {
        // A thread that could be started a moment ago could not be now. The pool counts the
        // one that never started as busy for good: a release for each makes its count of
        // free threads true, and the limit keeps it from starting another.
        g_qtPoolDeadThreads.store(true);
        for (int i = live; i < threads; ++i)
            pool->releaseThread();
        if (live > 0)
            pool->setMaxThreadCount(live);
    }
    return live;
}

}  // namespace

int PrepareQtPool(QtPoolStart start) {
    static std::once_flag once;
    std::call_once(once, [start] { g_qtPoolThreads.store(StartQtPool(start)); });
    return g_qtPoolThreads.load();
}

bool QtPoolHasThreads() noexcept {
    return g_qtPoolThreads.load() != 0;
}

bool QtPoolHoldsDeadThreads() noexcept {
    return g_qtPoolDeadThreads.load();
}

void RequireQtPoolFor(std::int64_t width, std::int64_t height) {
    if (QtPoolHasThreads() || (height < kQtSplitRows && width * height < kQtSplitPixels))
        return;
    throw OutOfMemoryException("Not enough memory for a picture of " + std::to_string(width) +
                               " x " + std::to_string(height) +
                               " pixels: no thread can be started to work on it.");
}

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
    // One piece of work runs here, unless this thread has a window to serve meanwhile.
    if (threads <= 0 || (threads == 1 && !WaitsRunTheHook())) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(threads));
    RunThreads(threads, [&](int t) {
        try {
            for (int i = t; i < count; i += threads)
                work(i);
        } catch (...) {
            failures[static_cast<std::size_t>(t)] = std::current_exception();
        }
    });
    for (const auto& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}

bool ServesWhileWaiting() noexcept {
    return WaitsRunTheHook();
}

void RunAside(const std::function<void()>& work) {
    QThreadPool* qtPool = QThreadPool::globalInstance();
    if (!WaitsRunTheHook() || !qtPool || !QtPoolHasThreads()) {
        work();
        return;
    }
    // The work runs on a thread of Qt's own pool. Qt's image routines (smooth scaling, format
    // conversions) split a large picture over that pool, queueing every part of it at once;
    // the window's painting uses the same pool and would wait behind them all, for seconds
    // on a large bitmap. From a thread of the pool they run on that thread alone, and the
    // pool stays free for the window.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    qtPool->start([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_one();
    });
    const std::exception_ptr hookFailure = WaitServing(mutex, finished, [&] { return done; });
    if (hookFailure)
        std::rethrow_exception(hookFailure);
    if (failure)
        std::rethrow_exception(failure);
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
