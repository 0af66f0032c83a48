#include "platform/files/atomic_file.h"

#include "platform/base/exceptions.h"
#include "platform/files/folderitem.h"
#include "platform/job/signals.h"
#include "support/as_nobody.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>

namespace fs = std::filesystem;
using namespace platform;
using testsupport::FolderNames;
using testsupport::ReadAll;
using testsupport::TempFolder;

namespace {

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
    const std::set<std::string> before = FolderNames(dir.Path());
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
    std::set<std::string> after = FolderNames(dir.Path());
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
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"first", "third"}));
}

// A folder that became read-only: the n-th file and every one after it fail.
TEST(AtomicFileTest, EveryFileFromTheNthFails) {
    TempFolder dir;
    WriteFault plan{2, WriteFaultStage::Open, EROFS, {}};
    plan.everyLater = true;
    ScopedWriteFault fault(plan);
    WriteFileAtomic(dir / "first", "1");
    EXPECT_THROW(WriteFileAtomic(dir / "second", "2"), FileWriteException);
    EXPECT_THROW(WriteFileAtomic(dir / "third", "3"), FileWriteException);
    EXPECT_EQ(fault.FilesSeen(), 3);
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"first"}));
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
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"file", "taken"}));
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
}

TEST(AtomicFileTest, UncommittedFileIsRemovedAndTheTargetKept) {
    TempFolder dir;
    const fs::path target = dir.Write("out.xml", "earlier");
    {
        AtomicFile file(target);
        file.Write("half of a new");
        EXPECT_EQ(FolderNames(dir.Path()).size(), 2u);  // the target and the temporary file
    }
    EXPECT_EQ(ReadAll(target), "earlier");
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.xml"}));
}

// A file of several MiB, handed to the disk in parts while it is written, lands whole: pieces
// of odd sizes across the parts' borders, the bytes in order; and one left uncommitted after
// parts went to the disk leaves nothing behind.
TEST(AtomicFileTest, ALargeFileWrittenInPiecesLandsWhole) {
    TempFolder dir;
    const fs::path target = dir.Write("skin.png", "earlier");
    std::string expected;
    {
        AtomicFile file(target);
        for (int piece = 0; expected.size() < (std::size_t{7} << 19); ++piece) {
            const std::string bytes(static_cast<std::size_t>(65521 + piece * 7),
                                    static_cast<char>('a' + piece % 26));
            file.Write(bytes);
            expected += bytes;
        }
        file.Commit();
    }
    EXPECT_EQ(ReadAll(target), expected);
    {
        AtomicFile file(target);
        file.Write(std::string(std::size_t{3} << 20, 'x'));
    }
    EXPECT_EQ(ReadAll(target), expected);
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"skin.png"}));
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

// ---- What keeps an earlier file from being replaced. ----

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
        EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.xml"}));
    }
    EXPECT_EQ(WhyIrreplaceable(target), std::nullopt);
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
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"Config.ini", "out.png", "out.xml"}));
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
        for (const std::string& name : FolderNames(folder))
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
