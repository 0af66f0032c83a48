#include "platform/job/qt_pool.h"

#include "platform/base/memory_limits.h"
#include "platform/job/thread_memory.h"
#include "platform/threads/thread_pool.h"

#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// How long the warm-up waits for a pool thread that was started to take up its task. They
// take it up at once; the wait ends sooner when every one has.
constexpr std::chrono::seconds kWarmUpWait{2};

// -1 until PrepareQtPool has run, then the threads the pool holds.
std::atomic<int> g_qtPoolThreads{-1};
std::atomic<bool> g_qtPoolDeadThreads{false};
// What PrepareQtPool found: the threads that could start beside the calling thread (-1 when it
// did not count them), and the services they were shared with. Written once, before any read.
int g_freeThreads = -1;
QtServiceThreads g_services;
// What ThreadsSurelyStart found as Qt's pool was prepared.
bool g_threadsSurelyStart = false;
// The threads with the pools' stacks that the address space holds beside the window's start
// (ThreadsTheRoomHolds), -1 when nothing limits them so; the program's pool takes what Qt's
// left of them. Written once, before the pools start.
int g_roomThreads = -1;
// True once Qt's bus thread was started ahead of the pools (SetUpRunThreads): it is one of the
// threads the window needs, though no place is kept for it any longer.
bool g_busAhead = false;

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

// The guard page glibc maps below each thread's stack.
std::uint64_t GuardBytes() noexcept {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::uint64_t>(page) : 4096;
}

// The stack of a thread started without a size of its own, as Qt starts its services': the
// system's default (RLIMIT_STACK as the process started), with its guard page.
std::uint64_t DefaultStackBytes() noexcept {
    pthread_attr_t attributes;
    std::size_t size = 0;
    if (pthread_getattr_default_np(&attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    // glibc's own default where it cannot say.
    return (size > 0 ? size : std::size_t{8} << 20) + GuardBytes();
}

/// How many threads with the pool's stacks this process can have at once, up to `wanted`:
/// they are started, held until the last has been tried, and ended again. Their stacks are the
/// count's own, each a mapping of the pool's stack and its guard page, given back at the end:
/// stacks glibc had made would stay mapped in its cache of stacks, up to 40 MiB of address
/// space that the window's start may need.
int ThreadsThatCanStart(int wanted) {
    const int before = ProcessThreads();
    const std::size_t guard = static_cast<std::size_t>(GuardBytes());
    const std::size_t mapped = kThreadStackBytes + guard;
    Gate gate;
    std::vector<pthread_t> started;
    std::vector<void*> stacks;
    started.reserve(static_cast<std::size_t>(wanted));
    stacks.reserve(static_cast<std::size_t>(wanted));
    for (int i = 0; i < wanted; ++i) {
        void* stack = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (stack == MAP_FAILED)
            break;
        ::mprotect(stack, guard, PROT_NONE);
        pthread_attr_t attributes;
        bool made = pthread_attr_init(&attributes) == 0;
        made = made && pthread_attr_setstack(&attributes, static_cast<char*>(stack) + guard,
                                             kThreadStackBytes) == 0;
        pthread_t thread;
        made = made && pthread_create(&thread, &attributes, &ArriveAtGate, &gate) == 0;
        pthread_attr_destroy(&attributes);
        if (!made) {
            ::munmap(stack, mapped);
            break;
        }
        started.push_back(thread);
        stacks.push_back(stack);
    }
    gate.Open();
    for (const pthread_t thread : started)
        pthread_join(thread, nullptr);
    for (void* stack : stacks)
        ::munmap(stack, mapped);
    // A joined thread still counts against the process limit for a moment, until the system
    // has let go of it: the pool's threads would find no room.
    const auto deadline = std::chrono::steady_clock::now() + kWarmUpWait;
    while (before >= 0 && ProcessThreads() > before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return static_cast<int>(started.size());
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
    const CgroupLimits groups = ProcessCgroupLimits();
    return !groups.unknown && !groups.tasks;
}

int StartQtPool(QtPoolStart start, QtPoolRoom room, const QtServiceThreads& services) {
    FitHeapsToAddressLimit();
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setStackSize(static_cast<uint>(kThreadStackBytes));
    pool->setExpiryTimeout(-1);
    const int wanted =
        std::max(pool->maxThreadCount(), 1) + (room == QtPoolRoom::PictureWorkAndWindow ? 1 : 0);
    pool->setMaxThreadCount(wanted);
    const bool surely = ThreadsSurelyStart();
    g_threadsSurelyStart = surely;
    // Nothing keeps a thread from starting: the pool starts its own as work comes, and keeps
    // them, and a job does not wait for them at start-up.
    if (surely && start == QtPoolStart::WhenLimited)
        return wanted;
    g_services = services;
    int threads = wanted;
    if (!surely) {
        // Qt's services start their threads later (the display's readers as the application
        // object is made, the bus's as the first widget shows): their places are left free.
        g_freeThreads = ThreadsThatCanStart(wanted + services.Total());
        threads = PoolThreadsOf(g_freeThreads, wanted, services);
        // The window draws with one of them; the job's workers are the program's pool's.
        if (g_roomThreads >= 0)
            threads = std::min(threads, std::max(g_roomThreads / 2, std::min(g_roomThreads, 1)));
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
        // Fewer places than counted: at most the services' and the pool's live threads.
        const int found = services.Total() + live;
        g_freeThreads = g_freeThreads < 0 ? found : std::min(g_freeThreads, found);
    }
    return live;
}

/// Starts the program's own pool (thread_pool.h), once Qt's pool has its threads: all it asks
/// for where nothing limits the threads, else what the limit leaves beside Qt's pool and the
/// places of Qt's `services`, which start their threads later and wait for them as they start.
void StartOwnPool(bool window, const QtServiceThreads& services) {
    ThreadPool::Shape shape = ProgramPoolWish(window);
    if (!g_threadsSurelyStart) {
        const int free = ThreadsThatCanStart(shape.Total() + services.Total());
        shape = shape.CutTo(free - services.Total());
        if (g_roomThreads >= 0)
            shape = shape.CutTo(g_roomThreads - std::max(g_qtPoolThreads.load(), 0));
    }
    StartProgramPool(shape);
}

}  // namespace

int PoolThreadsOf(int free, int wanted, const QtServiceThreads& services) noexcept {
    const int left = free - services.Total();
    return left < 1 ? 0 : std::min(left, wanted);
}

int PrepareQtPool(QtPoolStart start, QtPoolRoom room, QtServiceThreads services) {
    static std::once_flag once;
    std::call_once(once, [start, room, services] {
        g_qtPoolThreads.store(StartQtPool(start, room, services));
    });
    return g_qtPoolThreads.load();
}

std::uint64_t WindowKeeps(std::uint64_t windowStart, const QtServiceThreads& services,
                          std::uint64_t serviceStack) noexcept {
    return windowStart + static_cast<std::uint64_t>(std::max(services.Total(), 0)) * serviceStack;
}

int ThreadsTheRoomHolds(std::optional<std::uint64_t> room, std::uint64_t kept,
                        std::uint64_t guard) noexcept {
    if (!room)
        return -1;
    if (*room <= kept)
        return 0;
    const std::uint64_t threads = (*room - kept) / (kThreadStackBytes + guard);
    return static_cast<int>(std::min<std::uint64_t>(threads, 1 << 20));
}

std::string MemoryShortage(std::uint64_t room, std::uint64_t needed) {
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
    return "not enough memory: a limit on its memory (ulimit -v, or its control group's) leaves "
           "it " +
           std::to_string(room / kMiB) + " MiB of address space, and it needs " +
           std::to_string((needed + kMiB - 1) / kMiB) + " MiB";
}

std::string SetUpRunThreads(bool window) {
    FitAddressSpaceToMemoryLimit();
    // Before the first thread, Qt's bus thread included: a heap of that thread's own reserved
    // 64 MiB (128 MiB for a moment) whenever its first allocation came, often after the room
    // below was measured, and the window's start found that much less than was kept for it.
    FitHeapsToAddressLimit();
    if (!window) {
        PrepareQtPool();
        StartOwnPool(false, {});
        return {};
    }
    const Desktop desktop = TheDesktop();
    QtServiceThreads services = QtServiceThreadsOf(desktop);
    const std::uint64_t windowStart = QtWindowStartBytes(desktop, TheQtTheme());
    // Qt's bus thread first, while no other thread comes or goes: once it runs no ask for the
    // bus can wait for it, and neither a place nor room is kept for it any longer.
    if (services.bus > 0) {
        if (!StartQtBusThread()) {
            const std::optional<std::uint64_t> room = AddressSpaceRoom();
            const std::uint64_t needed = WindowKeeps(windowStart, services, DefaultStackBytes()) +
                                         kThreadStackBytes + GuardBytes();
            if (room && *room < needed)
                return MemoryShortage(*room, needed);
            const std::string shortage = ThreadShortage(0, services);
            return shortage.empty() ? "the thread of its session bus cannot be started" : shortage;
        }
        services.bus = 0;
        g_busAhead = true;
    }
    const std::uint64_t kept = WindowKeeps(windowStart, services, DefaultStackBytes());
    const std::optional<std::uint64_t> room = AddressSpaceRoom();
    g_roomThreads = ThreadsTheRoomHolds(room, kept, GuardBytes());
    // One thread of Qt's pool to draw with, or the window cannot paint.
    if (g_roomThreads == 0)
        return MemoryShortage(*room, kept + kThreadStackBytes + GuardBytes());
    PrepareQtPool(QtPoolStart::Always, QtPoolRoom::PictureWorkAndWindow, services);
    std::string shortage = QtServicesShortage();
    // A window that cannot open ends the program at once: no thread of ours is wanted.
    if (shortage.empty())
        StartOwnPool(true, services);
    return shortage;
}

bool QtPoolHasThreads() noexcept {
    return g_qtPoolThreads.load() != 0;
}

std::string ThreadShortage(int free, const QtServiceThreads& services) {
    const int needed = services.Total() + 1;
    if (free < 0 || services.Total() == 0 || free >= needed)
        return {};
    const std::string readers =
        services.display == 1 ? "the display's reader"
                              : "the display's " + std::to_string(services.display) + " readers";
    // The bus's thread, started ahead of the rest, is no longer among those it needs.
    const std::string bus = services.bus > 0 ? ", the session bus's" : "";
    return (free == 0 ? "none" : "only " + std::to_string(free)) + " of the " +
           std::to_string(needed) + " threads it needs beside it can be started (" + readers + bus +
           " and one to draw with), under a limit on the tasks of this user or of its "
           "control group";
}

std::string QtServicesShortage() {
    if (g_qtPoolThreads.load() < 0)
        return {};
    if (g_busAhead && g_freeThreads >= 0) {
        // Said as the whole need: the bus's thread is one of them, and it runs.
        QtServiceThreads all = g_services;
        all.bus += 1;
        return ThreadShortage(g_freeThreads + 1, all);
    }
    return ThreadShortage(g_freeThreads, g_services);
}

bool QtPoolHoldsDeadThreads() noexcept {
    return g_qtPoolDeadThreads.load();
}

}  // namespace platform
