#include "platform/job/fiber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using platform::Fiber;

namespace {

/// Fills `bytes` of this stack and returns a sum of it, so that the compiler keeps the frame.
int UseStack(std::size_t bytes) {
    char block[64 * 1024];
    std::memset(block, 1, sizeof block);
    int sum = block[0] + block[sizeof block - 1];
    if (bytes > sizeof block)
        sum += UseStack(bytes - sizeof block);
    return sum;
}

}  // namespace

TEST(FiberTest, RunsItsBodyInStepsBetweenTheCallersSteps) {
    std::vector<std::string> log;
    auto fiber = Fiber::Make([&] {
        log.push_back("body 1");
        EXPECT_NE(Fiber::Current(), nullptr);
        Fiber::Suspend();
        log.push_back("body 2");
        Fiber::Suspend();
        log.push_back("body 3");
    });
    ASSERT_TRUE(fiber);
    EXPECT_EQ(Fiber::Current(), nullptr);
    fiber->Resume();
    log.push_back("caller 1");
    EXPECT_TRUE(fiber->Suspended());
    fiber->Resume();
    log.push_back("caller 2");
    fiber->Resume();
    log.push_back("caller 3");
    EXPECT_TRUE(fiber->Ended());
    EXPECT_EQ(Fiber::Current(), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"body 1", "caller 1", "body 2", "caller 2", "body 3",
                                             "caller 3"}));
}

TEST(FiberTest, AFailureLeavesTheBodyOnTheCallersStackOnceItEnded) {
    auto fiber = Fiber::Make([] {
        Fiber::Suspend();
        throw std::runtime_error("the job failed");
    });
    ASSERT_TRUE(fiber);
    fiber->Resume();  // suspended: nothing thrown yet
    try {
        fiber->Resume();
        ADD_FAILURE() << "the failure did not reach the caller";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "the job failed");
    }
    EXPECT_TRUE(fiber->Ended());
}

TEST(FiberTest, EachStackKeepsTheExceptionItIsHandling) {
    // The body suspends inside a catch block while the caller throws and handles its own:
    // the body's rethrow must find its own exception, not the caller's.
    std::string rethrown;
    auto fiber = Fiber::Make([&] {
        try {
            throw std::runtime_error("the body's");
        } catch (const std::runtime_error&) {
            Fiber::Suspend();
            try {
                throw;
            } catch (const std::runtime_error& again) {
                rethrown = again.what();
            }
        }
    });
    ASSERT_TRUE(fiber);
    fiber->Resume();
    try {
        throw std::logic_error("the caller's");
    } catch (const std::logic_error&) {
        EXPECT_EQ(std::uncaught_exceptions(), 0);
        fiber->Resume();
        // And the caller's own is still the one it handles.
        try {
            throw;
        } catch (const std::logic_error& mine) {
            EXPECT_STREQ(mine.what(), "the caller's");
        }
    }
    EXPECT_EQ(rethrown, "the body's");
    EXPECT_TRUE(fiber->Ended());
}

TEST(FiberTest, TheStackHoldsDeepCalls) {
    int sum = 0;
    auto fiber = Fiber::Make([&] {
        // 6 MiB of frames: more than a thread of the pool gets, as a dialog's code may need.
        sum = UseStack(std::size_t{6} << 20);
    });
    ASSERT_TRUE(fiber);
    fiber->Resume();
    EXPECT_TRUE(fiber->Ended());
    // 96 blocks of 64 KiB, each counting its first and last byte (1 + 1).
    EXPECT_EQ(sum, 192);
}

// A batch job's stack: the work runs to its end on a fiber, deeper than a small `ulimit -s`
// would let the main thread go, and a failure comes out on the caller's stack.
TEST(RunOnStackOfItsOwnTest, RunsTheWorkOnAStackOfItsOwnToItsEnd) {
    int sum = 0;
    const Fiber* ranOn = nullptr;
    ASSERT_TRUE(platform::RunOnStackOfItsOwn(
        [&] {
            ranOn = Fiber::Current();
            // 3 MiB of frames on a stack of 4: 48 blocks of 64 KiB, each counting 1 + 1.
            sum = UseStack(std::size_t{3} << 20);
        },
        std::size_t{4} << 20));
    EXPECT_NE(ranOn, nullptr);
    EXPECT_EQ(Fiber::Current(), nullptr);
    EXPECT_EQ(sum, 96);
    EXPECT_THROW(platform::RunOnStackOfItsOwn([] { throw std::runtime_error("the work's"); },
                                              std::size_t{4} << 20),
                 std::runtime_error);
}

// The thread's stack has room below the caller, as its memory map and limit tell: told, and
// more than this frame took.
TEST(RunOnStackOfItsOwnTest, TheThreadsRoomIsMeasured) {
    const std::size_t room = Fiber::RoomOnThreadStack();
    EXPECT_NE(room, SIZE_MAX);
    EXPECT_GT(room, std::size_t{16} << 10);
}
