#include "platform/files/whole_file.h"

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
        {"pipe.xml",     WholeFileProblem::NotRegular, "It is a named pipe (FIFO), not a file."},
        {"/dev/null",    WholeFileProblem::NotRegular, "It is a character device, not a file."},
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

namespace {

/// Appends to the file at `path` one byte at a time, each flushed, from once it is made (with a
/// hundred bytes in already) until it goes, also when a failed assertion leaves the test early.
class Appender {
public:
    explicit Appender(const fs::path& path)
        : m_writer([this, path] {
            std::ofstream out(path, std::ios::app | std::ios::binary);
            while (!m_stop) {
                out << 'b';
                out.flush();
                ++m_written;
            }
        }) {
        while (m_written < 100)
            std::this_thread::yield();
    }
    ~Appender() {
        m_stop = true;
        m_writer.join();
    }
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_written{0};
    std::thread m_writer;  // last: it starts once the flags above are made
};

}  // namespace

// A writer that keeps growing the file in place: every read that overlaps a write sees another
// stamp afterwards. What comes back is either one whole version (its bytes match its stamp's size)
// or the refusal; never bytes of a size the stamp does not give.
TEST(WholeFileTest, AFileWrittenDuringTheReadIsOneVersionOrRefused) {
    TempFolder dir;
    const fs::path p = dir.Write("grows.xml", std::string(1 << 20, 'a'));
    const Appender writer(p);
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
    EXPECT_GT(refused, 0) << "a file written all along should be refused at least once";
}

namespace {

/// Writes `bytes` over the start of the file at `path`, in place: same file, same size.
void WriteInPlace(const fs::path& path, const std::string& bytes) {
    std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// The head is judged while the file is open, between the stamp taken before and the one taken
// after: a judge that writes the file in place stands in for a writer that comes at the worst
// moment. Such a write may leave the stamp as it was (within one tick of the file system's
// clock), so it is the bytes that show it.
TEST(WholeFileTest, AFileChangedBetweenItsHeadAndItsRestIsReadAgainOnceThenRefused) {
    TempFolder dir;
    const fs::path p = dir.Write("skin.bmp", "AAAAAAAAAA");
    struct Case {
        const char* name;
        int writes;         // how many judgements write the file
        const char* bytes;  // what the read gives; "" with the refusal
    };
    const Case cases[] = {
        // clang-format off
        // The first read took "AAAA" then "AAAAAA" while the file held "BBBBAAAAAA": a mix. The
        // second one takes the file as it stands.
        {"WrittenOnceIsReadAgain",     1, "BBBBAAAAAA"},
        // Written during both reads ("BBBB", then "CCCC"): it goes on changing.
        {"WrittenTwiceIsRefused",      2, ""},
        {"NotWrittenIsReadOnce",       0, "AAAAAAAAAA"},
        // clang-format on
    };
    for (const Case& c : cases) {
        WriteInPlace(p, "AAAAAAAAAA");
        int judged = 0;
        const WholeFile read =
            ReadFileHeadFirst(p, 4, [&](std::string_view head, std::uintmax_t size) {
                EXPECT_EQ(size, 10u) << c.name;
                EXPECT_EQ(head.size(), 4u) << c.name;
                if (judged < c.writes)
                    WriteInPlace(p, judged == 0 ? "BBBB" : "CCCC");
                ++judged;
                return HeadVerdict{true, 10};
            });
        EXPECT_EQ(judged, c.writes == 0 ? 1 : 2) << c.name;
        if (*c.bytes == '\0') {
            EXPECT_EQ(read.problem, WholeFileProblem::Changed) << c.name;
            EXPECT_EQ(read.reason, "It changed while it was being read.") << c.name;
            EXPECT_TRUE(read.bytes.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(read.Ok()) << c.name << ": " << read.reason;
        EXPECT_EQ(read.bytes, c.bytes) << c.name;
        EXPECT_EQ(read.stamp, StampOf(p)) << c.name;
    }
}

// What the judge sees decides how much is read: only the head, the whole file up to a cap, or
// nothing past the head for a file above the cap, whose size is refused before it is allocated.
TEST(WholeFileTest, TheHeadDecidesHowMuchIsRead) {
    TempFolder dir;
    const fs::path p = dir.Write("skin.png", "0123456789");
    struct Case {
        const char* name;
        HeadVerdict verdict;
        WholeFileProblem problem;
        const char* bytes;
    };
    const Case cases[] = {
        // clang-format off
        {"HeadOnly",        {false, 0},  WholeFileProblem::None,     "0123"},
        {"WholeWithinCap",  {true, 10},  WholeFileProblem::None,     "0123456789"},
        // 10 bytes over a cap of 9.
        {"WholeAboveCap",   {true, 9},   WholeFileProblem::TooLarge, ""},
        // clang-format on
    };
    for (const Case& c : cases) {
        const WholeFile read =
            ReadFileHeadFirst(p, 4, [&](std::string_view, std::uintmax_t) { return c.verdict; });
        EXPECT_EQ(read.problem, c.problem) << c.name;
        EXPECT_EQ(read.bytes, c.bytes) << c.name;
        EXPECT_EQ(read.stamp.size, 10u) << c.name;
    }
    // A file shorter than the head is judged whole.
    const WholeFile shortFile = ReadFileHeadFirst(dir.Write("short.png", "01"), 4,
                                                  [&](std::string_view head, std::uintmax_t size) {
                                                      EXPECT_EQ(head, "01");
                                                      EXPECT_EQ(size, 2u);
                                                      return HeadVerdict{true, 2};
                                                  });
    EXPECT_EQ(shortFile.bytes, "01");
    // Nothing but a regular file reaches the judge.
    fs::create_directory(dir / "folder.png");
    const WholeFile folder =
        ReadFileHeadFirst(dir / "folder.png", 4, [](std::string_view, std::uintmax_t) {
            ADD_FAILURE() << "a folder was judged";
            return HeadVerdict{};
        });
    EXPECT_EQ(folder.problem, WholeFileProblem::Folder);
}

namespace {

/// Bytes that differ from one 4 KiB page to the next and within each, so that a part read into
/// the wrong place or twice shows.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    return bytes;
}

}  // namespace

// A file of several megabytes (a photo as a skin's bitmap) is read, and compared once more, in
// parts on several threads: the parts put together are the file, a change anywhere during the
// read is seen, and a file that grows meanwhile is read again or refused.
TEST(WholeFileTest, ALargeFileIsReadInPartsAsOneVersion) {
    TempFolder dir;
    // Not a multiple of the parts nor of a page: 6 MiB and 4099 bytes.
    const std::size_t size = (std::size_t{6} << 20) + 4099;
    const std::string pattern = Pattern(size);
    const fs::path p = dir.Write("photo.png", pattern);

    const WholeFile whole = ReadWholeFile(p, 64u << 20);
    ASSERT_TRUE(whole.Ok()) << whole.reason;
    EXPECT_EQ(whole.bytes.size(), size);
    EXPECT_TRUE(whole.bytes == pattern);

    // The judge writes the first and the last bytes in place: the first read holds the old
    // head and the new tail, the second the file as it stands.
    std::string changed = pattern;
    changed.replace(0, 4, "BBBB");
    changed.replace(size - 4, 4, "ZZZZ");
    int judged = 0;
    const WholeFile read =
        ReadFileHeadFirst(p, std::size_t{1} << 20, [&](std::string_view head, std::uintmax_t) {
            if (judged++ == 0) {
                std::fstream out(p, std::ios::in | std::ios::out | std::ios::binary);
                out.write("BBBB", 4);
                out.seekp(static_cast<std::streamoff>(size - 4));
                out.write("ZZZZ", 4);
            }
            EXPECT_EQ(head.size(), std::size_t{1} << 20);
            return HeadVerdict{true, 64u << 20};
        });
    EXPECT_EQ(judged, 2);
    ASSERT_TRUE(read.Ok()) << read.reason;
    EXPECT_TRUE(read.bytes == changed);

    const Appender writer(p);
    int refused = 0;
    for (int i = 0; i < 500 && refused == 0; ++i) {
        const WholeFile again = ReadWholeFile(p, 64u << 20);
        if (again.problem == WholeFileProblem::Changed) {
            ++refused;
            continue;
        }
        ASSERT_TRUE(again.Ok()) << again.reason;
        EXPECT_EQ(again.bytes.size(), again.stamp.size);
        EXPECT_TRUE(again.bytes.compare(0, size - 4, changed, 0, size - 4) == 0);
    }
    EXPECT_GT(refused, 0) << "a file written all along should be refused at least once";
}
