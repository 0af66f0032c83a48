/*
 * Tests the layer that replaces files whole: WriteFileAtomic, CopyFileAtomic,
 * FolderItem::CopyFileTo, AtomicFile, KeptAside, WhyIrreplaceable and SameFile. ScopedWriteFault
 * makes a chosen file fail at a chosen stage with a chosen error number, so each writer is checked
 * for each failure without a real broken disk. After any failure the earlier file must still read
 * the same, and the folder's listing must match the one taken before the write, which shows no
 * temporary file was left. Failures surface as FileWriteException carrying the error number, the
 * path, the system's reason and the message "Unable to write <path>: <reason>.".
 */
#include "platform/atomic_file.h"

#include "platform/exceptions.h"
#include "platform/folderitem.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace platform;
using testsupport::ReadAll;
using testsupport::TempFolder;

namespace {

// Lists only the folder's direct entries. A set makes the order of the listing irrelevant, so a
// before-and-after comparison shows exactly the files that were added or left behind.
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

// The two copying writers first write "source.bin" into the test folder, which is why the failure
// test removes that name from its later listing.
const Writer kWriters[] = {
    {"Bytes", [](const TempFolder&, const fs::path& t) { WriteFileAtomic(t, "new bytes"); }},
    {"Copy", [](const TempFolder& d,
                const fs::path& t) { CopyFileAtomic(d.Write("source.bin", "new bytes"), t); }},
    {"CopyThroughFolderItem",
     [](const TempFolder& d, const fs::path& t) {
         FolderItem(d.Write("source.bin", "new bytes")).CopyFileTo(FolderItem(t));
     }},
};

// Pairs a stage with the error number the fault reports there; `reason` is the text the
// exception's Reason() must give for that number.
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

// Each writer is combined with each stage, giving 3 × 4 = 12 instances.
class AtomicWriteFailureTest : public ::testing::TestWithParam<std::tuple<Writer, Stage>> {};

// Whatever fails and wherever, the earlier file survives whole, no temporary file is left,
// and the failure names the file and the system's reason.
TEST_P(AtomicWriteFailureTest, KeepsTheEarlierFileAndLeavesNothing) {
    const auto& [writer, stage] = GetParam();
    TempFolder dir;
    const fs::path target = dir.Write("out.png", "earlier file");
    const std::set<std::string> before = Names(dir.Path());
    // The leading 1 makes the first file the layer handles fail, at `stage.stage`, with
    // `stage.errorNumber`.
    ScopedWriteFault fault({1, stage.stage, stage.errorNumber, {}});
    try {
        writer.write(dir, target);
        // Reached only if the writer returned without throwing.
        FAIL() << "no failure";
    } catch (const FileWriteException& e) {
        EXPECT_EQ(e.ErrorNumber(), stage.errorNumber);
        EXPECT_EQ(e.Path(), target.string());
        EXPECT_EQ(e.Reason(), stage.reason);
        EXPECT_EQ(std::string(e.what()),
                  "Unable to write " + target.string() + ": " + stage.reason + ".");
    }
    // Checks that the fault was actually hit, so a passing run cannot come from the fault never
    // taking effect.
    EXPECT_TRUE(fault.Fired());
    EXPECT_EQ(ReadAll(target), "earlier file");
    std::set<std::string> after = Names(dir.Path());
    // `before` was taken before a copying writer created "source.bin", so that name is dropped.
    // Whatever remains must equal the earlier listing exactly.
    after.erase("source.bin");
    EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Writers, AtomicWriteFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kWriters),
                                            ::testing::ValuesIn(kStages)),
                         [](const auto& info) {
                             // Instance names join both parts, for example "Bytes" +
                             // "OpenFailsReadOnly" gives "BytesOpenFailsReadOnly".
                             return std::string(std::get<0>(info.param).name) +
                                    std::get<1>(info.param).name;
                         });

TEST(AtomicFileTest, OnlyTheNthFileFails) {
    TempFolder dir;
    // The fault counts files across calls: with 2, only the second file fails, and the third is
    // written normally.
    ScopedWriteFault fault({2, WriteFaultStage::Write, ENOSPC, {}});
    WriteFileAtomic(dir / "first", "1");
    EXPECT_THROW(WriteFileAtomic(dir / "second", "2"), FileWriteException);
    WriteFileAtomic(dir / "third", "3");
    EXPECT_EQ(fault.FilesSeen(), 3);
    // The failed second file left nothing behind, not even a temporary file.
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"first", "third"}));
}

// Real failures, no seam: the system's own reasons come through.
TEST(AtomicFileTest, RealFailuresCarryTheSystemsReason) {
    TempFolder dir;
    fs::create_directory(dir / "taken");
    dir.Write("file", "in the way");
    // Each case fails before any rename. A missing folder gives ENOENT, a plain file used as a
    // folder gives ENOTDIR, and a folder standing at the target's name gives EISDIR.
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
            // ADD_FAILURE, unlike FAIL, does not return, so the loop still runs the remaining
            // cases.
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const FileWriteException& e) {
            EXPECT_EQ(e.ErrorNumber(), c.errorNumber) << c.name;
            EXPECT_EQ(e.Path(), c.target.string()) << c.name;
        }
    }
    // No temporary file was left beside the targets, and the folder "taken" was neither replaced
    // nor written into.
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"file", "taken"}));
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
}

// An AtomicFile that is destroyed without Commit removes its temporary file and leaves the target
// untouched.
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

// The replacement takes the target's earlier mode, here read and write for the owner only. Masking
// with `perms::all` compares just the permission bits.
TEST(AtomicFileTest, ReplacementKeepsTheEarlierPermissions) {
    TempFolder dir;
    const fs::path target = dir.Write("Config.ini", "old");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    WriteFileAtomic(target, "new");
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// After one failure the AtomicFile stays failed: each later Write and Commit throws again, and
// neither a temporary file nor the target is left in the folder.
TEST(AtomicFileTest, FailedFileRefusesFurtherWrites) {
    TempFolder dir;
    ScopedWriteFault fault({1, WriteFaultStage::Write, ENOSPC, {}});
    AtomicFile file(dir / "out.xml");
    EXPECT_THROW(file.Write("line"), FileWriteException);
    EXPECT_THROW(file.Write("more"), FileWriteException);
    EXPECT_THROW(file.Commit(), FileWriteException);
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// A source that cannot be read must raise an IOException with ENOENT and the "Unable to read"
// message. A FileWriteException fails the test.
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

// "ReleasedTheNewStays" traced: "earlier" is kept aside, "new" takes the name, and Release drops
// the kept copy, so the name holds "new" and nothing else remains.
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

// KeptAside holds a file only when one stood at the name, and keeps it in the same folder under
// another name.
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
        // This replaces only the name; the kept copy still reads "earlier".
        if (c.newWritten)
            WriteFileAtomic(target, "new");
        if (c.ending == Ending::Release) {
            kept.Release();
        } else if (c.ending == Ending::Restore) {
            // Restore returns 0 on success; on failure it returns the error number, as the EISDIR
            // case below shows.
            EXPECT_EQ(kept.Restore(), 0);
        }
    }
    // In the LeaveTheScope case, the destructor has put "earlier" back by this point. In every
    // case the folder must end up holding only "out.png".
    if (c.left) {
        EXPECT_EQ(ReadAll(target), c.left);
        EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png"}));
    } else {
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, KeptAsideTest, ::testing::ValuesIn(kKeptCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A folder at the name is not kept: Holds() is false and the folder stays where it is.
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
    // A folder that is not empty now stands at the name, so moving the kept file back fails with
    // EISDIR.
    fs::create_directories(target / "in the way");
    EXPECT_EQ(kept.Restore(), EISDIR);
    EXPECT_EQ(ReadAll(kept.KeptAs()), "earlier");
    // With the name free again, a second Restore succeeds and leaves no kept copy behind.
    fs::remove_all(target);
    EXPECT_EQ(kept.Restore(), 0);
    EXPECT_EQ(ReadAll(target), "earlier");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"out.png"}));
}

// `why` is empty when a rename could replace whatever stands at "out.xml".
struct IrreplaceableCase {
    const char* name;
    std::function<void(const TempFolder& dir)> prepare;  // around "out.xml"
    std::optional<Irreplaceable> why;
};

const IrreplaceableCase kIrreplaceableCases[] = {
    {"NothingThere", [](const TempFolder&) {}, std::nullopt},
    {"AnOrdinaryFile", [](const TempFolder& d) { d.Write("out.xml", "earlier"); }, std::nullopt},
    {"AReadOnlyFileCanBeReplaced",
     [](const TempFolder& d) {
         // A read-only mode on the file does not stop the rename, because replacing a name changes
         // the folder, not the file.
         fs::permissions(d.Write("out.xml", "earlier"), fs::perms::owner_read);
     },
     std::nullopt},
    {"ALinkToAFolderIsReplacedItself",
     [](const TempFolder& d) {
         fs::create_directory(d / "elsewhere");
         // Only the link stands at the name; renaming over it replaces the link itself, not the
         // folder it points to.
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
        // While this is in scope, the target counts as locked. Outside it, the same file is
        // replaceable again.
        ScopedLockedFile locked(target);
        EXPECT_EQ(WhyIrreplaceable(target), Irreplaceable::Locked);
        try {
            WriteFileAtomic(target, "new");
            FAIL() << "no failure";
        } catch (const FileWriteException& e) {
            // The write fails with EPERM, while the earlier file and the folder's listing stay
            // unchanged.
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
    // True when the two paths name the same file after resolving ".." and symbolic links.
    bool byName;
    // True when the two paths reach the same file on disk, so a hard link also counts.
    bool byIdentity;
};

// "MissingNamesResolved" is true under both rules even though "new.xml" does not exist.
// "CaseCounts" shows that names differing only in case are different files here.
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
        // The two-argument form gives the same answer as Identity, in either order of its
        // arguments.
        EXPECT_EQ(SameFile(b, a), c.byIdentity) << c.name << " (either order)";
    }
    // An empty path names no file, not even an empty one.
    EXPECT_FALSE(SameFile("", ""));
    EXPECT_FALSE(SameFile("", in.string()));
}

}  // namespace
