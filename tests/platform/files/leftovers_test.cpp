#include "platform/files/leftovers.h"

#include "platform/files/atomic_file.h"
#include "platform/files/pair_commit.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace platform;
using testsupport::FolderNames;
using testsupport::ReadAll;
using testsupport::TempFolder;

namespace {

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
        EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{name}));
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
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.png"}));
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
    EXPECT_EQ(FolderNames(dir.Path()),
              (std::set<std::string>{"out.png", ".out.xml.part" + gone + "-3"}));
    KeptAside kept(dir / "out.xml");
    EXPECT_EQ(FolderNames(dir.Path()), (std::set<std::string>{"out.png"}));
    EXPECT_FALSE(kept.Holds());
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
