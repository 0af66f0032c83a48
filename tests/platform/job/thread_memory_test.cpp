#include "platform/job/thread_memory.h"

#include "platform/job/parallel.h"
#include "platform/threads/thread_pool.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>

namespace {

// The address space the job's workers take beside its pictures: a stack of 4 MiB each
// (4,194,304 bytes) with its guard page of 4,096 bytes above it, and 2 MiB (2,097,152 bytes) for
// the buffers of its bands, 6,295,552 bytes a worker; and a heap of 64 MiB (67,108,864 bytes) for
// each worker glibc gives one of its own, at most the heap limit less the main heap.
struct WorkerCase {
    const char* name;
    int workers;
    int heaps;
    std::uint64_t bytes;
};

const WorkerCase kWorkerCases[] = {
    // clang-format off
    {"NoWorkersTakeNothing",          0, 1,            0},
    {"OneWorkerOnTheMainHeap",        1, 1,    6'295'552},
    // 8 x 6,295,552
    {"EightWorkersOnTheMainHeap",     8, 1,   50'364'416},
    // 50,364,416 + 1 x 67,108,864: what two heaps (the main one and one other) cost
    {"TwoHeapsGiveOneWorkerItsOwn",   8, 2,  117'473'280},
    // 50,364,416 + 8 x 67,108,864 = 50,364,416 + 536,870,912: glibc's own limit, eight a core
    {"GlibcsLimitGivesEachItsOwn",    8, 0,  587'235'328},
    // 4 x 6,295,552 + 4 x 67,108,864 = 25,182,208 + 268,435,456: no more heaps than workers
    {"NoMoreHeapsThanWorkers",        4, 16, 293'617'664},
    // clang-format on
};

TEST(WorkerAddressSpaceTest, AStackEachAndAHeapEachBeyondTheMainOne) {
    if (::sysconf(_SC_PAGESIZE) != 4096)
        GTEST_SKIP() << "the rows count guard pages of 4 KiB";
    for (const WorkerCase& c : kWorkerCases)
        EXPECT_EQ(platform::WorkerAddressSpace(c.workers, c.heaps), c.bytes) << c.name;
}

// The user's MALLOC_ARENA_MAX is what glibc holds to, and so what the estimate counts; one that
// glibc does not take as a limit leaves glibc's own.
TEST(HeapLimitTest, TheUsersChoiceCounts) {
    struct Case {
        const char* name;
        const char* value;
        int heaps;
    };
    const Case cases[] = {
        // clang-format off
        {"One",       "1",    1},
        {"Four",      "4",    4},
        {"Zero",      "0",    0},
        {"NoNumber",  "many", 0},
        // clang-format on
    };
    for (const Case& c : cases) {
        const ScopedEnv arenas("MALLOC_ARENA_MAX", c.value);
        EXPECT_EQ(platform::HeapLimit(), c.heaps) << c.name;
    }
}

// What a job's check of its memory counts for its workers: WorkerAddressSpace of the workers it
// uses, and of the thread aside while a window is served, less the stack and guard page
// (4,194,304 + 4,096 = 4,198,400 bytes) of each the program's pool started with the program,
// which the address space in use holds already. The pool of this test has a worker and a thread
// aside at least.
struct JobCase {
    const char* name;
    const char* heaps;  ///< MALLOC_ARENA_MAX
    bool serving;       ///< a window's thread asks, and sends work aside
    std::uint64_t bytes;
};

const JobCase kJobCases[] = {
    // clang-format off
    // 6,295,552 - 4,198,400: the bands' buffers alone
    {"OneWorkerOnTheMainHeap",      "1", false,  2'097'152},
    // 2 x 6,295,552 - 2 x 4,198,400
    {"AndTheThreadAside",           "1", true,   4'194'304},
    // 6,295,552 + 67,108,864 - 4,198,400: a heap of its own is no stack the pool holds
    {"TwoHeapsGiveTheWorkerItsOwn", "2", false, 69'206'016},
    // clang-format on
};

TEST(JobWorkersAddressSpaceTest, StacksThePoolHoldsAreNotCountedTwice) {
    if (::sysconf(_SC_PAGESIZE) != 4096)
        GTEST_SKIP() << "the rows count guard pages of 4 KiB";
    const ScopedEnv workers("MALVOREN_WORKERS", "1");
    ASSERT_GE(platform::ProgramPool().Threads(platform::PoolLane::Workers), 1);
    ASSERT_EQ(platform::ProgramPool().Threads(platform::PoolLane::Aside), 1);
    for (const JobCase& c : kJobCases) {
        const ScopedEnv arenas("MALLOC_ARENA_MAX", c.heaps);
        if (c.serving)
            platform::SetWaitHook([] {});
        EXPECT_EQ(platform::JobWorkersAddressSpace(), c.bytes) << c.name;
        platform::SetWaitHook({});
    }
}

}  // namespace
