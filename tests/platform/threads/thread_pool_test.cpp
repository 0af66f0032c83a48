#include "platform/threads/thread_pool.h"

#include "support/busy_machine.h"
#include "support/scoped_env.h"
#include "support/thread_stack.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::Batch;
using platform::PoolLane;
using platform::ThreadPool;

// The deadlines below only keep a broken build from hanging: they are no measure of speed.
constexpr std::chrono::seconds kBound{30};

/// A door that pieces of work wait at until the test opens it, counting who came.
class Door {
public:
    void Open() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    /// Waits until the door opens; false when it never does.
    bool PassWhenOpen() {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        return m_changed.wait_for(lock, kBound, [this] { return m_open; });
    }
    /// Waits until `n` pieces wait at the door; false when they never do.
    bool AwaitWaiting(int n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kBound, [&] { return m_waiting >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

// The threads of this process, as the system lists them.
int TasksOfThisProcess() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<int>(std::distance(tasks, std::filesystem::directory_iterator{}));
}

// Waits until the system lists `n` threads of this process: a joined thread leaves the list a
// moment after its join.
bool AwaitTasks(int n) {
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (TasksOfThisProcess() != n) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// A budget cut down to what a limit leaves: the workers first, then the thread aside, then the
// upkeep, whose work a sender can best do itself.
struct CutCase {
    const char* name;
    ThreadPool::Shape wanted;
    int threads;
    ThreadPool::Shape cut;
};

const CutCase kCuts[] = {
    // clang-format off
    {"EverythingFits",          {8, 1, 1}, 20, {8, 1, 1}},
    {"ExactlyEnough",           {8, 1, 1}, 10, {8, 1, 1}},
    {"UpkeepGoesFirst",         {8, 1, 1},  9, {8, 1, 0}},
    {"ThenTheThreadAside",      {8, 1, 1},  8, {8, 0, 0}},
    {"ThenWorkers",             {8, 1, 1},  3, {3, 0, 0}},
    {"NoneLeft",                {8, 1, 1},  0, {0, 0, 0}},
    {"ShortOfTheServicesIsNone", {8, 1, 1}, -2, {0, 0, 0}},
    {"BatchAsksForWorkersOnly", {4, 0, 0},  6, {4, 0, 0}},
    // clang-format on
};

class ShapeCutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(ShapeCutTest, KeepsTheWorkersLongest) {
    EXPECT_EQ(GetParam().wanted.CutTo(GetParam().threads), GetParam().cut);
}

INSTANTIATE_TEST_SUITE_P(Cuts, ShapeCutTest, ::testing::ValuesIn(kCuts),
                         [](const auto& info) { return std::string(info.param.name); });

// Each lane runs what is posted to it on a thread of its own lane, on a stack of 4 MiB
// (4,194,304 bytes) whatever the system's default; a lane that was given no thread takes
// nothing, and its sender does the work itself.
struct LaneCase {
    const char* name;
    PoolLane lane;
    ThreadPool::Shape shape;
    int threads;
};

const LaneCase kLanes[] = {
    // clang-format off
    {"Workers", PoolLane::Workers, {3, 0, 0}, 3},
    {"Aside",   PoolLane::Aside,   {0, 1, 0}, 1},
    {"Upkeep",  PoolLane::Upkeep,  {0, 0, 1}, 1},
    // clang-format on
};

class LaneTest : public ::testing::TestWithParam<LaneCase> {};

TEST_P(LaneTest, RunsItsWorkOnItsOwnThreadsAndOthersTakeNone) {
    const LaneCase& c = GetParam();
    ThreadPool pool(c.shape);
    const PoolLane lanes[] = {PoolLane::Workers, PoolLane::Aside, PoolLane::Upkeep};
    for (const PoolLane lane : lanes)
        EXPECT_EQ(pool.Threads(lane), lane == c.lane ? c.threads : 0);

    const auto test = std::this_thread::get_id();
    std::thread::id ranOn = test;
    bool onItsLane = false;
    std::size_t stack = 0;
    std::atomic<bool> otherLaneRan{false};
    Door done;
    ASSERT_TRUE(pool.Post(c.lane, [&] {
        ranOn = std::this_thread::get_id();
        onItsLane = pool.OnLane(c.lane);
        stack = testsupport::StackOfThisThread();
        done.Open();
    }));
    for (const PoolLane lane : lanes)
        if (lane != c.lane) {
            EXPECT_FALSE(pool.Post(lane, [&] { otherLaneRan = true; }));
        }
    ASSERT_TRUE(done.PassWhenOpen());
    pool.Shutdown();
    EXPECT_NE(ranOn, test);
    EXPECT_TRUE(onItsLane);
    EXPECT_FALSE(pool.OnLane(c.lane));  // the test's own thread is no thread of the pool
    EXPECT_EQ(stack, std::size_t{4} << 20);
    EXPECT_FALSE(otherLaneRan.load());
}

INSTANTIATE_TEST_SUITE_P(Lanes, LaneTest, ::testing::ValuesIn(kLanes),
                         [](const auto& info) { return std::string(info.param.name); });

// A lane of one thread runs its work in the order it was posted; the shutdown lets it finish
// all that was queued, joins its threads, and takes nothing more.
TEST(ThreadPoolTest, OneThreadKeepsTheOrderAndTheShutdownFinishesTheQueueThenJoins) {
    const int before = TasksOfThisProcess();
    ThreadPool pool({2, 0, 1});
    ASSERT_EQ(pool.Threads(PoolLane::Workers) + pool.Threads(PoolLane::Upkeep), 3);
    ASSERT_TRUE(AwaitTasks(before + 3));

    // The first piece holds the thread until every other piece is queued behind it.
    Door queued;
    std::vector<int> order;
    ASSERT_TRUE(pool.Post(PoolLane::Upkeep, [&] { EXPECT_TRUE(queued.PassWhenOpen()); }));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(pool.Post(PoolLane::Upkeep, [&order, i] { order.push_back(i); }));
    queued.Open();
    pool.Shutdown();
    // Read after the join, with no lock: the thread that wrote it has ended.
    std::vector<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(order, expected);

    EXPECT_TRUE(AwaitTasks(before));
    EXPECT_EQ(pool.Threads(PoolLane::Upkeep), 0);
    bool ranAfter = false;
    EXPECT_FALSE(pool.Post(PoolLane::Upkeep, [&] { ranAfter = true; }));
    EXPECT_FALSE(ranAfter);
    pool.Shutdown();  // a second shutdown does nothing
}

// What a piece of work holds is let go on the thread that ran it, not by its sender: a large
// picture's memory is given back off the window's thread.
TEST(ThreadPoolTest, WhatTheWorkHoldsGoesOnTheThreadThatRanIt) {
    struct Held {
        std::thread::id* goneOn = nullptr;
        ~Held() { *goneOn = std::this_thread::get_id(); }
    };
    std::thread::id goneOn;
    std::thread::id ranOn;
    {
        ThreadPool pool({0, 0, 1});
        auto held = std::make_shared<Held>();
        held->goneOn = &goneOn;
        ASSERT_TRUE(pool.Post(PoolLane::Upkeep, [held = std::move(held), &ranOn] {
            ranOn = std::this_thread::get_id();
        }));
        EXPECT_EQ(held, nullptr);
    }  // the pool's end joins its thread
    EXPECT_NE(ranOn, std::thread::id());
    EXPECT_EQ(goneOn, ranOn);
}

// Every piece of a batch runs once, shared out to the lane's threads; where the lane has none,
// the waiting thread runs them all.
struct BatchCase {
    const char* name;
    int threads;
    int pieces;
    int offered;  ///< the lane's threads offered the pieces: one per piece, at most the lane's
};

const BatchCase kBatches[] = {
    // clang-format off
    {"NoPieces",             3,  0, 0},
    {"FewerPiecesThanThreads", 3, 2, 2},
    {"MorePiecesThanThreads", 3, 17, 3},
    {"OneThreadTakesThemAll", 1, 17, 1},
    {"NoThreadLeavesThemHere", 0, 5, 0},
    // clang-format on
};

class BatchTest : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchTest, RunsEveryPieceOnce) {
    const BatchCase& c = GetParam();
    ThreadPool pool({c.threads, 0, 0});
    ASSERT_EQ(pool.Threads(PoolLane::Workers), c.threads) << "no thread could be started here";
    const auto test = std::this_thread::get_id();
    std::vector<std::atomic<int>> runs(static_cast<std::size_t>(c.pieces));
    std::atomic<int> ranHere{0};
    Batch batch(pool, PoolLane::Workers, c.pieces, [&](int i) {
        runs[static_cast<std::size_t>(i)]++;
        ranHere += std::this_thread::get_id() == test ? 1 : 0;
    });
    EXPECT_EQ(batch.Offered(), c.offered);
    if (batch.Offered() == 0) {
        while (batch.RunNextHere()) {
        }
    }
    batch.Wait();
    for (const auto& r : runs)
        EXPECT_EQ(r.load(), 1);
    EXPECT_EQ(ranHere.load(), c.threads == 0 ? c.pieces : 0);
    EXPECT_FALSE(batch.RunNextHere());
}

INSTANTIATE_TEST_SUITE_P(Batches, BatchTest, ::testing::ValuesIn(kBatches),
                         [](const auto& info) { return std::string(info.param.name); });

// Pieces are taken in the order of their numbers, so one that waits for the piece before it
// (the PNG reader's reorderer waits for its inflater) is never taken before it, and never waits
// for ever, however few threads the lane has.
class BatchOrderTest : public ::testing::TestWithParam<int> {};

TEST_P(BatchOrderTest, APieceMayWaitForTheOneBeforeIt) {
    ThreadPool pool({GetParam(), 0, 0});
    constexpr int kPieces = 6;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> begun(kPieces, false);
    std::vector<bool> sawTheOneBefore(kPieces, false);
    Batch batch(pool, PoolLane::Workers, kPieces, [&](int i) {
        std::unique_lock<std::mutex> lock(mutex);
        begun[static_cast<std::size_t>(i)] = true;
        changed.notify_all();
        sawTheOneBefore[static_cast<std::size_t>(i)] =
            i == 0 ||
            changed.wait_for(lock, kBound, [&] { return begun[static_cast<std::size_t>(i - 1)]; });
    });
    batch.Wait();
    for (int i = 0; i < kPieces; ++i)
        EXPECT_TRUE(sawTheOneBefore[static_cast<std::size_t>(i)]) << "piece " << i;
}

INSTANTIATE_TEST_SUITE_P(Threads, BatchOrderTest, ::testing::Values(1, 2, 6),
                         [](const auto& info) { return std::to_string(info.param) + "Threads"; });

// A cancel reaches the pieces still queued: none of them begins, while the one under way ends
// as it would have.
TEST(BatchCancelTest, NoQueuedPieceBeginsAfterACancel) {
    ThreadPool pool({1, 0, 0});
    Door door;
    std::atomic<int> begun{0};
    bool firstEnded = false;
    Batch batch(pool, PoolLane::Workers, 10, [&](int i) {
        ++begun;
        if (i == 0) {
            EXPECT_TRUE(door.PassWhenOpen());
            firstEnded = true;
        }
    });
    ASSERT_TRUE(door.AwaitWaiting(1));
    batch.Cancel();
    EXPECT_FALSE(batch.RunNextHere());
    door.Open();
    batch.Wait();
    EXPECT_EQ(begun.load(), 1);
    EXPECT_TRUE(firstEnded);
}

// The program's pool is started once: the first call's shape holds for the rest of the run.
TEST(ProgramPoolTest, TheFirstStartHolds) {
    ThreadPool& pool = platform::StartProgramPool({2, 1, 0});
    EXPECT_EQ(&platform::StartProgramPool({5, 0, 1}), &pool);
    EXPECT_EQ(&platform::ProgramPool(), &pool);
    EXPECT_EQ(pool.Threads(PoolLane::Workers), 2);
    EXPECT_EQ(pool.Threads(PoolLane::Aside), 1);
    EXPECT_EQ(pool.Threads(PoolLane::Upkeep), 0);
}

// A child made by fork() (a death test, a helper process) has none of the parent's threads: work
// it sends to the program's pool runs on a pool of its own, never waits for threads it lacks.
TEST(ProgramPoolTest, AForkedChildHasAPoolOfItsOwn) {
    ThreadPool* const parents = &platform::ProgramPool();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ThreadPool& own = platform::ProgramPool();
        std::promise<void> ran;
        std::future<void> done = ran.get_future();
        const bool posted = own.Post(PoolLane::Workers, [&ran] { ran.set_value(); });
        const bool came =
            posted && done.wait_for(testsupport::kBusyMachineWait) == std::future_status::ready;
        ::_exit(&own != parents && came ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Batch mode sends nothing aside and leaves no upkeep: it asks for workers only.
struct WishCase {
    const char* name;
    bool window;
    ThreadPool::Shape shape;
};

const WishCase kWishes[] = {
    // clang-format off
    {"BatchAsksForWorkersOnly",     false, {1, 0, 0}},
    {"TheWindowAlsoAsideAndUpkeep", true,  {1, 1, 1}},
    // clang-format on
};

class WishTest : public ::testing::TestWithParam<WishCase> {};

TEST_P(WishTest, OneWorkerPerCoreItMayUse) {
    // One worker on any machine: MALVOREN_WORKERS only lowers the cores' count.
    const ScopedEnv workers("MALVOREN_WORKERS", "1");
    EXPECT_EQ(platform::ProgramPoolWish(GetParam().window), GetParam().shape);
}

INSTANTIATE_TEST_SUITE_P(Wishes, WishTest, ::testing::ValuesIn(kWishes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
