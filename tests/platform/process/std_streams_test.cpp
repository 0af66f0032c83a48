#include "platform/process/std_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <ostream>
#include <string>

using namespace platform;

namespace {

enum class Target { ReaderGone, FullDevice, Pipe };

struct StreamCase {
    const char* name;
    Target target;
    std::size_t bufferSize;
    std::size_t dropped;  // of the 16 bytes written
};

// "a job notice" and "\n" twice: 2 x (12 + 1) = 26 bytes.
// clang-format off
const StreamCase kStreamCases[] = {
    {"ReaderGoneUnbuffered", Target::ReaderGone, 0,    26},
    {"ReaderGoneBuffered",   Target::ReaderGone, 4096, 26},
    {"FullDeviceUnbuffered", Target::FullDevice, 0,    26},
    {"FullDeviceBuffered",   Target::FullDevice, 4096, 26},
    {"PipeUnbuffered",       Target::Pipe,       0,    0},
    {"PipeBuffered",         Target::Pipe,       4096, 0},
};
// clang-format on

class DroppingFdBufferTest : public ::testing::TestWithParam<StreamCase> {
protected:
    // A write to a pipe without a reader must fail with EPIPE, not end the test.
    static void SetUpTestSuite() { GuardStandardStreams(); }
};

}  // namespace

// What cannot be written is dropped and counted; the stream never goes bad, so that the
// next message still goes out; what can be written arrives whole.
TEST_P(DroppingFdBufferTest, TheStreamStaysGoodAndDropsWhatCannotBeWritten) {
    const StreamCase& c = GetParam();
    int fd = -1;
    int reader = -1;
    if (c.target == Target::FullDevice) {
        fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    } else {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        fd = fds[1];
        reader = fds[0];
        if (c.target == Target::ReaderGone) {
            ::close(reader);
            reader = -1;
        }
    }
    ASSERT_GE(fd, 0);
    std::size_t dropped = 0;
    {
        DroppingFdBuffer buffer(fd, c.bufferSize);
        std::ostream stream(&buffer);
        stream << "a job notice" << std::endl;
        EXPECT_TRUE(stream.good());
        stream << "a job notice" << '\n';
        stream.flush();
        EXPECT_TRUE(stream.good());
        dropped = buffer.Dropped();
    }
    ::close(fd);
    EXPECT_EQ(dropped, c.dropped);
    if (reader >= 0) {
        char bytes[64] = {};
        const ssize_t got = ::read(reader, bytes, sizeof bytes);
        ::close(reader);
        EXPECT_EQ(std::string(bytes, got > 0 ? static_cast<std::size_t>(got) : 0),
                  "a job notice\na job notice\n");
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, DroppingFdBufferTest, ::testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });
