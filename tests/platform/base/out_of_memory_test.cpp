#include "platform/base/out_of_memory.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MALVOREN_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define MALVOREN_TEST_SANITIZED 1
#endif
#endif

namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// The address space this process takes now (VmSize), in bytes.
std::uint64_t InUse() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    }
    return 0;
}

// The soft limit on the address space set to what is in use plus `room`.
void LeaveRoom(std::uint64_t room) {
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = static_cast<rlim_t>(InUse() + room);
    setrlimit(RLIMIT_AS, &limit);
}

// No core of the crashes the cases make on purpose.
void NoCore() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

class OutOfMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each case runs in a child of its own, which may start threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

// Short is less than 32 MiB left under a limit: 8 MiB left is short, 256 MiB is not, and with no
// limit at all nothing is short.
TEST_F(OutOfMemoryTest, ShortIsLessThanTheProbeLeftUnderALimit) {
    EXPECT_EXIT(
        {
            LeaveRoom(8 * kMiB);
            std::_Exit(platform::MemoryIsShort() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            LeaveRoom(256 * kMiB);
            std::_Exit(platform::MemoryIsShort() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY) {
        EXPECT_FALSE(platform::MemoryIsShort());
    }
}

// An allocation that fails on a thread of its own, where nothing catches it, ends the process
// with the line and the status given, and nothing else on standard error.
TEST_F(OutOfMemoryTest, AnUncaughtBadAllocOnAnyThreadEndsWithTheLine) {
    EXPECT_EXIT(
        {
            platform::EndForMemoryWith("malvoren: out of room", 2);
            std::thread([] { throw std::bad_alloc(); }).join();
        },
        ::testing::ExitedWithCode(2), "^malvoren: out of room\n$");
}

// A later call says its own line and status.
TEST_F(OutOfMemoryTest, TheLatestLineAndStatusHold) {
    EXPECT_EXIT(
        {
            platform::EndForMemoryWith("first", 2);
            platform::EndForMemoryWith("malvoren: second", 3);
            std::thread([] { throw platform::OutOfMemoryException("no room"); }).join();
        },
        ::testing::ExitedWithCode(3), "^malvoren: second\n$");
}

// Any other exception that reaches std::terminate ends as it did: an abort.
TEST_F(OutOfMemoryTest, AnotherUncaughtExceptionStillAborts) {
    EXPECT_EXIT(
        {
            NoCore();
            platform::EndForMemoryWith("malvoren: out of room", 2);
            std::thread([] { throw std::runtime_error("not memory"); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "not memory");
}

#ifndef MALVOREN_TEST_SANITIZED
// A crash while memory is short is the shortage's end (a library used what it failed to
// allocate); with room left it stays the crash it is.
TEST_F(OutOfMemoryTest, ACrashEndsWithTheLineOnlyWhileMemoryIsShort) {
    EXPECT_EXIT(
        {
            platform::EndForMemoryWith("malvoren: out of room", 2);
            LeaveRoom(8 * kMiB);
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(2), "^malvoren: out of room\n$");
    EXPECT_EXIT(
        {
            platform::EndForMemoryWith("malvoren: out of room", 2);
            NoCore();
            LeaveRoom(256 * kMiB);
            std::raise(SIGSEGV);
        },
        ::testing::KilledBySignal(SIGSEGV), "");
}
#endif

}  // namespace
