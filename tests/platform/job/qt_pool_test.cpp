#include "platform/job/qt_pool.h"

#include "platform/desktop/qt_measured.h"
#include "support/busy_machine.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

using platform::DesktopKind;
using platform::QtServiceThreads;

// The threads Qt's services take on each desktop, as the real program showed them under
// xvfb-run and a headless Weston (/proc/<pid>/task/*/comm): "QXcbEventQueue"; two
// "WaylandEventThr"; one "QDBusConnection" for the accessibility bridge's bus on both. Which
// platform names make which desktop: tests/platform/desktop/desktop_test.cpp.
struct PlatformCase {
    const char* name;
    DesktopKind desktop;
    int display;
    int bus;
};

const PlatformCase kPlatforms[] = {
    // clang-format off
    {"X",                     DesktopKind::X,         1, 1},
    {"Wayland",               DesktopKind::Wayland,   2, 1},
    {"NoDisplayHasNoneAtAll", DesktopKind::NoDisplay, 0, 0},
    // Any other platform is counted as the one that takes the most.
    {"OtherCountsAsWayland",  DesktopKind::Other,     2, 1},
    // clang-format on
};

class QtServiceThreadsTest : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(QtServiceThreadsTest, CountsEachPlatformsThreadsOnce) {
    const QtServiceThreads services = platform::QtServiceThreadsOf(
        platform::Desktop{GetParam().desktop, platform::QtRelease::Measured});
    EXPECT_EQ(services.display, GetParam().display);
    EXPECT_EQ(services.bus, GetParam().bus);
}

INSTANTIATE_TEST_SUITE_P(Platforms, QtServiceThreadsTest, ::testing::ValuesIn(kPlatforms),
                         [](const auto& info) { return std::string(info.param.name); });

// How the threads that can start are shared, and what the window's line says when they are
// too few. X needs 1 + 1 + 1 = 3 beside the main thread, Wayland 2 + 1 + 1 = 4.
struct ShareCase {
    const char* name;
    int free;
    int wanted;
    QtServiceThreads services;
    int pool;
    const char* shortage;
};

const ShareCase kShares[] = {
    // clang-format off
    {"BatchTakesEveryFreeThread",   5, 9, {0, 0}, 5, ""},
    {"BatchUpToWhatItWants",       20, 9, {0, 0}, 9, ""},
    {"BatchWithNoneRunsWithout",    0, 9, {0, 0}, 0, ""},
    {"XServicesFirst",              5, 9, {1, 1}, 3, ""},
    {"XAtTheEdge",                  3, 9, {1, 1}, 1, ""},
    {"XOneShort",                   2, 9, {1, 1}, 0,
        "only 2 of the 3 threads it needs beside it can be started (the display's reader, the "
        "session bus's and one to draw with), under a limit on the tasks of this user or of its "
        "control group"},
    {"XNoneAtAll",                  0, 9, {1, 1}, 0,
        "none of the 3 threads it needs beside it can be started (the display's reader, the "
        "session bus's and one to draw with), under a limit on the tasks of this user or of its "
        "control group"},
    {"WaylandAtTheEdge",            4, 9, {2, 1}, 1, ""},
    {"WaylandOneShort",             3, 9, {2, 1}, 0,
        "only 3 of the 4 threads it needs beside it can be started (the display's 2 readers, the "
        "session bus's and one to draw with), under a limit on the tasks of this user or of its "
        "control group"},
    {"WaylandUpToWhatItWants",     30, 9, {2, 1}, 9, ""},
    // The bus's thread already runs: the reader and one to draw with.
    {"XBusStartedAhead",            1, 9, {1, 0}, 0,
        "only 1 of the 2 threads it needs beside it can be started (the display's reader and "
        "one to draw with), under a limit on the tasks of this user or of its control group"},
    // Not counted: nothing limits the threads.
    {"UncountedIsEnough",          -1, 9, {2, 1}, 0, ""},
    // clang-format on
};

class ThreadShareTest : public ::testing::TestWithParam<ShareCase> {};

TEST_P(ThreadShareTest, ServicesFirstThenThePoolElseOneLine) {
    const ShareCase& c = GetParam();
    if (c.free >= 0) {
        EXPECT_EQ(platform::PoolThreadsOf(c.free, c.wanted, c.services), c.pool);
    }
    EXPECT_EQ(platform::ThreadShortage(c.free, c.services), c.shortage);
}

INSTANTIATE_TEST_SUITE_P(Shares, ThreadShareTest, ::testing::ValuesIn(kShares),
                         [](const auto& info) { return std::string(info.param.name); });

// The window's room under a limit on the address space: what its start keeps, then threads of
// 4 MiB and a 4 KiB guard page (4,198,400 bytes) in the rest. X keeps 30 MiB for its start and
// two service stacks of 8 MiB + 4 KiB: 30 + 16 MiB + 8 KiB = 48,242,688 bytes.
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGuard = 4096;
constexpr std::uint64_t kXKeeps = 30 * kMiB + 2 * (8 * kMiB + kGuard);

struct RoomCase {
    const char* name;
    std::optional<std::uint64_t> room;
    int threads;
};

const RoomCase kRooms[] = {
    // clang-format off
    {"NoLimitCountsNothing",     std::nullopt,                -1},
    {"NothingBesideTheStart",    kXKeeps,                      0},
    {"LessThanTheStart",         20 * kMiB,                    0},
    // One thread's stack and guard fall short of a thread by a byte.
    {"OneByteShortOfAThread",    kXKeeps + 4 * kMiB + kGuard - 1, 0},
    {"OneThread",                kXKeeps + 4 * kMiB + kGuard,  1},
    // 40 MiB beside: 41,943,040 / 4,198,400 = 9.99, nine threads.
    {"NineIn40MiB",              kXKeeps + 40 * kMiB,          9},
    // clang-format on
};

class WindowRoomTest : public ::testing::TestWithParam<RoomCase> {};

TEST_P(WindowRoomTest, ThreadsShareWhatTheWindowsStartLeaves) {
    EXPECT_EQ(platform::WindowKeeps(30 * kMiB, {1, 1}, 8 * kMiB + kGuard), kXKeeps);
    EXPECT_EQ(platform::ThreadsTheRoomHolds(GetParam().room, kXKeeps, kGuard), GetParam().threads);
}

INSTANTIATE_TEST_SUITE_P(Rooms, WindowRoomTest, ::testing::ValuesIn(kRooms),
                         [](const auto& info) { return std::string(info.param.name); });

// The line names the memory in whole MiB: the room rounded down (40 MiB less a byte says 39),
// the need rounded up (51 MiB and a byte says 52).
TEST(WindowRoomTest, TheShortageSaysBothSizesInWholeMiB) {
    EXPECT_EQ(platform::MemoryShortage(40 * kMiB - 1, 51 * kMiB + 1),
              "not enough memory: a limit on its memory (ulimit -v, or its control group's) "
              "leaves it 39 MiB of address space, and it needs 52 MiB");
}

// The threads of this process as the system counts them.
int ProcessThreads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0)
            return std::stoi(line.substr(8));
    }
    return -1;
}

TEST(PrepareQtPool, StartsEveryThreadOfQtsPoolOnceAndKeepsThem) {
    const int threads = platform::PrepareQtPool(platform::QtPoolStart::Always);
    ASSERT_GE(threads, 1);
    EXPECT_EQ(platform::PrepareQtPool(), threads);  // once
    EXPECT_TRUE(platform::QtPoolHasThreads());
    EXPECT_FALSE(platform::QtPoolHoldsDeadThreads());
    EXPECT_EQ(platform::QtServicesShortage(), "");
    QThreadPool* pool = QThreadPool::globalInstance();
    EXPECT_EQ(pool->maxThreadCount(), threads);
    EXPECT_EQ(pool->expiryTimeout(), -1);
    EXPECT_EQ(pool->stackSize(), 4u << 20);
    // As much work as the pool has threads runs on all of them at once, and none is started
    // for it: each piece waits until every one has begun.
    const int before = ProcessThreads();
    struct Meeting {
        std::mutex mutex;
        std::condition_variable changed;
        int begun = 0;
    };
    // Shared with the pieces, which may still let go of it after this test has seen them all.
    const auto meeting = std::make_shared<Meeting>();
    for (int i = 0; i < threads; ++i)
        pool->start([meeting, threads] {
            std::unique_lock<std::mutex> lock(meeting->mutex);
            ++meeting->begun;
            meeting->changed.notify_all();
            meeting->changed.wait(lock, [&] { return meeting->begun == threads; });
        });
    EXPECT_TRUE(testsupport::WaitUntil([&] {
        const std::lock_guard<std::mutex> lock(meeting->mutex);
        return meeting->begun == threads;
    }));
    EXPECT_EQ(ProcessThreads(), before);
}

}  // namespace
