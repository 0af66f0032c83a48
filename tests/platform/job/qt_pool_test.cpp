#include "platform/job/qt_pool.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

namespace {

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
    {
        std::unique_lock<std::mutex> lock(meeting->mutex);
        // The deadline only keeps a broken build from hanging: it is no measure of speed.
        EXPECT_TRUE(meeting->changed.wait_for(lock, std::chrono::seconds(30),
                                              [&] { return meeting->begun == threads; }));
    }
    EXPECT_EQ(ProcessThreads(), before);
    // With threads in the pool, Qt may split the work on any picture.
    EXPECT_NO_THROW(platform::RequireQtPoolFor(16384, 6103));
}

}  // namespace
