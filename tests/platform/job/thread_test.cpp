/*
 * Checks the yield point of a job against its kill flag and its hook. A yield runs the hook only
 * on the thread that installed it, and it does not run the hook again when called from inside the
 * hook. It throws ThreadEndException once a kill is requested, and this holds even when the kill
 * is requested during the hook. Each test clears the kill and the hook before it ends, so the next
 * test starts clear. The last test puts in a fixed clock and then restores the earlier one.
 */
#include "platform/job/thread.h"

#include "platform/base/clock.h"
#include "platform/base/exceptions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace platform;

TEST(ThreadTest, KillEndsTheJobAtTheNextYield) {
    int hookRuns = 0;
    SetYieldHook([&] { ++hookRuns; });
    EXPECT_NO_THROW(Yield());
    EXPECT_EQ(hookRuns, 1);
    RequestKill();
    EXPECT_THROW(Yield(), ThreadEndException);
    // The throwing yield did not run the hook, so the count is still 1.
    EXPECT_EQ(hookRuns, 1);
    ClearKill();
    SetYieldHook({});
    EXPECT_NO_THROW(Yield());
}

TEST(ThreadTest, YieldInsideTheHookReturnsAtOnce) {
    int depth = 0;
    SetYieldHook([&] {
        ++depth;
        Yield();  // a paint handler's yield while the hook dispatches events
    });
    Yield();
    // The yield inside the hook returned without running the hook again, so depth is 1 and not an
    // endless recursion.
    EXPECT_EQ(depth, 1);
    SetYieldHook({});
}

// A step run aside yields for the stop checks only: the loop is served by the thread that
// installed the hook, never from a worker.
TEST(ThreadTest, AYieldOnAnotherThreadServesNoEventsButStillEndsAKilledJob) {
    std::atomic<int> hookRuns{0};
    SetYieldHook([&] { ++hookRuns; });
    bool ended = false;
    std::thread worker([&] {
        EXPECT_NO_THROW(Yield());
        RequestKill();
        try {
            Yield();
        } catch (const ThreadEndException&) {
            ended = true;
        }
    });
    worker.join();
    EXPECT_EQ(hookRuns.load(), 0);
    EXPECT_TRUE(ended);
    ClearKill();
    // Back on the thread that installed the hook, with the kill cleared, the hook runs once.
    Yield();
    EXPECT_EQ(hookRuns.load(), 1);
    SetYieldHook({});
}

TEST(ThreadTest, KillDuringTheHookThrowsAfterIt) {
    SetYieldHook([] { RequestKill(); });
    EXPECT_THROW(Yield(), ThreadEndException);
    ClearKill();
    SetYieldHook({});
}

namespace {
class FixedClock : public Clock {
public:
    std::int64_t MonotonicMs() const override { return 2000; }
    DateTime Now() const override { return DateTime{2026, 3, 7, 9, 5, 1}; }
};
}  // namespace

TEST(ClockTest, ReplaceableClock) {
    // SetClock returns the clock it replaces; it is put back at the end so that later tests see
    // the usual clock.
    auto old = SetClock(std::make_unique<FixedClock>());
    EXPECT_EQ(Ticks(), 120);  // 2000 ms * 60 / 1000
    EXPECT_EQ(Now().SQLDateTime(), "2026-03-07 09:05:01");
    SetClock(std::move(old));
}
