#include "platform/files/pair_commit.h"

#include "platform/base/exceptions.h"
#include "platform/files/atomic_file.h"
#include "platform/files/leftovers.h"
#include "platform/job/signals.h"
#include "support/busy_machine.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;
using testsupport::FolderNames;
using testsupport::ReadAll;
using testsupport::TempFolder;

namespace {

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
        EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.png"}));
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
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.png"}));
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
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.png"}));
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
        EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.png", "out.xml"}));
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
        EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.png"})) << renamed;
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
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.png"}));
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
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.png"}));
}

// Another job's bitmap of another type comes at "out.bmp" (where none stood, or over the one the
// pair found) after the pair looked at its folder and before its commit. The commit looks again
// under the lock, so the pair that stands is this one's skin beside its own bitmap; when it
// does not stand (its skin fails, or its writer dies between the renames and a later sweep
// mends what it left), the other job's bitmap is back as it came.
enum class LateEnd { Done, SkinFails, WriterDies };

struct LateCase {
    const char* name;
    bool bmpFoundFirst;  // "earlier bmp" stood at out.bmp when the pair first looked
    LateEnd end;
};

const LateCase kLateCases[] = {
    // clang-format off
    {"ComingWhereNoneStoodGoesWithThePair", false, LateEnd::Done},
    {"ReplacingTheOneFoundGoesWithThePair", true,  LateEnd::Done},
    {"ComingWhereNoneStoodIsBackWhenTheSkinFails",  false, LateEnd::SkinFails},
    {"ReplacingTheOneFoundIsBackWhenTheSkinFails",  true,  LateEnd::SkinFails},
    {"ComingWhereNoneStoodIsBackWhenTheWriterDies", false, LateEnd::WriterDies},
    {"ReplacingTheOneFoundIsBackWhenTheWriterDies", true,  LateEnd::WriterDies},
    // clang-format on
};

class LateOtherTypeTest : public ::testing::TestWithParam<LateCase> {};

TEST_P(LateOtherTypeTest, TheCommitLooksAgainUnderTheLock) {
    const LateCase& c = GetParam();
    TempFolder dir;
    dir.Write("out.xml", "earlier skin");
    dir.Write("out.png", "earlier bitmap");
    if (c.bmpFoundFirst)
        dir.Write("out.bmp", "earlier bmp");
    // What a commit of this pair removes: the bitmap the lookup finds ahead of out.png.
    const fs::path folder = dir.Path();
    const auto othersNow = [folder] {
        std::vector<fs::path> others;
        if (fs::exists(folder / "out.bmp"))
            others.push_back(folder / "out.bmp");
        return others;
    };
    const auto commit = [&] {
        AtomicFile skin(dir / "out.xml");
        skin.Write("new skin");
        skin.Seal();
        PairCommit pair(dir / "out.png", dir / "out.xml");
        KeptAside earlier(dir / "out.png");
        pair.Keep(earlier);
        std::vector<std::unique_ptr<KeptAside>> found;
        for (const fs::path& other : othersNow()) {
            found.push_back(std::make_unique<KeptAside>(other, KeptAside::Role::Dropped));
            pair.Keep(*found.back());
        }
        pair.LookAgainAtCommit(othersNow);
        ReplaceFromOutside(dir / "out.bmp", "another job's bmp");
        WriteFileAtomic(dir / "out.png", "new bitmap");
        EXPECT_FALSE(fs::exists(dir / "out.bmp"));
        if (c.end == LateEnd::WriterDies)
            ::_exit(0);  // between the renames, as a killed writer ends
        if (c.end == LateEnd::SkinFails) {
            EXPECT_EQ(earlier.Restore(), 0);
            for (const auto& other : found)
                EXPECT_EQ(other->Restore(), 0);
            return;
        }
        skin.Commit();
        earlier.Release();
        for (const auto& other : found)
            other->Release();
    };
    if (c.end == LateEnd::WriterDies) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0)
            commit();
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status));
        // The next writer of the output mends the pair first thing.
        SweepLeftovers(dir / "out.xml");
    } else {
        commit();
    }
    const bool done = c.end == LateEnd::Done;
    EXPECT_EQ(ReadAll(dir / "out.xml"), done ? "new skin" : "earlier skin");
    EXPECT_EQ(ReadAll(dir / "out.png"), done ? "new bitmap" : "earlier bitmap");
    if (done)
        EXPECT_FALSE(fs::exists(dir / "out.bmp"));
    else
        EXPECT_EQ(ReadAll(dir / "out.bmp"), "another job's bmp");
    EXPECT_EQ(testsupport::HiddenNames(dir.Path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Endings, LateOtherTypeTest, ::testing::ValuesIn(kLateCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two processes commit pairs to one output, round after round; a reader that holds the folder's
// commit lock always finds one writer's skin beside the same writer's bitmap. The reader leaves
// the lock free between its looks, and the writers wait for it as long as a busy machine may
// make them: a reader that took it again at once kept the writers' polls out past their
// patience on a loaded machine, and a writer gave up.
TEST(PairCommitTest, TwoWritersNeverMixTheirPairs) {
    TempFolder dir;
    dir.Write("out.xml", "start");
    dir.Write("out.png", "start");
    constexpr int kRounds = 200;
    const auto writer = [&dir](char who) {
        const ScopedFolderLockPatience patience(testsupport::kBusyMachineWait);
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
            } catch (const std::exception& e) {
                std::fprintf(stderr, "writer %d: %s\n", i, e.what());
                ::_exit(2);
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
        // No wait for anything: the lock stays free a while for the writers' polls.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.png", "out.xml"}));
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
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.png", "out.xml"}));
}

}  // namespace
