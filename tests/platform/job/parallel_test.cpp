#include "platform/job/parallel.h"

#include "support/busy_machine.h"
#include "support/scoped_env.h"
#include "support/thread_stack.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <QImage>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(ParallelFor, RunsEveryIndexOnceWhateverTheThreadCount) {
    for (const int threads : {0, 1, 3, 64}) {
        std::vector<std::atomic<int>> runs(10);
        platform::ParallelFor(
            10, [&](int i) { runs[static_cast<std::size_t>(i)]++; }, threads);
        for (const auto& r : runs)
            EXPECT_EQ(r.load(), 1) << threads << " threads";
    }
}

TEST(ParallelFor, RethrowsTheFailureOfAPieceOfWork) {
    EXPECT_THROW(platform::ParallelFor(
                     8,
                     [](int i) {
                         if (i == 5)
                             throw std::runtime_error("five");
                     },
                     4),
                 std::runtime_error);
}

// A loop inside a loop: every worker of the pool may wait in a loop of its own, whose strides
// no other worker is free to take. The worker takes them itself, and no loop waits for ever.
TEST(ParallelFor, LoopsInsideLoopsNeverWaitForAWorkerNoneCanFree) {
    const int workers = platform::ProgramPool().Threads(platform::PoolLane::Workers);
    ASSERT_GE(workers, 1) << "no thread could be started here";
    std::atomic<int> inner{0};
    // Each outer stride holds its worker until every worker holds one, so that none is free.
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    std::atomic<bool> allHeld{true};
    platform::ParallelFor(
        workers,
        [&](int) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                ++holding;
                changed.notify_all();
                // The deadline only keeps a broken build from hanging: no measure of speed.
                if (!changed.wait_for(lock, std::chrono::seconds(30),
                                      [&] { return holding == workers; }))
                    allHeld = false;
            }
            platform::ParallelFor(
                4, [&](int) { inner++; }, 4);
        },
        workers);
    EXPECT_TRUE(allHeld.load());
    EXPECT_EQ(inner.load(), 4 * workers);
}

/// The cores the system lets this thread run on.
int AffinityCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return CPU_COUNT(&set);
}

TEST(WorkerCount, TheEnvironmentOnlyLowersIt) {
    const int all = std::min(AffinityCores(), 64);
    struct Case {
        const char* name;
        const char* value;
        int expected;
    };
    const Case cases[] = {
        {"one", "1", 1},
        {"zero is ignored", "0", all},
        {"negative is ignored", "-2", all},
        {"not a number is ignored", "two", all},
        {"trailing text is ignored", "1x", all},
        {"more than the cores gives the cores", "100000", all},
    };
    for (const Case& c : cases) {
        ScopedEnv env("MALVOREN_WORKERS", c.value);
        EXPECT_EQ(platform::WorkerCount(), c.expected) << c.name;
    }
    ScopedEnv unset("MALVOREN_WORKERS", std::nullopt);
    EXPECT_EQ(platform::WorkerCount(), all);
}

TEST(WorkerCount, FollowsTheCoresThisThreadMayUse) {
    // As under taskset or a container's cpuset: one core of the machine.
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    ScopedEnv unset("MALVOREN_WORKERS", std::nullopt);
    const int count = platform::WorkerCount();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(count, 1);
}

/// Installs a wait hook for the test's thread and removes it again.
class WaitHookTest : public ::testing::Test {
protected:
    void TearDown() override { platform::SetWaitHook({}); }

    /// Installs a hook that counts its runs.
    void InstallCountingHook(std::function<void()> also = {}) {
        platform::SetWaitHook([this, also] {
            if (also)
                also();
            const std::lock_guard<std::mutex> lock(mutex);
            ++hookRuns;
        });
    }
    /// Waits (in a worker) until the hook has run `n` times; false when it never does.
    bool AwaitHook(int n) {
        return testsupport::WaitUntil([&] {
            const std::lock_guard<std::mutex> lock(mutex);
            return hookRuns >= n;
        });
    }

    std::mutex mutex;
    int hookRuns = 0;
};

TEST_F(WaitHookTest, WithoutAHookWorkOnAWorkerRunsHereAndOnePieceOfWorkToo) {
    const auto here = std::this_thread::get_id();
    std::thread::id ranOn;
    platform::RunOnWorker([&] { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, here);
    platform::ParallelFor(
        1, [&](int) { ranOn = std::this_thread::get_id(); }, 1);
    EXPECT_EQ(ranOn, here);
}

TEST_F(WaitHookTest, TheWaitingThreadRunsTheHookWhileTheWorkRunsElsewhere) {
    InstallCountingHook();
    const auto here = std::this_thread::get_id();
    // The work ends only once the hook has run twice: the waiting thread ran it meanwhile.
    bool sawTwoRuns = false;
    std::thread::id ranOn;
    platform::RunOnWorker([&] {
        ranOn = std::this_thread::get_id();
        sawTwoRuns = AwaitHook(2);
    });
    EXPECT_NE(ranOn, here);
    EXPECT_TRUE(sawTwoRuns);

    std::vector<std::atomic<int>> runs(6);
    platform::ParallelFor(
        6,
        [&](int i) {
            EXPECT_NE(std::this_thread::get_id(), here);
            if (i == 0) {
                EXPECT_TRUE(AwaitHook(3));
            }
            runs[static_cast<std::size_t>(i)]++;
        },
        3);
    for (const auto& r : runs)
        EXPECT_EQ(r.load(), 1);
}

// Pieces run on a thread count here; a thread started afresh begins at 0, even where it
// takes the id of one that ended.
thread_local int t_piecesRunHere = 0;

// A window's thread sends its pieces to one thread kept for them, not to a new thread each
// time (whose start and end cost a small job more than its window does); a piece that fails
// leaves it to take the next.
TEST_F(WaitHookTest, PiecesSentAsideOneByOneGoToOneKeptThreadThatOutlivesAFailure) {
    InstallCountingHook();
    const auto here = std::this_thread::get_id();
    std::thread::id ranOn;
    int before = -1;
    int after = -1;
    platform::RunOnWorker([&] {
        ranOn = std::this_thread::get_id();
        before = t_piecesRunHere++;
    });
    EXPECT_THROW(platform::RunOnWorker([] {
                     ++t_piecesRunHere;
                     throw std::logic_error("the piece failed");
                 }),
                 std::logic_error);
    platform::ParallelFor(
        1, [&](int) { after = t_piecesRunHere++; }, 1);
    EXPECT_NE(ranOn, here);
    // The third piece on the thread that ran the other two, whatever it had run before.
    EXPECT_EQ(after, before + 2);
}

// The workers of a loop and the thread aside run on stacks of 4 MiB (4,194,304 bytes), the
// size the check of a job's memory counts, whatever the system's default (8 MiB under
// `ulimit -s 8192`).
TEST_F(WaitHookTest, WorkersRunOnStacksOfFourMebibytes) {
    constexpr std::size_t kFourMiB = std::size_t{4} << 20;
    std::vector<std::size_t> stacks(4);
    const auto here = std::this_thread::get_id();
    std::atomic<int> elsewhere{0};
    platform::ParallelFor(
        4,
        [&](int i) {
            stacks[static_cast<std::size_t>(i)] = testsupport::StackOfThisThread();
            elsewhere += std::this_thread::get_id() != here ? 1 : 0;
        },
        4);
    EXPECT_EQ(elsewhere.load(), 4);
    for (const std::size_t stack : stacks)
        EXPECT_EQ(stack, kFourMiB);
    InstallCountingHook();
    std::size_t aside = 0;
    platform::RunOnWorker([&] { aside = testsupport::StackOfThisThread(); });
    EXPECT_EQ(aside, kFourMiB);
}

TEST_F(WaitHookTest, OnlyTheInstallingThreadServesAndNeverInsideItsOwnHook) {
    std::vector<std::thread::id> nestedRanOn;
    InstallCountingHook([&] {
        // Work started from inside the hook waits without running the hook again.
        platform::RunOnWorker([&] { nestedRanOn.push_back(std::this_thread::get_id()); });
    });
    const auto here = std::this_thread::get_id();
    std::thread::id innerRanOn;
    platform::RunOnWorker([&] {
        // Another thread's waits run no hook, and its RunOnWorker works where it is.
        const auto worker = std::this_thread::get_id();
        platform::RunOnWorker([&] { innerRanOn = std::this_thread::get_id(); });
        EXPECT_EQ(innerRanOn, worker);
        EXPECT_TRUE(AwaitHook(1));
    });
    ASSERT_FALSE(nestedRanOn.empty());
    for (const auto& id : nestedRanOn)
        EXPECT_EQ(id, here);
}

TEST_F(WaitHookTest, AFailingHookIsRethrownOnceTheWorkIsDone) {
    platform::SetWaitHook([this] {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++hookRuns;
        }
        throw std::runtime_error("the hook failed");
    });
    bool workDone = false;
    // The work goes on after the hook has failed, and the failure waits for it.
    EXPECT_THROW(platform::RunOnWorker([&] { workDone = AwaitHook(1); }), std::runtime_error);
    EXPECT_TRUE(workDone);
    EXPECT_EQ(hookRuns, 1);  // a failed hook is not run again
    // The work's own failure travels back as well.
    platform::SetWaitHook([] {});
    EXPECT_THROW(platform::RunOnWorker([] { throw std::logic_error("the work failed"); }),
                 std::logic_error);
}

}  // namespace
