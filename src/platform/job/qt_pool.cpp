#include "platform/job/qt_pool.h"

#include "platform/base/out_of_memory.h"

#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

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
std::atomic<bool> g_sessionBusHasNoThread{false};
// -1 unless PrepareQtPool counted, for a window, the threads that can start beside the pool's.
std::atomic<int> g_threadsForQtServices{-1};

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

int StartQtPool(QtPoolStart start, QtPoolRoom room) {
    FitHeapsToAddressLimit();
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool)
        return 0;
    pool->setStackSize(static_cast<uint>(kPoolStackBytes));
    pool->setExpiryTimeout(-1);
    const int wanted =
        std::max(pool->maxThreadCount(), 1) + (room == QtPoolRoom::PictureWorkAndWindow ? 1 : 0);
    pool->setMaxThreadCount(wanted);
    const bool surely = ThreadsSurelyStart();
    // Nothing keeps a thread from starting: the pool starts its own as work comes, and keeps
    // them, and a job does not wait for them at start-up.
    if (surely && start == QtPoolStart::WhenLimited)
        return wanted;
    int threads = wanted;
    if (!surely && room == QtPoolRoom::PictureWork) {
        // Batch mode starts none of Qt's services: every thread that can start is the pool's.
        threads = ThreadsThatCanStart(wanted);
    } else if (!surely) {
        // First the X connection's reader, without which no window works; then one thread
        // for the pool, which keeps the window served while a job's picture work runs aside;
        // then the session bus; the rest for the pool. With none for the pool, Qt must find
        // none (the program answers its call for it) and paints where it is asked to.
        const int free = ThreadsThatCanStart(wanted + kQtServiceThreads);
        threads = free < 2 ? 0 : std::max(1, free - kQtServiceThreads);
        g_threadsForQtServices.store(free - threads);
        // The menu bar would ask the session bus for a global menu, and the accessibility
        // bridge for its bus as the first widget changes: both would wait for ever for the
        // bus connection's thread (SessionBusHasNoThread).
        if (free - threads < kQtServiceThreads) {
            QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
            g_sessionBusHasNoThread.store(true);
        }
    }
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

int PrepareQtPool(QtPoolStart start, QtPoolRoom room) {
    static std::once_flag once;
    std::call_once(once, [start, room] { g_qtPoolThreads.store(StartQtPool(start, room)); });
    return g_qtPoolThreads.load();
}

bool QtPoolHasThreads() noexcept {
    return g_qtPoolThreads.load() != 0;
}

bool SessionBusHasNoThread() noexcept {
    return g_sessionBusHasNoThread.load();
}

int ThreadsForQtServices() noexcept {
    return g_threadsForQtServices.load();
}

bool QtPoolHoldsDeadThreads() noexcept {
    return g_qtPoolDeadThreads.load();
}

void RequireQtPoolFor(std::int64_t width, std::int64_t height) {
    if (QtPoolHasThreads() || (height < kQtSplitRows && width * height < kQtSplitPixels))
        return;
    // Qt finds no pool (the program answers its call for it with none): it does the work
    // where it is asked to, and waits for no thread.
    if (!QThreadPool::globalInstance())
        return;
    throw OutOfMemoryException("Not enough memory for a picture of " + std::to_string(width) +
                               " x " + std::to_string(height) +
                               " pixels: no thread can be started to work on it.");
}

}  // namespace platform
