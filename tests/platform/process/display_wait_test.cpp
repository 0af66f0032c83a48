// The display check's wait counts only time in which the display could have answered.
#include "platform/process/display_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Clock = platform::DisplayWaitClock::Clock;

constexpr pid_t kCheck = 100;
constexpr pid_t kServer = 200;
constexpr pid_t kWaiter = 300;

// One look at the clocks: the time passed since the wait began, what the check's process and
// the server had waited for a processor by then (nothing: the kernel says nothing of it), and
// what the clock must say; and what the waiting thread itself had waited (10 ms at the start).
struct Look {
    milliseconds passed;
    std::optional<milliseconds> checkWaited;
    std::optional<milliseconds> serverWaited;
    bool over;
    bool starved;
    milliseconds waiterWaited = milliseconds(10);
};

struct Case {
    const char* name;
    std::vector<Look> looks;
    const char* account;  ///< after the last look
};

// Time limit 3000 ms, ceiling 10 x 3000 = 30000 ms, as the program waits. The server is named
// at the start, having waited 500 ms before (not counted either way), and the check 40 ms.
const Case kCases[] = {
    // clang-format off
    // Nobody waits for a processor: a silent server on a quiet machine is refused at 3000 ms.
    {"QuietMachineSilentServer", {{milliseconds(2999), milliseconds(40), milliseconds(500), false, false},
                                  {milliseconds(3000), milliseconds(40), milliseconds(500), true,  false}},
        "no report within 3000 ms"},
    // The server waits for a processor 9 ms of every 10: at 10000 ms passed it has waited
    // 9500 - 500 = 9000, so 1000 counted; at 29990, 29990 - (27491 - 500) = 2999 counted; the
    // ceiling of 30000 ends the wait with 30000 - 27001 = 2999 counted, short of the limit.
    {"StarvedServer",            {{milliseconds(10000), milliseconds(40), milliseconds(9500), false, false},
                                  {milliseconds(29990), milliseconds(40), milliseconds(27491), false, false},
                                  {milliseconds(30000), milliseconds(40), milliseconds(27501), true,  true}},
        "no report within 30000 ms (30000 ms passed, 27001 ms of them waiting for a processor)"},
    // The check's own process waits: 5000 - (2040 - 40) = 3000 counted.
    {"StarvedCheck",             {{milliseconds(4999), milliseconds(2040), milliseconds(500), false, false},
                                  {milliseconds(5000), milliseconds(2040), milliseconds(500), true,  false}},
        "no report within 3000 ms (5000 ms passed, 2000 ms of them waiting for a processor)"},
    // Both wait at once: 1000 + 1000 of waits in 1500 ms passed counts nothing, never less; at
    // 5000, 5000 - 2000 = 3000 counted.
    {"BothWaitAtOnce",           {{milliseconds(1500), milliseconds(1040), milliseconds(1500), false, false},
                                  {milliseconds(5000), milliseconds(1040), milliseconds(1500), true,  false}},
        "no report within 3000 ms (5000 ms passed, 2000 ms of them waiting for a processor)"},
    // The thread that waits for the check waited itself: 5000 - (2010 - 10) = 3000 counted.
    {"StarvedWaiter",            {{milliseconds(4999), milliseconds(40), milliseconds(500), false, false, milliseconds(2010)},
                                  {milliseconds(5000), milliseconds(40), milliseconds(500), true,  false, milliseconds(2010)}},
        "no report within 3000 ms (5000 ms passed, 2000 ms of them waiting for a processor)"},
    // A kernel without scheduler statistics: every moment counts, as a plain clock.
    {"NoStatistics",             {{milliseconds(2999), std::nullopt,     std::nullopt,      false, false},
                                  {milliseconds(3000), std::nullopt,     std::nullopt,      true,  false}},
        "no report within 3000 ms"},
    // clang-format on
};

TEST(DisplayWaitClock, CountsOnlyTimeInWhichTheDisplayCouldAnswer) {
    for (const Case& c : kCases) {
        Clock::time_point now{};
        const Look* current = nullptr;
        const auto reader = [&](pid_t pid) -> std::optional<std::chrono::nanoseconds> {
            // Before the first look: the waits the processes had when the wait began.
            if (!current)
                return pid == kCheck    ? milliseconds(40)
                       : pid == kWaiter ? milliseconds(10)
                                        : milliseconds(500);
            if (pid == kWaiter)
                return current->waiterWaited;
            const std::optional<milliseconds>& waited =
                pid == kCheck ? current->checkWaited : current->serverWaited;
            if (!waited)
                return std::nullopt;
            return std::chrono::nanoseconds(*waited);
        };
        const bool statistics = c.looks.front().checkWaited.has_value();
        platform::DisplayWaitClock clock(
            kCheck, kWaiter, milliseconds(3000), 10,
            [&](pid_t pid) {
                return statistics ? reader(pid) : std::optional<std::chrono::nanoseconds>();
            },
            [&] { return now; });
        clock.SetServer(kServer);
        for (const Look& look : c.looks) {
            current = &look;
            now = Clock::time_point{} + look.passed;
            EXPECT_EQ(clock.Over(), look.over) << c.name << " at " << look.passed.count();
            EXPECT_EQ(clock.Starved(), look.starved) << c.name << " at " << look.passed.count();
        }
        EXPECT_EQ(clock.Account(), c.account) << c.name;
    }
}

// The next look comes within 250 ms, and no later than the time left: 3000 - 2900 = 100.
TEST(DisplayWaitClock, LooksAgainSoonAndNeverPastTheLimit) {
    Clock::time_point now{};
    platform::DisplayWaitClock clock(
        kCheck, kWaiter, milliseconds(3000), 10, [](pid_t) { return std::nullopt; },
        [&] { return now; });
    EXPECT_FALSE(clock.Over());
    EXPECT_EQ(clock.NextLook(), milliseconds(250));
    now += milliseconds(2900);
    EXPECT_FALSE(clock.Over());
    EXPECT_EQ(clock.NextLook(), milliseconds(100));
}

// The scheduler's statistics of this very process can be read, and of no process that is not.
TEST(RunQueueWait, ReadsALiveProcessOnly) {
    EXPECT_TRUE(platform::RunQueueWait(::getpid()).has_value());
    EXPECT_FALSE(platform::RunQueueWait(0).has_value());
    EXPECT_FALSE(platform::RunQueueWait(-1).has_value());
}

}  // namespace
