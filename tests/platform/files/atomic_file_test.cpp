#include "platform/files/atomic_file.h"

#include "platform/base/exceptions.h"
#include "platform/files/folderitem.h"
#include "platform/job/signals.h"
#include "support/as_nobody.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

namespace fs = std::filesystem;
using namespace platform;
using testsupport::ReadAll;
using testsupport::TempFolder;

namespace {

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The writers of this layer, each writing "new bytes" over `target`.
struct Writer {
    const char* name;
    std::function<void(const TempFolder& dir, const fs::path& target)> write;
};

const Writer kWriters[] = {
    {"Bytes", [](const TempFolder&, const fs::path& t) { WriteFileAtomic(t, "new bytes"); }},
    {"Copy", [](const TempFolder& d,
                const fs::path& t) { CopyFileAtomic(d.Write("source.bin", "new bytes"), t); }},
    {"CopyThroughFolderItem",
     [](const TempFolder& d, const fs::path& t) {
         FolderItem(d.Write("source.bin", "new bytes")).CopyFileTo(FolderItem(t));
     }},
};

struct Stage {
    const char* name;
    WriteFaultStage stage;
    int errorNumber;
    const char* reason;
};

const Stage kStages[] = {
    // clang-format off
    {"OpenFailsReadOnly",  WriteFaultStage::Open,   EROFS,  "Read-only file system"},
    {"OpenFailsNoAccess",  WriteFaultStage::Open,   EACCES, "Permission denied"},
    {"WriteFailsDiskFull", WriteFaultStage::Write,  ENOSPC, "No space left on device"},
    {"RenameFailsGone",    WriteFaultStage::Rename, ENOENT, "No such file or directory"},
    // clang-format on
};

class AtomicWriteFailureTest : public ::testing::TestWithParam<std::tuple<Writer, Stage>> {};

// Whatever fails and wherever, the earlier file survives whole, no temporary file is left,
// and the failure names the file and the system's reason.
TEST_P(AtomicWriteFailureTest, KeepsTheEarlierFileAndLeavesNothing) {
    const auto& [writer, stage] = GetParam();
    TempFolder dir;
    const fs::path target = dir.Write("out.png", "earlier file");
    const std::set<std::string> before = Names(dir.Path());
    ScopedWriteFault fault({1, stage.stage, stage.errorNumber, {}});
    try {
        writer.write(dir, target);
        FAIL() << "no failure";
    } catch (const FileWriteException& e) {
        EXPECT_EQ(e.ErrorNumber(), stage.errorNumber);
        EXPECT_EQ(e.Path(), target.string());
        EXPECT_EQ(e.Reason(), stage.reason);
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write " + target.string() + ": " + stage.reason + ".");
    }
    EXPECT_TRUE(fault.Fired());
    EXPECT_EQ(ReadAll(target), "earlier file");
    std::set<std::string> after = Names(dir.Path());
    after.erase("source.bin");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Writers, AtomicWriteFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kWriters),
                                            ::testing::ValuesIn(kStages)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

TEST(AtomicFileTest, OnlyTheNthFileFails) {
    TempFolder dir;
    ScopedWriteFault fault({2, WriteFaultStage::Write, ENOSPC, {}});
    WriteFileAtomic(dir / "first", "1");
    EXPECT_THROW(WriteFileAtomic(dir / "second", "2"), FileWriteException);
    WriteFileAtomic(dir / "third", "3");
    EXPECT_EQ(fault.FilesSeen(), 3);
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"first", "third"}));
}

// Real failures, no seam: the system's own reasons come through.
TEST(AtomicFileTest, RealFailuresCarryTheSystemsReason) {
    TempFolder dir;
    fs::create_directory(dir / "taken");
    dir.Write("file", "in the way");
    const struct {
        const char* name;
        fs::path target;
        int errorNumber;
    } kCases[] = {
        {"FolderMissing", dir / "gone" / "out.xml", ENOENT},
        {"FileWhereTheFolderShouldBe", dir / "file" / "out.xml", ENOTDIR},
        {"FolderWhereTheFileShouldBe", dir / "taken", EISDIR},
    };
    for (const auto& c : kCases) {
        try {
            WriteFileAtomic(c.target, "x");
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const FileWriteException& e) {
            EXPECT_EQ(e.ErrorNumber(), c.errorNumber) << c.name;
            EXPECT_EQ(e.Path(), c.target.string()) << c.name;
        }
    }
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"file", "taken"}));
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
}

TEST(AtomicFileTest, UncommittedFileIsRemovedAndTheTargetKept) {
    TempFolder dir;
    const fs::path target = dir.Write("out.xml", "earlier");
    {
        AtomicFile file(target);
        file.Write("half of a new");
        EXPECT_EQ(Names(dir.Path()).size(), 2u);  // the target and the temporary file
    }
    EXPECT_EQ(ReadAll(target), "earlier");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.xml"}));
}

TEST(AtomicFileTest, ReplacementKeepsTheEarlierPermissions) {
    TempFolder dir;
    const fs::path target = dir.Write("Config.ini", "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    WriteFileAtomic(target, "new");
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AtomicFileTest, FailedFileRefusesFurtherWrites) {
    TempFolder dir;
    ScopedWriteFault fault({1, WriteFaultStage::Write, ENOSPC, {}});
    AtomicFile file(dir / "out.xml");
    EXPECT_THROW(file.Write("line"), FileWriteException);
    EXPECT_THROW(file.Write("more"), FileWriteException);
    EXPECT_THROW(file.Commit(), FileWriteException);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(AtomicFileTest, CopyOfAMissingSourceIsAReadFailure) {
    TempFolder dir;
    const fs::path target = dir.Write("out.png", "earlier");
    try {
        CopyFileAtomic(dir / "gone.png", target);
        FAIL() << "no failure";
    } catch (const FileWriteException&) {
        FAIL() << "a read failure reported as a write failure";
    } catch (const IOException& e) {
        EXPECT_EQ(e.ErrorNumber(), ENOENT);
        EXPECT_EQ(std::string(e.what()),
                  "Unable to read " + (dir / "gone.png").string() + ": No such file or directory.");
    }
    EXPECT_EQ(ReadAll(target), "earlier");
}

// ---- An earlier file kept aside while a new one takes its name. ----

// The earlier file is one of these when `KeptAside` starts; then `Writer` writes "new" over the
// name (or fails to, leaving the name as it was), and the test releases or restores.
enum class Ending { Release, Restore, LeaveTheScope };

struct KeptCase {
    const char* name;
    bool earlier;     // "earlier" stands at the name
    bool newWritten;  // "new" replaced it
    Ending ending;
    const char* left;  // what the name holds at the end; null: nothing
};

const KeptCase kKeptCases[] = {
    // clang-format off
    {"ReleasedTheNewStays",             true,  true,  Ending::Release,       "new"},
    {"RestoredTheEarlierReturns",       true,  true,  Ending::Restore,       "earlier"},
    {"AFailureOnTheWayRestores",        true,  true,  Ending::LeaveTheScope, "earlier"},
    // The new file never replaced it: the second link of the same file goes, the file stays.
    {"RestoredUnreplacedStays",         true,  false, Ending::Restore,       "earlier"},
    {"NothingEarlierReleased",          false, true,  Ending::Release,       "new"},
    // Nothing to restore: the caller removes a new file that had no earlier one.
    {"NothingEarlierRestored",          false, true,  Ending::Restore,       "new"},
    // clang-format on
};

class KeptAsideTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptAsideTest, TheNameEndsWithOneWholeFileAndNothingElse) {
    const KeptCase& c = GetParam();
    TempFolder dir;
    const fs::path target = dir / "out.png";
    if (c.earlier)
        dir.Write("out.png", "earlier");
    {
        KeptAside kept(target);
        EXPECT_EQ(kept.Holds(), c.earlier);
        if (c.earlier) {
            EXPECT_EQ(kept.KeptAs().parent_path(), dir.Path());
            EXPECT_EQ(ReadAll(kept.KeptAs()), "earlier");
        }
        if (c.newWritten)
            WriteFileAtomic(target, "new");
        if (c.ending == Ending::Release) {
            kept.Release();
        } else if (c.ending == Ending::Restore) {
            EXPECT_EQ(kept.Restore(), 0);
        }
    }
    if (c.left) {
        EXPECT_EQ(ReadAll(target), c.left);
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png"}));
    } else {
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, KeptAsideTest, ::testing::ValuesIn(kKeptCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(KeptAsideTest, AFolderAtTheNameIsNotKept) {
    TempFolder dir;
    fs::create_directory(dir / "out.png");
    KeptAside kept(dir / "out.png");
    EXPECT_FALSE(kept.Holds());
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png"}));
}

// A restore that fails leaves the earlier file where it is kept, and a later one tries again.
TEST(KeptAsideTest, AFailedRestoreKeepsTheFileAndCanTryAgain) {
    TempFolder dir;
    const fs::path target = dir.Write("out.png", "earlier");
    KeptAside kept(target);
    WriteFileAtomic(target, "new");
    fs::remove(target);
    fs::create_directories(target / "in the way");
    EXPECT_EQ(kept.Restore(), EISDIR);
    EXPECT_EQ(ReadAll(kept.KeptAs()), "earlier");
    fs::remove_all(target);
    EXPECT_EQ(kept.Restore(), 0);
    EXPECT_EQ(ReadAll(target), "earlier");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png"}));
}

struct IrreplaceableCase {
    const char* name;
    std::function<void(const TempFolder& dir)> prepare;  // around "out.xml"
    std::optional<Irreplaceable> why;
};

const IrreplaceableCase kIrreplaceableCases[] = {
    {"NothingThere", [](const TempFolder&) {}, std::nullopt},
    {"AnOrdinaryFile", [](const TempFolder& d) { d.Write("out.xml", "earlier"); }, std::nullopt},
    {"ALinkToAFolderIsReplacedItself",
     [](const TempFolder& d) {
         fs::create_directory(d / "elsewhere");
         fs::create_directory_symlink(d / "elsewhere", d / "out.xml");
     },
     std::nullopt},
    {"AFolder", [](const TempFolder& d) { fs::create_directory(d / "out.xml"); },
     Irreplaceable::Folder},
};

class WhyIrreplaceableTest : public ::testing::TestWithParam<IrreplaceableCase> {};

TEST_P(WhyIrreplaceableTest, TellsWhatTheRenameWouldMeet) {
    TempFolder dir;
    GetParam().prepare(dir);
    EXPECT_EQ(WhyIrreplaceable(dir / "out.xml"), GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(Targets, WhyIrreplaceableTest, ::testing::ValuesIn(kIrreplaceableCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The seam stands for an immutable file: the check says so and the rename fails as the system's.
TEST(WhyIrreplaceableTest, ALockedFileThroughTheSeam) {
    TempFolder dir;
    const fs::path target = dir.Write("out.xml", "earlier");
    {
        ScopedLockedFile locked(target);
        EXPECT_EQ(WhyIrreplaceable(target), Irreplaceable::Locked);
        try {
            WriteFileAtomic(target, "new");
            FAIL() << "no failure";
        } catch (const FileWriteException& e) {
            EXPECT_EQ(e.ErrorNumber(), EPERM);
        }
        EXPECT_EQ(ReadAll(target), "earlier");
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.xml"}));
    }
    EXPECT_EQ(WhyIrreplaceable(target), std::nullopt);
}

struct SameFileCase {
    const char* name;
    const char* a;  // relative to a folder holding "in.xml", its hard link "hard.xml" and
    const char* b;  // the link "soft.xml" to it, and a folder "sub"
    bool byName;
    bool byIdentity;
};

const SameFileCase kSameFileCases[] = {
    // clang-format off
    {"EqualTexts",              "in.xml",  "in.xml",         true,  true},
    {"DotDotResolved",          "in.xml",  "sub/../in.xml",  true,  true},
    {"SymbolicLinkResolved",    "in.xml",  "soft.xml",       true,  true},
    {"HardLinkOnlyByIdentity",  "in.xml",  "hard.xml",       false, true},
    {"OtherFile",               "in.xml",  "sub",            false, false},
    {"MissingNamesResolved",    "new.xml", "sub/../new.xml", true,  true},
    {"CaseCounts",              "in.xml",  "IN.XML",         false, false},
    // clang-format on
};

TEST(SameFileTest, ByNameAndByIdentity) {
    TempFolder dir;
    const fs::path in = dir.Write("in.xml", "x");
    fs::create_hard_link(in, dir / "hard.xml");
    fs::create_symlink("in.xml", dir / "soft.xml");
    fs::create_directory(dir / "sub");
    for (const SameFileCase& c : kSameFileCases) {
        const std::string a = (dir / c.a).string();
        const std::string b = (dir / c.b).string();
        EXPECT_EQ(SameFile(a, b, SameFileTest::Name), c.byName) << c.name;
        EXPECT_EQ(SameFile(a, b, SameFileTest::Identity), c.byIdentity) << c.name;
        EXPECT_EQ(SameFile(b, a), c.byIdentity) << c.name << " (either order)";
    }
    // An empty path names no file, not even an empty one.
    EXPECT_FALSE(SameFile("", ""));
    EXPECT_FALSE(SameFile("", in.string()));
}

// A stop signal during a job ends the files being written, never a rename: a file sealed
// before it still takes its name.
TEST(AtomicFileTest, AStopSignalEndsTheFilesBeingWrittenButNoRename) {
    TempFolder dir;
    const fs::path target = dir.Write("out.png", "earlier");
    ClearStopSignal();
    {
        const StoppableSpan job;
        AtomicFile sealed(dir / "out.xml");
        sealed.Write("whole");
        sealed.Seal();
        AtomicFile open(target);
        open.Write("half");
        NoteStopSignal(SIGTERM);
        EXPECT_THROW(open.Write("more"), ThreadEndException);
        EXPECT_THROW(open.Commit(), FileWriteException);
        EXPECT_THROW(AtomicFile(dir / "later.png"), ThreadEndException);
        EXPECT_NO_THROW(sealed.Commit());
    }
    // Outside a job (the settings written on the way out) files are written as ever.
    EXPECT_NO_THROW(WriteFileAtomic(dir / "Config.ini", "settings"));
    ClearStopSignal();
    EXPECT_EQ(ReadAll(target), "earlier");
    EXPECT_EQ(ReadAll(dir / "out.xml"), "whole");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"Config.ini", "out.png", "out.xml"}));
}

// ---- Write-protected files and folders that only grow. ----

// A file the user may not write is refused, though the rename would go through; the
// administrator may write it and is let through.
TEST(WhyIrreplaceableTest, AFileTheUserCannotWriteIsWriteProtected) {
    TempFolder dir;
    const fs::path readOnly = dir.Write("out.xml", "earlier");
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read |
                                  fs::perms::others_read);  // chmod 444
    const fs::path open = dir.Write("open.xml", "earlier");
    fs::permissions(open, fs::perms::all);  // chmod 777: anyone may write it
    const auto check = [&] {
        return (WhyIrreplaceable(readOnly) == Irreplaceable::WriteProtected ? 1 : 0) +
               (WhyIrreplaceable(open) == std::nullopt ? 2 : 0);
    };
    if (::geteuid() != 0) {
        EXPECT_EQ(check(), 3);
        return;
    }
    EXPECT_EQ(WhyIrreplaceable(readOnly), std::nullopt);
    const int asNobody = testsupport::RunAsNobody(check);
    if (asNobody < 0)
        GTEST_SKIP() << "the user nobody cannot be taken on here";
    EXPECT_EQ(asNobody, 3);
}

// Sets a folder's mark for as long as it lives, where the file system and the user allow it,
// so that the temporary folder can go afterwards.
class FolderMark {
public:
    FolderMark(const fs::path& folder, int flag)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
        , m_flag(flag) {
        int flags = 0;
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= m_flag;
            m_set = ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    ~FolderMark() {
        int flags = 0;
        if (m_set && ::ioctl(m_fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~m_flag;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &flags);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderMark(const FolderMark&) = delete;
    FolderMark& operator=(const FolderMark&) = delete;
    bool Set() const { return m_set; }

private:
    int m_fd;
    int m_flag;
    bool m_set = false;
};

struct FolderMarkCase {
    const char* name;
    int flag;
    FolderLock how;
};

const FolderMarkCase kFolderMarks[] = {
    {"AppendOnly", FS_APPEND_FL, FolderLock::AppendOnly},
    {"Immutable", FS_IMMUTABLE_FL, FolderLock::Immutable},
};

class WhyFolderLockedTest : public ::testing::TestWithParam<FolderMarkCase> {};

TEST_P(WhyFolderLockedTest, TheRealMarkIsRead) {
    TempFolder dir;
    fs::create_directory(dir / "marked");
    EXPECT_EQ(WhyFolderLocked(dir / "marked"), std::nullopt);
    {
        const FolderMark mark(dir / "marked", GetParam().flag);
        if (!mark.Set())
            GTEST_SKIP() << "the mark cannot be set here (chattr needs CAP_LINUX_IMMUTABLE)";
        EXPECT_EQ(WhyFolderLocked(dir / "marked"), GetParam().how);
        EXPECT_EQ(WhyFolderLocked(dir / "marked/"), GetParam().how);
        EXPECT_EQ(WhyFolderLocked(dir.Path()), std::nullopt);
    }
    EXPECT_EQ(WhyFolderLocked(dir / "marked"), std::nullopt);
}

TEST_P(WhyFolderLockedTest, TheSeamStandsForTheMark) {
    TempFolder dir;
    {
        const ScopedLockedFolder marked(dir.Path(), GetParam().how);
        EXPECT_EQ(WhyFolderLocked(dir.Path() / ""), GetParam().how);
        EXPECT_EQ(WhyFolderLocked(dir / "sub"), std::nullopt);
    }
    EXPECT_EQ(WhyFolderLocked(dir.Path()), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Marks, WhyFolderLockedTest, ::testing::ValuesIn(kFolderMarks),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Hidden names within the file system's limit. ----

std::string Repeat(std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

struct StemCase {
    const char* name;
    std::string fileName;
    std::size_t keptBytes;  // how many bytes of the name begin the stem
    bool whole;             // the stem is the name itself
};

// The limit is 255 bytes and a hidden name adds at most 26 (kHiddenNameExtra: "." + ".part" +
// 10 digits + "-" + 9 digits = 1 + 5 + 10 + 1 + 9), so names of up to 255 - 26 = 229 bytes
// stay whole; a longer one keeps 229 - 9 = 220 bytes and adds "~" and 8 hexadecimal digits.
const StemCase kStems[] = {
    // clang-format off
    {"OneByteStaysWhole",        "a",                 1,   true},
    {"Bytes229StayWhole",        Repeat("a", 229),    229, true},
    {"Bytes230AreCut",           Repeat("a", 230),    220, false},
    {"Bytes240AreCut",           Repeat("a", 240),    220, false},
    {"Bytes241AreCut",           Repeat("a", 241),    220, false},
    {"Bytes255AreCut",           Repeat("a", 255),    220, false},
    // 85 characters of 3 bytes: byte 220 is inside the 74th, so 73 whole ones stay (219 bytes).
    {"ThreeByteCharactersAreNeverSplit", Repeat("\xE8\xAA\x9E", 85), 219, false},
    // clang-format on
};

class HiddenStemTest : public ::testing::TestWithParam<StemCase> {};

TEST_P(HiddenStemTest, FitsTheLimitAndKeepsWholeCharacters) {
    const StemCase& c = GetParam();
    const std::string stem = HiddenStem(c.fileName, 255);
    EXPECT_LE(stem.size() + kHiddenNameExtra, 255u);
    EXPECT_EQ(stem.substr(0, c.keptBytes), c.fileName.substr(0, c.keptBytes));
    if (c.whole) {
        EXPECT_EQ(stem, c.fileName);
        return;
    }
    EXPECT_EQ(stem.size(), c.keptBytes + 9);
    EXPECT_TRUE(std::regex_match(stem.substr(c.keptBytes), std::regex("~[0-9a-f]{8}")))
        << stem.substr(c.keptBytes);
    // The same name always gives the same stem, and names that differ only past the cut do not
    // share it.
    EXPECT_EQ(HiddenStem(c.fileName, 255), stem);
    std::string other = c.fileName;
    other.back() = other.back() == 'a' ? 'b' : 'a';
    EXPECT_NE(HiddenStem(other, 255), stem);
}

INSTANTIATE_TEST_SUITE_P(Names, HiddenStemTest, ::testing::ValuesIn(kStems),
                         [](const auto& info) { return std::string(info.param.name); });

// The longest names a folder takes are written, kept aside and put back like short ones.
TEST(HiddenStemTest, TheLongestNamesAreWrittenAndKeptAside) {
    for (const std::string& name : {Repeat("a", 251) + ".png", Repeat("\xE8\xAA\x9E", 85)}) {
        SCOPED_TRACE(name.size());
        TempFolder dir;
        const fs::path target = dir.Write(name, "earlier");
        {
            KeptAside kept(target);
            ASSERT_TRUE(kept.Holds());
            WriteFileAtomic(target, "new");
            EXPECT_EQ(ReadAll(target), "new");
            EXPECT_EQ(kept.Restore(), 0);
        }
        EXPECT_EQ(ReadAll(target), "earlier");
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{name}));
    }
}

// ---- Leftovers of writers killed outright, swept by the next writer. ----

// A process id that no process has any more: a child that has ended and been waited for.
pid_t GonePid() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// Another process that holds the exclusive lock on a file until the object goes.
class LockHolder {
public:
    explicit LockHolder(const fs::path& path) {
        int ready[2];
        int done[2];
        if (::pipe(ready) != 0 || ::pipe(done) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(ready[0]);
            ::close(done[1]);
            const int fd = ::open(path.c_str(), O_RDONLY);
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 1 : 0;
            [[maybe_unused]] const ssize_t w = ::write(ready[1], &ok, 1);
            char end;
            [[maybe_unused]] const ssize_t r = ::read(done[0], &end, 1);  // until the pipe closes
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(done[0]);
        m_done = done[1];
        char ok = 0;
        m_locked = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    ~LockHolder() {
        if (m_done >= 0)
            ::close(m_done);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool Locked() const { return m_locked; }

private:
    pid_t m_child = -1;
    int m_done = -1;
    bool m_locked = false;
};

enum class Owner { Gone, ThisProcess, GoneButLockedElsewhere, NoneNamed };

struct SweepCase {
    const char* name;
    const char* hidden;  // "{pid}" stands for the owner's process id
    Owner owner;
    bool targetThere;        // "out.png" holds "target"
    const char* hiddenLeft;  // what the hidden file holds afterwards; null: gone
    const char* targetLeft;  // what "out.png" holds afterwards; null: nothing
};

const SweepCase kSweeps[] = {
    // clang-format off
    {"AGoneWritersPartGoes",             ".out.png.part{pid}-42", Owner::Gone,                   true,  nullptr, "target"},
    {"AGoneWritersKeptGoesBesideAFile",  ".out.png.kept{pid}-42", Owner::Gone,                   true,  nullptr, "target"},
    {"AGoneWritersKeptTakesTheEmptyName",".out.png.kept{pid}-42", Owner::Gone,                   false, nullptr, "left"},
    {"ARunningWritersPartStays",         ".out.png.part{pid}-42", Owner::ThisProcess,            true,  "left",  "target"},
    {"ARunningWritersKeptStays",         ".out.png.kept{pid}-42", Owner::ThisProcess,            false, "left",  nullptr},
    {"ALockedPartStaysWhateverTheName",  ".out.png.part{pid}-42", Owner::GoneButLockedElsewhere, true,  "left",  "target"},
    {"ANameWithoutAProcessIdStays",      ".out.png.part123456789", Owner::NoneNamed,             true,  "left",  "target"},
    {"AnotherNamesPartStays",            ".out.xml.part{pid}-42", Owner::Gone,                   true,  "left",  "target"},
    {"ANameThatOnlyBeginsAlikeStays",    ".out.png.part1.part{pid}-42", Owner::Gone,             true,  "left",  "target"},
    {"AnotherEndingStays",               ".out.png.part{pid}-42.tmp", Owner::Gone,               true,  "left",  "target"},
    // clang-format on
};

class SweepTest : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepTest, RemovesOnlyWhatNoWriterOwns) {
    const SweepCase& c = GetParam();
    TempFolder dir;
    const pid_t owner = c.owner == Owner::ThisProcess ? ::getpid() : GonePid();
    std::string hidden = c.hidden;
    if (const std::size_t at = hidden.find("{pid}"); at != std::string::npos)
        hidden.replace(at, 5, std::to_string(owner));
    if (c.targetThere)
        dir.Write("out.png", "target");
    const fs::path left = dir.Write(hidden, "left");
    std::optional<LockHolder> holder;
    if (c.owner == Owner::GoneButLockedElsewhere) {
        holder.emplace(left);
        ASSERT_TRUE(holder->Locked());
    }

    SweepLeftovers(dir / "out.png");

    if (c.hiddenLeft)
        EXPECT_EQ(ReadAll(left), c.hiddenLeft);
    else
        EXPECT_FALSE(fs::exists(left));
    if (c.targetLeft)
        EXPECT_EQ(ReadAll(dir / "out.png"), c.targetLeft);
    else
        EXPECT_FALSE(fs::exists(dir / "out.png"));
    // Once the other process has let go, nothing owns the file any more.
    if (holder) {
        holder.reset();
        SweepLeftovers(dir / "out.png");
        EXPECT_FALSE(fs::exists(left));
    }
}

INSTANTIATE_TEST_SUITE_P(Leftovers, SweepTest, ::testing::ValuesIn(kSweeps),
                         [](const auto& info) { return std::string(info.param.name); });

// The one hidden file in `folder`, which must hold exactly one besides `besides`.
fs::path OnlyHidden(const fs::path& folder, const std::set<std::string>& besides) {
    fs::path found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!besides.contains(entry.path().filename().string())) {
            EXPECT_TRUE(found.empty()) << "a second hidden file " << entry.path();
            found = entry.path();
        }
    }
    return found;
}

bool LockedByAnother(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return taken;
}

// A writer's own hidden files carry its process id and stay locked while it owns them, so a
// sweep by another writer of the same name, even in this process, leaves them.
TEST(SweepTest, AWritersOwnFilesAreLockedAndSurviveASweep) {
    TempFolder dir;
    const fs::path target = dir.Write("out.png", "earlier");
    const std::string pid = std::to_string(::getpid());
    KeptAside kept(target);
    const fs::path keptAs = OnlyHidden(dir.Path(), {"out.png"});
    EXPECT_TRUE(std::regex_match(keptAs.filename().string(),
                                 std::regex("\\.out\\.png\\.kept" + pid + "-[0-9]{1,9}")))
        << keptAs;
    EXPECT_TRUE(LockedByAnother(keptAs));
    {
        AtomicFile file(target);
        file.Write("new");
        const fs::path part = OnlyHidden(dir.Path(), {"out.png", keptAs.filename().string()});
        EXPECT_TRUE(std::regex_match(part.filename().string(),
                                     std::regex("\\.out\\.png\\.part" + pid + "-[0-9]{1,9}")))
            << part;
        EXPECT_TRUE(LockedByAnother(part));
        file.Seal();
        // Sealed and waiting for its rename, it is still ours.
        EXPECT_TRUE(LockedByAnother(part));
        SweepLeftovers(target);
        EXPECT_TRUE(fs::exists(part));
        EXPECT_TRUE(fs::exists(keptAs));
        file.Commit();
    }
    kept.Release();
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png"}));
}

// The next writer of a name removes what a killed one left, and only that.
TEST(SweepTest, TheNextWriterOfTheNameSweeps) {
    TempFolder dir;
    const std::string gone = std::to_string(GonePid());
    dir.Write("out.png", "earlier");
    dir.Write(".out.png.part" + gone + "-1", "half a bitmap");
    dir.Write(".out.png.kept" + gone + "-2", "the bitmap before");
    dir.Write(".out.xml.part" + gone + "-3", "a skin");
    WriteFileAtomic(dir / "out.png", "new");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png", ".out.xml.part" + gone + "-3"}));
    KeptAside kept(dir / "out.xml");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png"}));
    EXPECT_FALSE(kept.Holds());
}

// ---- A pair, a bitmap and its skin, committed whole by one writer at a time. ----

// A file of `bytes` renamed over `target` from outside this process's writers, as another job
// finishing the same output would.
void ReplaceFromOutside(const fs::path& target, const std::string& bytes) {
    const fs::path staged = target.parent_path() / "staged by another job";
    {
        std::FILE* f = std::fopen(staged.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    fs::rename(staged, target);
}

// How a pair ends: its renames and its kept files, as a job's bitmap writer drives them. The
// earlier pair is "out.xml" + "out.png", with an earlier "out.bmp" that the lookup would pair
// with the new skin ahead of a new "out.png": it goes with the new pair.
enum class PairEnd {
    Done,                 // both renames made, the kept files let go
    SkinFails,            // the bitmap renamed, the skin's rename fails: everything goes back
    FailsBeforeRenaming,  // the bitmap writer fails before its rename
};

struct PairEndCase {
    const char* name;
    PairEnd end;
    const char* skin;    // out.xml afterwards
    const char* bitmap;  // out.png afterwards
    const char* other;   // out.bmp afterwards; null: gone
};

const PairEndCase kPairEnds[] = {
    // clang-format off
    {"DoneReplacesThePairWhole",        PairEnd::Done,                "new skin",     "new bitmap",     nullptr},
    {"AFailedSkinPutsEverythingBack",   PairEnd::SkinFails,           "earlier skin", "earlier bitmap", "earlier bmp"},
    {"AFailureBeforeTheRenamesChangesNothing", PairEnd::FailsBeforeRenaming, "earlier skin", "earlier bitmap", "earlier bmp"},
    // clang-format on
};

class PairCommitTest : public ::testing::TestWithParam<PairEndCase> {};

TEST_P(PairCommitTest, TheNamesHoldOnePairAndNothingElse) {
    const PairEndCase& c = GetParam();
    TempFolder dir;
    dir.Write("out.xml", "earlier skin");
    dir.Write("out.png", "earlier bitmap");
    dir.Write("out.bmp", "earlier bmp");
    AtomicFile skin(dir / "out.xml");
    skin.Write("new skin");
    skin.Seal();
    {
        PairCommit pair(dir / "out.png", dir / "out.xml");
        KeptAside earlier(dir / "out.png");
        pair.Keep(earlier);
        KeptAside other(dir / "out.bmp", KeptAside::Role::Dropped);
        pair.Keep(other);
        // Kept until the pair commits: the name still holds the file.
        EXPECT_EQ(ReadAll(dir / "out.bmp"), "earlier bmp");
        if (c.end == PairEnd::FailsBeforeRenaming) {
            EXPECT_FALSE(pair.Begun());
        } else {
            WriteFileAtomic(dir / "out.png", "new bitmap");
            EXPECT_TRUE(pair.Begun());
            EXPECT_FALSE(fs::exists(dir / "out.bmp"));
            if (c.end == PairEnd::Done) {
                skin.Commit();
                earlier.Release();
                other.Release();
            } else {
                EXPECT_EQ(earlier.Restore(), 0);
                EXPECT_EQ(other.Restore(), 0);
            }
        }
    }
    EXPECT_EQ(ReadAll(dir / "out.xml"), c.skin);
    EXPECT_EQ(ReadAll(dir / "out.png"), c.bitmap);
    if (c.other)
        EXPECT_EQ(ReadAll(dir / "out.bmp"), c.other);
    else
        EXPECT_FALSE(fs::exists(dir / "out.bmp"));
    if (c.end == PairEnd::Done) {
        EXPECT_EQ(testsupport::HiddenNames(dir.Path()), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, PairCommitTest, ::testing::ValuesIn(kPairEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop (the window's close, as a signal would) that comes with both files sealed but before
// the pair's first rename ends the job there: the earlier pair stays. One that comes after the
// first rename never splits the pair: the skin follows the bitmap.
TEST(PairCommitTest, AStopBeforeTheRenamesKeepsTheEarlierPairAndNoneAfterSplitsIt) {
    for (const bool afterTheFirstRename : {false, true}) {
        SCOPED_TRACE(afterTheFirstRename ? "after the first rename" : "before the renames");
        TempFolder dir;
        dir.Write("out.png", "earlier bitmap");
        dir.Write("out.xml", "earlier skin");
        ClearStopAsked();
        {
            const StoppableSpan job;
            AtomicFile skin(dir / "out.xml");
            skin.Write("new skin");
            skin.Seal();
            PairCommit pair(dir / "out.png", dir / "out.xml");
            KeptAside earlier(dir / "out.png");
            pair.Keep(earlier);
            AtomicFile bitmap(dir / "out.png");
            bitmap.Write("new bitmap");
            bitmap.Seal();
            if (afterTheFirstRename) {
                bitmap.Commit();
                AskStop();
                EXPECT_NO_THROW(skin.Commit());
                earlier.Release();
            } else {
                AskStop();
                EXPECT_THROW(bitmap.Commit(), ThreadEndException);
                EXPECT_FALSE(pair.Begun());
            }
            ClearStopAsked();
        }
        EXPECT_EQ(ReadAll(dir / "out.png"), afterTheFirstRename ? "new bitmap" : "earlier bitmap");
        EXPECT_EQ(ReadAll(dir / "out.xml"), afterTheFirstRename ? "new skin" : "earlier skin");
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png", "out.xml"}));
    }
}

// A job stopped before its pair's renames, after another job finished the same output, leaves
// that job's file: it was never the file this job replaced. After its own first rename the
// name holds its own file, which the earlier one replaces again.
TEST(PairCommitTest, ARestorePutsBackOnlyOverItsOwnFile) {
    for (const bool renamed : {false, true}) {
        TempFolder dir;
        dir.Write("out.png", "earlier");
        {
            PairCommit pair(dir / "out.png", dir / "out.xml");
            KeptAside kept(dir / "out.png");
            pair.Keep(kept);
            if (renamed)
                WriteFileAtomic(dir / "out.png", "this job's");
            else
                ReplaceFromOutside(dir / "out.png", "another job's");
            EXPECT_EQ(kept.Restore(), 0);
        }
        EXPECT_EQ(ReadAll(dir / "out.png"), renamed ? "earlier" : "another job's") << renamed;
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png"})) << renamed;
    }
}

// The same when the scope is left by a failure: the destructor restores by the same rule.
TEST(PairCommitTest, LeavingTheScopeBeforeTheRenamesKeepsANewerFile) {
    TempFolder dir;
    dir.Write("out.png", "earlier");
    {
        PairCommit pair(dir / "out.png", dir / "out.xml");
        KeptAside kept(dir / "out.png");
        pair.Keep(kept);
        ReplaceFromOutside(dir / "out.png", "another job's");
    }
    EXPECT_EQ(ReadAll(dir / "out.png"), "another job's");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png"}));
}

// A file that another job put at the name while this one wrote its bitmap is what this pair
// replaces: it is the one a failure puts back.
TEST(PairCommitTest, TheFileKeptIsWhatStandsWhenTheRenamesBegin) {
    TempFolder dir;
    dir.Write("out.png", "earlier");
    {
        PairCommit pair(dir / "out.png", dir / "out.xml");
        KeptAside kept(dir / "out.png");
        pair.Keep(kept);
        ReplaceFromOutside(dir / "out.png", "another job's");
        WriteFileAtomic(dir / "out.png", "this job's");
        EXPECT_EQ(kept.Restore(), 0);
    }
    EXPECT_EQ(ReadAll(dir / "out.png"), "another job's");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png"}));
}

// ---- A pair whose writer was killed between its renames, mended by the next sweep. ----

struct MendCase {
    const char* name;
    // The folder as the killed writer left it: name → bytes; "{pid}" stands for its process id.
    std::vector<std::pair<std::string, std::string>> before;
    // The pair's marker, fields separated by "|" (NUL in the file).
    const char* marker;
    std::set<std::pair<std::string, std::string>> after;
};

const MendCase kMends[] = {
    // Killed after the bitmap's rename: the skin is still beside its name.
    {"TheSkinNeverLandedTheEarlierBitmapReturns",
     {{"out.xml", "earlier skin"},
      {"out.png", "new bitmap"},
      {".out.png.kept{pid}-1", "earlier bitmap"},
      {".out.xml.part{pid}-2", "new skin"}},
     "bitmap|kept|out.png|end|",
     {{"out.xml", "earlier skin"}, {"out.png", "earlier bitmap"}}},
    {"TheSkinLandedTheNewPairStays",
     {{"out.xml", "new skin"},
      {"out.png", "new bitmap"},
      {".out.png.kept{pid}-1", "earlier bitmap"}},
     "bitmap|kept|out.png|end|",
     {{"out.xml", "new skin"}, {"out.png", "new bitmap"}}},
    // A bitmap of a name that held none goes; one of another type that went comes back.
    {"TheSkinNeverLandedANewNameGoesAnotherTypeReturns",
     {{"out.xml", "earlier skin"},
      {"out.bmp", "new bitmap"},
      {".out.png.gone{pid}-1", "earlier bitmap"},
      {".out.xml.part{pid}-2", "new skin"}},
     "bitmap|none|out.bmp|gone|out.png|end|",
     {{"out.xml", "earlier skin"}, {"out.png", "earlier bitmap"}}},
    {"TheSkinLandedAnotherTypeGoes",
     {{"out.xml", "new skin"},
      {"out.bmp", "new bitmap"},
      {".out.png.gone{pid}-1", "earlier bitmap"}},
     "bitmap|none|out.bmp|gone|out.png|end|",
     {{"out.xml", "new skin"}, {"out.bmp", "new bitmap"}}},
    // Killed while it wrote its marker, before any rename: nothing to undo.
    {"AMarkerCutShortUndoesNothing",
     {{"out.xml", "earlier skin"},
      {"out.png", "earlier bitmap"},
      {".out.png.kept{pid}-1", "earlier bitmap"},
      {".out.xml.part{pid}-2", "new skin"},
      {".out.png.part{pid}-3", "new bitmap"}},
     "bitmap|kept|out.p",
     {{"out.xml", "earlier skin"}, {"out.png", "earlier bitmap"}}},
};

class MendTest : public ::testing::TestWithParam<MendCase> {};

TEST_P(MendTest, TheEarlierPairOrTheNewOneStandsWhole) {
    const MendCase& c = GetParam();
    TempFolder dir;
    const std::string gone = std::to_string(GonePid());
    const auto named = [&gone](std::string name) {
        if (const std::size_t at = name.find("{pid}"); at != std::string::npos)
            name.replace(at, 5, gone);
        return name;
    };
    for (const auto& [name, bytes] : c.before)
        dir.Write(named(name), bytes);
    std::string marker = c.marker;
    std::replace(marker.begin(), marker.end(), '|', '\0');
    dir.Write(".out.xml.pair" + gone + "-9", marker);

    // Any writer of the folder mends it: here, one of an unrelated name.
    WriteFileAtomic(dir / "notes.txt", "notes");

    std::set<std::pair<std::string, std::string>> after;
    for (const auto& entry : fs::directory_iterator(dir.Path())) {
        const std::string name = entry.path().filename().string();
        if (name != "notes.txt")
            after.insert({name, ReadAll(entry.path())});
    }
    EXPECT_EQ(after, c.after);
}

INSTANTIATE_TEST_SUITE_P(Leftovers, MendTest, ::testing::ValuesIn(kMends),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer killed outright between the two renames of its pair: the next writer of the folder
// finds the new bitmap beside the earlier skin and puts the earlier bitmap back.
TEST(MendTest, AWriterKilledBetweenItsRenames) {
    TempFolder dir;
    dir.Write("out.xml", "earlier skin");
    dir.Write("out.png", "earlier bitmap");
    const pid_t child = ::fork();
    if (child == 0) {
        AtomicFile skin(dir / "out.xml");
        skin.Write("new skin");
        skin.Seal();
        PairCommit pair(dir / "out.png", dir / "out.xml");
        KeptAside kept(dir / "out.png");
        pair.Keep(kept);
        WriteFileAtomic(dir / "out.png", "new bitmap");
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Half a pair: the killed writer's bitmap beside the earlier skin.
    EXPECT_EQ(ReadAll(dir / "out.png"), "new bitmap");
    EXPECT_EQ(ReadAll(dir / "out.xml"), "earlier skin");

    SweepLeftovers(dir / "out.png");
    EXPECT_EQ(ReadAll(dir / "out.png"), "earlier bitmap");
    EXPECT_EQ(ReadAll(dir / "out.xml"), "earlier skin");
    EXPECT_EQ(testsupport::HiddenNames(dir.Path()), std::vector<std::string>{});
}

// Two processes commit pairs to one output, round after round; a reader that holds the folder's
// commit lock always finds one writer's skin beside the same writer's bitmap.
TEST(PairCommitTest, TwoWritersNeverMixTheirPairs) {
    TempFolder dir;
    dir.Write("out.xml", "start");
    dir.Write("out.png", "start");
    constexpr int kRounds = 200;
    const auto writer = [&dir](char who) {
        for (int round = 0; round < kRounds; ++round) {
            const std::string tag = std::string(1, who) + std::to_string(round);
            AtomicFile skin(dir / "out.xml");
            skin.Write(tag);
            skin.Seal();
            PairCommit pair(dir / "out.png", dir / "out.xml");
            KeptAside kept(dir / "out.png");
            pair.Keep(kept);
            WriteFileAtomic(dir / "out.png", tag);
            skin.Commit();
            kept.Release();
        }
    };
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        children[i] = ::fork();
        if (children[i] == 0) {
            try {
                writer(i == 0 ? 'a' : 'b');
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
    }
    const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    int mixed = 0;
    int running = 2;
    for (int look = 0; running > 0 && look < 100000; ++look) {
        ASSERT_EQ(::flock(folder, LOCK_EX), 0);
        const std::string skin = ReadAll(dir / "out.xml");
        const std::string bitmap = ReadAll(dir / "out.png");
        ::flock(folder, LOCK_UN);
        mixed += skin != bitmap ? 1 : 0;
        for (pid_t& child : children) {
            int status = 0;
            if (child > 0 && ::waitpid(child, &status, WNOHANG) == child) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                child = -1;
                --running;
            }
        }
    }
    for (const pid_t child : children) {
        if (child > 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }
    ::close(folder);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(ReadAll(dir / "out.xml"), ReadAll(dir / "out.png"));
    EXPECT_EQ(testsupport::HiddenNames(dir.Path()), std::vector<std::string>{});
}

// ---- Paths as long as the system takes. ----

// A folder chain under `base` whose file `name` has a path of exactly `length` bytes.
fs::path PathOfLength(const fs::path& base, std::size_t length, const std::string& name) {
    fs::path folder = base;
    const std::size_t room = length - name.size() - 1;  // the "/" before the name
    while (folder.string().size() + 1 + 200 < room)
        folder /= std::string(200, 'd');
    const std::size_t last = room - folder.string().size() - 1;
    folder /= std::string(last, 'e');
    fs::create_directories(folder);
    return folder / name;
}

// The hidden files are named relative to their folder: a path of up to PATH_MAX - 1 bytes,
// which the system takes, is written, kept aside and swept.
TEST(LongPathTest, AnOutputOfAnyPathTheSystemTakesIsWritten) {
    for (const std::size_t length : {4071u, 4080u, 4095u}) {
        TempFolder dir;
        const fs::path target = PathOfLength(dir.Path(), length, "out.png");
        ASSERT_EQ(target.string().size(), length);
        WriteFileAtomic(target, "earlier");
        {
            PairCommit pair(target, target.parent_path() / "out.xml");
            KeptAside kept(target);
            pair.Keep(kept);
            EXPECT_TRUE(kept.Holds()) << length;
            WriteFileAtomic(target, "new");
            kept.Release();
        }
        EXPECT_EQ(ReadAll(target), "new") << length;
        EXPECT_EQ(testsupport::HiddenNames(target.parent_path()), std::vector<std::string>{})
            << length;
    }
}

}  // namespace

namespace {

// ---- A rename replaces only a regular file, through a link or at the name itself. ----

enum class TargetKind { Regular, Missing, Fifo, CharDevice, Socket, Folder };

struct TargetKindCase {
    const char* rule;
    TargetKind kind;
    bool written;        // the bytes reach the target
    const char* reason;  // of the refusal, after "Unable to write TARGET: "
};

const TargetKindCase kTargetKinds[] = {
    // clang-format off
    {"ARegularFileIsReplaced", TargetKind::Regular,    true,  nullptr},
    {"NothingThereIsMade",     TargetKind::Missing,    true,  nullptr},
    {"AFifoStays",             TargetKind::Fifo,       false, "it is a named pipe (FIFO), not a file: it is left as it is."},
    {"ACharDeviceStays",       TargetKind::CharDevice, false, "it is a character device, not a file: it is left as it is."},
    {"ASocketStays",           TargetKind::Socket,     false, "it is a socket, not a file: it is left as it is."},
    {"AFolderStays",           TargetKind::Folder,     false, "Is a directory."},
    // clang-format on
};

// Makes the target of kind `kind` at `path`; gives the socket's descriptor to close, or -1.
// The character device is a null device of the test's own, made where the user may (root);
// else the system's /dev/null is reached through a link at `path`, which no user but root
// could replace anyway.
int MakeTarget(TargetKind kind, const fs::path& path) {
    switch (kind) {
        case TargetKind::Regular:
            std::ofstream(path) << "earlier";
            break;
        case TargetKind::Missing:
            break;
        case TargetKind::Fifo:
            EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
            break;
        case TargetKind::CharDevice:
            if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
                fs::create_symlink("/dev/null", path);
            break;
        case TargetKind::Socket: {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string text = path.string();
            EXPECT_LT(text.size(), sizeof address.sun_path);
            std::copy(text.begin(), text.end(), address.sun_path);
            EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            return fd;
        }
        case TargetKind::Folder:
            fs::create_directory(path);
            break;
    }
    return -1;
}

// The kind of what stands at `path`, following links.
mode_t KindAt(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

class TargetKindTest : public ::testing::TestWithParam<std::tuple<TargetKindCase, bool>> {};

TEST_P(TargetKindTest, OnlyARegularFileIsReplaced) {
    const auto& [c, throughLink] = GetParam();
    TempFolder dir;
    fs::create_directory(dir / "elsewhere");
    // The settings' way: "Config.ini" a link to the file the user keeps elsewhere.
    const fs::path target = throughLink ? dir / "elsewhere" / "t" : dir / "t";
    const int socket = MakeTarget(c.kind, target);
    if (throughLink)
        fs::create_symlink(target, dir / "Config.ini");
    const fs::path named = throughLink ? dir / "Config.ini" : target;
    const mode_t before = KindAt(target);
    // The system's device, reached through the link made above, is never written to here.
    const bool systemDevice = fs::is_symlink(target);

    std::string failure;
    try {
        WriteFileAtomic(named, "settings");
    } catch (const FileWriteException& e) {
        failure = e.what();
    }
    if (socket >= 0)
        ::close(socket);

    if (c.written) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(ReadAll(target), "settings");
    } else {
        const fs::path said = systemDevice ? fs::path("/dev/null") : target;
        EXPECT_EQ(failure, "Unable to write " + said.string() + ": " + c.reason);
        EXPECT_EQ(KindAt(target), before) << "the target changed kind";
    }
    EXPECT_EQ(KindAt("/dev/null"), static_cast<mode_t>(S_IFCHR));
    if (throughLink) {
        EXPECT_TRUE(fs::is_symlink(dir / "Config.ini"));
    }
    // No hidden file is left beside the name or the target.
    for (const fs::path& folder : {dir.Path(), dir / "elsewhere"}) {
        for (const std::string& name : Names(folder))
            EXPECT_NE(name.front(), '.') << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TargetKindTest,
                         ::testing::Combine(::testing::ValuesIn(kTargetKinds), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).rule) +
                                    (std::get<1>(info.param) ? "ThroughALink" : "AtTheName");
                         });

}  // namespace

namespace {

// ---- The folder's lock held by another program: no wait without a bound. ----

// Another program's lock (the test holds one on its own open of the folder, which flock counts
// as another holder): the pair's commit tries it for its patience, then fails naming the folder;
// the earlier pair stays whole and nothing hidden is left.
TEST(FolderLockTest, AnotherProgramsLockEndsTheCommitWithAMessage) {
    TempFolder dir;
    const fs::path bitmap = dir.Write("out.png", "earlier bitmap");
    const fs::path skin = dir.Write("out.xml", "earlier skin");
    const int held = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    std::string failure;
    {
        const ScopedFolderLockPatience patience(std::chrono::milliseconds(100));
        PairCommit pair(bitmap, skin);
        KeptAside earlier(bitmap);
        pair.Keep(earlier);
        try {
            AtomicFile file(bitmap);
            file.Write("new bitmap");
            file.Commit();
        } catch (const FileWriteException& e) {
            failure = e.what();
        }
    }
    ::close(held);
    EXPECT_EQ(failure, "Unable to write " + bitmap.string() +
                           ": another program holds the lock on its folder " + dir.Path().string() +
                           " (flock), and did not let it go within 1 second.");
    EXPECT_EQ(ReadAll(bitmap), "earlier bitmap");
    EXPECT_EQ(ReadAll(skin), "earlier skin");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png", "out.xml"}));
}

// A stop signal during the wait ends it at once, as the job's end: nothing is renamed.
TEST(FolderLockTest, AStopSignalEndsTheWait) {
    TempFolder dir;
    const fs::path bitmap = dir.Write("out.png", "earlier bitmap");
    const fs::path skin = dir.Write("out.xml", "earlier skin");
    const int held = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    bool ended = false;
    {
        // Long enough that only the signal can end the wait within the test's time.
        const ScopedFolderLockPatience patience(std::chrono::minutes(10));
        PairCommit pair(bitmap, skin);
        AtomicFile file(bitmap);
        file.Write("new bitmap");
        file.Seal();
        const StoppableSpan span;
        std::thread signal([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            NoteStopSignal(SIGTERM);
        });
        try {
            file.Commit();
        } catch (const ThreadEndException&) {
            ended = true;
        }
        signal.join();
    }
    ClearStopSignal();
    ::close(held);
    EXPECT_TRUE(ended);
    EXPECT_EQ(ReadAll(bitmap), "earlier bitmap");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png", "out.xml"}));
}

}  // namespace
