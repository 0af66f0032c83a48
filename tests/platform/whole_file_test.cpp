#include "platform/whole_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using namespace platform;
using testsupport::TempFolder;

namespace fs = std::filesystem;

TEST(WholeFileTest, ReadsAFileWholeWithItsStamp) {
    TempFolder dir;
    const fs::path p = dir.Write("skin.xml", "<skin/>\n");
    const WholeFile read = ReadWholeFile(p, 8);  // exactly the cap: 8 bytes
    ASSERT_TRUE(read.Ok()) << read.reason;
    EXPECT_EQ(read.bytes, "<skin/>\n");
    EXPECT_EQ(read.stamp.size, 8u);
    EXPECT_EQ(read.stamp, StampOf(p));
    EXPECT_TRUE(read.reason.empty());

    const WholeFile empty = ReadWholeFile(dir.Write("empty.xml", ""), 0);
    EXPECT_TRUE(empty.Ok());
    EXPECT_TRUE(empty.bytes.empty());
}

TEST(WholeFileTest, RefusesWhatIsNoRegularFileWithoutBlocking) {
    TempFolder dir;
    fs::create_directory(dir / "folder.xml");
    ASSERT_EQ(::mkfifo((dir / "pipe.xml").c_str(), 0600), 0);
    fs::create_symlink(dir / "gone.xml", dir / "dangling.xml");
    dir.Write("big.xml", std::string(9, 'x'));

    struct Case {
        const char* name;
        WholeFileProblem problem;
        const char* reason;
    };
    const Case cases[] = {
        // clang-format off
        {"missing.xml",  WholeFileProblem::Missing,    "It does not exist."},
        {"dangling.xml", WholeFileProblem::Missing,    "It does not exist."},
        {"folder.xml",   WholeFileProblem::Folder,     "It is a folder."},
        // A named pipe with no writer would hold a blocking open for ever.
        {"pipe.xml",     WholeFileProblem::NotRegular, "It is not a regular file."},
        // 9 bytes over a cap of 8.
        {"big.xml",      WholeFileProblem::TooLarge,   "It is too large."},
        // clang-format on
    };
    for (const Case& c : cases) {
        const WholeFile read = ReadWholeFile(dir / c.name, 8);
        EXPECT_EQ(read.problem, c.problem) << c.name;
        EXPECT_EQ(read.reason, c.reason) << c.name;
        EXPECT_TRUE(read.bytes.empty()) << c.name;
    }
}

TEST(WholeFileTest, AnUnreadableFileSaysWhy) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads a file of mode 000";
    TempFolder dir;
    const fs::path p = dir.Write("locked.xml", "x");
    fs::permissions(p, fs::perms::none);
    const WholeFile read = ReadWholeFile(p, 10);
    EXPECT_EQ(read.problem, WholeFileProblem::Unreadable);
    EXPECT_EQ(read.error, EACCES);
    EXPECT_EQ(read.reason, "Permission denied.");
}

// A writer that keeps growing the file in place: every read that overlaps a write sees another
// stamp afterwards. What comes back is either one whole version (its bytes match its stamp's size)
// or the refusal; never bytes of a size the stamp does not give.
TEST(WholeFileTest, AFileWrittenDuringTheReadIsOneVersionOrRefused) {
    TempFolder dir;
    const fs::path p = dir.Write("grows.xml", std::string(1 << 20, 'a'));
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::thread writer([&] {
        std::ofstream out(p, std::ios::app | std::ios::binary);
        while (!stop) {
            out << 'b';
            out.flush();
            ++written;
        }
    });
    while (written < 100)
        std::this_thread::yield();
    // Until the first refusal: on a loaded machine the writer may miss some reads.
    int refused = 0;
    for (int i = 0; i < 20000 && refused == 0; ++i) {
        const WholeFile read = ReadWholeFile(p, 64u << 20);
        if (read.problem == WholeFileProblem::Changed) {
            EXPECT_EQ(read.reason, "It changed while it was being read.");
            ++refused;
            continue;
        }
        ASSERT_TRUE(read.Ok()) << read.reason;
        EXPECT_EQ(read.bytes.size(), read.stamp.size);
    }
    stop = true;
    writer.join();
    EXPECT_GT(refused, 0) << "a file written all along should be refused at least once";
}
