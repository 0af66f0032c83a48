#include "platform/job/thread_memory.h"

#include "platform/job/parallel.h"
#include "platform/threads/thread_pool.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace platform {
namespace {

// The heaps FitHeapsToAddressLimit allowed; 0 until it allowed fewer than glibc's own.
std::atomic<int> g_heapLimit{0};

// The guard page below each thread's stack, which glibc maps on top of the size asked for.
std::uint64_t GuardBytes() noexcept {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::uint64_t>(page) : 4096;
}

}  // namespace

std::uint64_t WorkerAddressSpace(int workers, int heaps) noexcept {
    if (workers <= 0)
        return 0;
    const auto threads = static_cast<std::uint64_t>(workers);
    // glibc's own limit (eight heaps a core) is never below a heap for each of the job's
    // workers, which are one a core at most.
    const std::uint64_t ownHeaps =
        heaps < 1 ? threads
                  : std::min<std::uint64_t>(threads, static_cast<std::uint64_t>(heaps - 1));
    return threads * (kThreadStackBytes + GuardBytes() + kWorkerBandBytes) +
           ownHeaps * kHeapReserveBytes;
}

int HeapLimit() noexcept {
    if (const char* asked = std::getenv("MALLOC_ARENA_MAX")) {
        char* end = nullptr;
        const long n = std::strtol(asked, &end, 10);
        // glibc takes what strtoul makes of it, and 0 as no limit of the user's.
        if (end != asked && n > 0)
            return static_cast<int>(std::min<long>(n, 1 << 20));
        return 0;
    }
    return g_heapLimit.load();
}

void FitHeapsToAddressLimit() noexcept {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        std::getenv("MALLOC_ARENA_MAX"))
        return;
    if (mallopt(M_ARENA_MAX, 1) == 1)
        g_heapLimit.store(1);
}

std::uint64_t JobWorkersAddressSpace() noexcept {
    const int workers = WorkerCount();
    const bool aside = ServesWhileWaiting();
    // The pool's threads were started with the program: their stacks lie in the address space
    // in use already, beside which the room is measured, and are not counted twice.
    const ThreadPool& pool = ProgramPool();
    const int started = std::min(workers, pool.Threads(PoolLane::Workers)) +
                        (aside ? std::min(1, pool.Threads(PoolLane::Aside)) : 0);
    return WorkerAddressSpace(workers + (aside ? 1 : 0), HeapLimit()) -
           static_cast<std::uint64_t>(started) * (kThreadStackBytes + GuardBytes());
}

}  // namespace platform
