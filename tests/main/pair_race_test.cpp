// The real program in batch mode, several jobs on one output at once: jobs whose bitmaps are of
// different types, jobs killed outright among them, the user's own lock on the output's folder
// around a job, and a writer stopped while it holds that lock. Every job ends, with its pair or
// with a message, and the output's name always holds one whole pair.
#include "platform/files/atomic_file.h"
#include "platform/files/leftovers.h"
#include "platform/files/pair_commit.h"
#include "program_run.h"
#include "support/busy_machine.h"
#include "support/killed_job.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::TempFolder;

namespace {

const char* const kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<skin name="Race" version="8" width="800" height="600" author="malvoren tests">
<button action="play">
  <pos x="10" y="580"/>
  <size width="50" height="20"/>
</button>
</skin>
)";

// A program started at once and waited for: the tool, or a program that runs it (flock).
class Started {
public:
    /// Runs `argv` with its standard error in `home`/stderr.txt and the tool's folders in `home`;
    /// `beforeRun`, when given, runs in the child first (a filter of its calls), which ends with
    /// status 126 when it returns false.
    Started(const std::vector<std::string>& argv, const fs::path& home,
            const std::function<bool()>& beforeRun = {}) {
        fs::create_directories(home / "app");
        m_errPath = home / "stderr.txt";
        const std::vector<std::string> env = programrun::ToolEnvironment(home);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        const int err = ::open(m_errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            if (beforeRun && !beforeRun())
                ::_exit(126);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        ::close(err);
        ::close(null);
    }
    ~Started() {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    bool Ok() const { return m_pid > 0; }
    void Send(int signal) const { ::kill(m_pid, signal); }
    bool Ended() {
        int status = 0;
        if (!m_status && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = status;
        return m_status.has_value();
    }
    int Wait() {
        if (!m_status) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_status = status;
        }
        return *m_status;
    }
    /// The wait status, or none when it still runs after the bound of a busy machine: it is
    /// killed then, so that no test waits for ever.
    std::optional<int> WaitAtMost() {
        if (testsupport::WaitUntil([this] { return Ended(); }))
            return m_status;
        Send(SIGKILL);
        Wait();
        return std::nullopt;
    }
    std::string Err() const { return ReadAll(m_errPath); }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    fs::path m_errPath;
};

// The exit code of a run that ended by itself; -1 otherwise.
int ExitCode(std::optional<int> status) {
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// Two input skins of 800 x 600, one with a PNG bitmap, one with a JPEG bitmap, and the output
// folder "o".
class Scene {
public:
    Scene() {
        for (const char* type : {"png", "jpg"}) {
            const fs::path folder = m_root / type;
            fs::create_directories(folder);
            m_root.Write(std::string(type) + "/skin.xml", kSkin);
            QImage picture(800, 600, QImage::Format_RGB32);
            picture.fill(qRgb(40, 90, 160));
            const bool saved =
                picture.save(QString::fromStdString((folder / "skin").string() + "." + type), type);
            EXPECT_TRUE(saved) << type;
        }
        fs::create_directories(Out());
    }
    fs::path Out() const { return m_root / "o"; }
    fs::path Home(const std::string& who) const { return m_root / ("home-" + who); }
    /// The batch job of the skin with a bitmap of `type` to `width` x `height` into o/o.xml.
    std::vector<std::string> Job(const char* type, int width, int height) const {
        return {MALVOREN_EXE,
                "-w",
                std::to_string(width),
                "-h",
                std::to_string(height),
                "-r",
                "simple",
                (m_root / type / "skin.xml").string(),
                (Out() / "o.xml").string()};
    }

private:
    TempFolder m_root;
};

// The two jobs of the race: a PNG skin to 1600 x 1200 and a JPEG skin to 1400 x 1050.
constexpr int kPngWidth = 1600, kPngHeight = 1200;
constexpr int kJpgWidth = 1400, kJpgHeight = 1050;

// The number in `attribute`="N" of the skin element of `xml`; -1 when it has none.
int SkinAttribute(const std::string& xml, const std::string& attribute) {
    const std::size_t skin = xml.find("<skin ");
    if (skin == std::string::npos)
        return -1;
    const std::size_t end = xml.find('>', skin);
    const std::string needle = " " + attribute + "=\"";
    const std::size_t at = xml.find(needle, skin);
    if (at == std::string::npos || at > end)
        return -1;
    return std::atoi(xml.c_str() + at + needle.size());
}

// What the output's name holds, as a user opening o.xml would find it: the skin's size, and the
// bitmap the lookup pairs with it (the first of o.bmp, o.png, o.jpg) and its size.
struct Pair {
    QSize skin;
    std::string bitmap;  // its name; empty when none stands
    QSize bitmapSize;    // invalid when it cannot be read
};

Pair PairAt(const fs::path& out) {
    Pair pair;
    const std::string xml = ReadAll(out / "o.xml");
    pair.skin = QSize(SkinAttribute(xml, "width"), SkinAttribute(xml, "height"));
    for (const char* name : {"o.bmp", "o.png", "o.jpg"}) {
        if (!fs::exists(out / name))
            continue;
        pair.bitmap = name;
        QImageReader reader(QString::fromStdString((out / name).string()));
        const QImage image = reader.read();
        if (!image.isNull())
            pair.bitmapSize = image.size();
        break;
    }
    return pair;
}

std::string Describe(const Pair& pair) {
    return "skin " + std::to_string(pair.skin.width()) + "x" + std::to_string(pair.skin.height()) +
           " with " + (pair.bitmap.empty() ? std::string("no bitmap") : pair.bitmap) + " " +
           std::to_string(pair.bitmapSize.width()) + "x" + std::to_string(pair.bitmapSize.height());
}

// One job's whole pair: the "Simple" method scales skin and bitmap alike, so the bitmap the
// lookup finds has the skin's size and the type of the job that wrote that skin.
bool Whole(const Pair& pair) {
    if (pair.skin == QSize(kPngWidth, kPngHeight))
        return pair.bitmap == "o.png" && pair.bitmapSize == pair.skin;
    if (pair.skin == QSize(kJpgWidth, kJpgHeight))
        return pair.bitmap == "o.jpg" && pair.bitmapSize == pair.skin;
    return false;
}

// ---- Jobs of two bitmap types on one output. ----

// A PNG job and a JPEG job started together on o/o.xml, round after round, over what the
// rounds before left (both types stand there after the first rounds) and, every third round,
// over an empty folder. Both end with status 0, and the output is either job's whole pair:
// never the JPEG job's skin beside the PNG job's bitmap, which the lookup finds first.
TEST(MixedTypesRaceTest, TwoTypesOnOneOutputLeaveOneWholePair) {
    Scene scene;
    constexpr int kRounds = 40;
    int pngPairs = 0, jpgPairs = 0, jpgBehindPng = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round % 3 == 0) {
            for (const char* name : {"o.xml", "o.png", "o.jpg"})
                fs::remove(scene.Out() / name);
        }
        // Alternately first, so that neither always has the head start of its fork.
        const bool pngFirst = round % 2 == 0;
        std::optional<Started> first, second;
        first.emplace(pngFirst ? scene.Job("png", kPngWidth, kPngHeight)
                               : scene.Job("jpg", kJpgWidth, kJpgHeight),
                      scene.Home("first"));
        second.emplace(pngFirst ? scene.Job("jpg", kJpgWidth, kJpgHeight)
                                : scene.Job("png", kPngWidth, kPngHeight),
                       scene.Home("second"));
        ASSERT_TRUE(first->Ok() && second->Ok());
        EXPECT_EQ(ExitCode(first->WaitAtMost()), 0) << first->Err();
        EXPECT_EQ(ExitCode(second->WaitAtMost()), 0) << second->Err();
        const Pair pair = PairAt(scene.Out());
        EXPECT_TRUE(Whole(pair)) << Describe(pair);
        EXPECT_EQ(testsupport::HiddenNames(scene.Out()), std::vector<std::string>{});
        if (pair.bitmap == "o.png") {
            ++pngPairs;
            jpgBehindPng += fs::exists(scene.Out() / "o.jpg") ? 1 : 0;
        } else if (pair.bitmap == "o.jpg") {
            ++jpgPairs;
        }
    }
    std::printf("%d rounds: %d PNG pairs (%d with the JPEG job's bitmap behind), %d JPEG pairs\n",
                kRounds, pngPairs, jpgBehindPng, jpgPairs);
}

// Jobs of both types on one output, one of them killed outright (SIGKILL) at a moment anywhere
// in its run: what it left hidden beside the output, under any bitmap type's name, goes at the
// next job of the output, which ends with its own whole pair.
TEST(MixedTypesRaceTest, AfterAKilledJobTheNextJobLeavesNothingHidden) {
    Scene scene;
    // How long a job takes here, to spread the kills over it.
    const auto start = std::chrono::steady_clock::now();
    {
        Started whole(scene.Job("jpg", kJpgWidth, kJpgHeight), scene.Home("whole"));
        ASSERT_EQ(ExitCode(whole.WaitAtMost()), 0) << whole.Err();
    }
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::mt19937 random(std::random_device{}());
    constexpr int kRounds = 16;
    int leftHidden = 0;
    for (int round = 0; round < kRounds; ++round) {
        const bool killPng = round % 2 == 0;
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<std::int64_t>(0, span.count())(random));
        SCOPED_TRACE("round " + std::to_string(round) + ", the " + (killPng ? "PNG" : "JPEG") +
                     " job killed after " + std::to_string(delay.count()) + " us");
        {
            Started png(scene.Job("png", kPngWidth, kPngHeight), scene.Home("png"));
            Started jpg(scene.Job("jpg", kJpgWidth, kJpgHeight), scene.Home("jpg"));
            ASSERT_TRUE(png.Ok() && jpg.Ok());
            std::this_thread::sleep_for(delay);
            (killPng ? png : jpg).Send(SIGKILL);
            Started& survivor = killPng ? jpg : png;
            EXPECT_EQ(ExitCode(survivor.WaitAtMost()), 0) << survivor.Err();
            (killPng ? png : jpg).Wait();
        }
        leftHidden += testsupport::HiddenNames(scene.Out()).empty() ? 0 : 1;
        // The next job is of the killed job's type or the other, in turn.
        const bool nextPng = round % 4 < 2;
        Started next(nextPng ? scene.Job("png", kPngWidth, kPngHeight)
                             : scene.Job("jpg", kJpgWidth, kJpgHeight),
                     scene.Home("next"));
        EXPECT_EQ(ExitCode(next.WaitAtMost()), 0) << next.Err();
        const Pair pair = PairAt(scene.Out());
        EXPECT_TRUE(Whole(pair)) << Describe(pair);
        EXPECT_EQ(pair.bitmap, nextPng ? "o.png" : "o.jpg") << Describe(pair);
        EXPECT_EQ(testsupport::HiddenNames(scene.Out()), std::vector<std::string>{});
    }
    std::printf("%d rounds: the killed job left hidden files in %d\n", kRounds, leftHidden);
}

// ---- The output folder's lock held elsewhere: every job ends. ----

// The message of a job whose folder's lock another program holds past the commit's patience.
bool SaysTheFolderIsHeld(const std::string& err, const fs::path& folder) {
    return err.find("another program holds the lock on its folder " + folder.string() +
                    " (flock), and did not let it go within 5 seconds") != std::string::npos;
}

// The user runs the job under their own lock on the output folder (`flock DIR malvoren …`): the
// job cannot take that lock for its commit, and would wait for a lock its own caller holds.
// It ends with status 1 and the message naming the folder after its patience, not for ever;
// the earlier pair stays whole.
TEST(FolderLockedAroundTheJobTest, TheJobEndsWithTheMessage) {
    Scene scene;
    {
        Started made(scene.Job("png", kPngWidth, kPngHeight), scene.Home("made"));
        ASSERT_EQ(ExitCode(made.WaitAtMost()), 0) << made.Err();
    }
    const std::string skinBefore = ReadAll(scene.Out() / "o.xml");
    const std::string bitmapBefore = ReadAll(scene.Out() / "o.png");
    std::vector<std::string> argv = {"/usr/bin/flock", scene.Out().string()};
    for (const std::string& a : scene.Job("jpg", kJpgWidth, kJpgHeight))
        argv.push_back(a);
    Started run(argv, scene.Home("flock"));
    ASSERT_TRUE(run.Ok());
    // Five seconds of patience; a minute proves only that the wait has an end.
    const std::optional<int> status = run.WaitAtMost();
    ASSERT_TRUE(status) << "still waiting after a minute";
    EXPECT_EQ(ExitCode(status), 1) << run.Err();
    EXPECT_TRUE(SaysTheFolderIsHeld(run.Err(), scene.Out())) << run.Err();
    EXPECT_EQ(ReadAll(scene.Out() / "o.xml"), skinBefore);
    EXPECT_EQ(ReadAll(scene.Out() / "o.png"), bitmapBefore);
    EXPECT_FALSE(fs::exists(scene.Out() / "o.jpg"));
    EXPECT_EQ(testsupport::HiddenNames(scene.Out()), std::vector<std::string>{});
}

// How the writer stopped inside its commit is let go.
enum class Release { Continued, Killed };

class StoppedWriterTest : public ::testing::TestWithParam<Release> {};

// A writer stopped (SIGSTOP) inside its commit, between its bitmap's rename and its skin's,
// holding the folder's lock: another job of that folder ends with status 1 and the message
// naming the folder after its patience. The stopped writer is a child of the test that commits
// a pair with the tool's own writer and stops itself there. Continued, it completes its pair;
// killed, the next job of the output mends what it left under the lock (its bitmap's rename is
// undone) and writes its own pair. Either way the output never holds a half pair once a job
// has ended, and nothing hidden stays.
TEST_P(StoppedWriterTest, TheOtherJobEndsWithTheMessageAndNoHalfPairStays) {
    Scene scene;
    {
        Started made(scene.Job("png", kPngWidth, kPngHeight), scene.Home("made"));
        ASSERT_EQ(ExitCode(made.WaitAtMost()), 0) << made.Err();
    }
    const std::string earlierSkin = ReadAll(scene.Out() / "o.xml");
    const std::string earlierBitmap = ReadAll(scene.Out() / "o.png");
    // The stopped writer's pair: a 640 x 480 skin and bitmap.
    QImage small(640, 480, QImage::Format_RGB32);
    small.fill(qRgb(200, 30, 30));
    const QString smallPng = QString::fromStdString((scene.Out() / "small.png").string());
    ASSERT_TRUE(small.save(smallPng, "png"));
    const std::string smallBitmap = ReadAll(scene.Out() / "small.png");
    fs::remove(scene.Out() / "small.png");
    const std::string smallSkin = R"(<skin name="Small" width="640" height="480"></skin>)";

    const fs::path bitmap = scene.Out() / "o.png";
    const fs::path skin = scene.Out() / "o.xml";
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        try {
            platform::AtomicFile heldSkin(skin);
            heldSkin.Write(smallSkin);
            heldSkin.Seal();
            platform::PairCommit pair(bitmap, skin);
            platform::KeptAside earlier(bitmap);
            pair.Keep(earlier);
            platform::AtomicFile newBitmap(bitmap);
            newBitmap.Write(smallBitmap);
            newBitmap.Commit();  // takes the folder's lock, which the skin's rename lets go
            ::raise(SIGSTOP);
            heldSkin.Commit();
            earlier.Release();
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    // Stopped: its bitmap is renamed and the lock is held.
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, WUNTRACED), writer);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the writer ended before its stop: " << status;
    {
        const int probe = ::open(scene.Out().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0) << "the stopped writer holds no lock";
        ::close(probe);
    }

    Started other(scene.Job("jpg", kJpgWidth, kJpgHeight), scene.Home("other"));
    const std::optional<int> otherStatus = other.WaitAtMost();
    ASSERT_TRUE(otherStatus) << "still waiting after a minute";
    EXPECT_EQ(ExitCode(otherStatus), 1) << other.Err();
    EXPECT_TRUE(SaysTheFolderIsHeld(other.Err(), scene.Out())) << other.Err();
    EXPECT_FALSE(fs::exists(scene.Out() / "o.jpg"));

    if (GetParam() == Release::Continued) {
        ::kill(writer, SIGCONT);
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // The stopped writer's pair, whole.
        EXPECT_EQ(ReadAll(skin), smallSkin);
        EXPECT_EQ(ReadAll(bitmap), smallBitmap);
    } else {
        ::kill(writer, SIGKILL);
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // Its bitmap stands beside the earlier skin until a writer of the folder mends it under
        // the lock, first thing, as the next job's writers do: the earlier pair is back.
        platform::SweepLeftovers(skin);
        EXPECT_EQ(ReadAll(skin), earlierSkin);
        EXPECT_EQ(ReadAll(bitmap), earlierBitmap);
        EXPECT_EQ(testsupport::HiddenNames(scene.Out()), std::vector<std::string>{});
        Started next(scene.Job("jpg", kJpgWidth, kJpgHeight), scene.Home("next"));
        EXPECT_EQ(ExitCode(next.WaitAtMost()), 0) << next.Err();
        EXPECT_TRUE(Whole(PairAt(scene.Out()))) << Describe(PairAt(scene.Out()));
    }
    const Pair pair = PairAt(scene.Out());
    EXPECT_EQ(pair.bitmapSize, pair.skin) << Describe(pair);
    EXPECT_EQ(testsupport::HiddenNames(scene.Out()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Released, StoppedWriterTest,
                         ::testing::Values(Release::Continued, Release::Killed),
                         [](const auto& info) {
                             return std::string(info.param == Release::Continued ? "Continued"
                                                                                 : "Killed");
                         });

// ---- A job killed at its first rename, then a job of the output refused before it starts. ----

// The program killed outright at its first rename, the bitmap's (as `strace -e
// inject=renameat:signal=KILL:when=1` kills it): its hidden files and the pair's marker stay
// beside the earlier pair, and where the file system makes no hard links the earlier bitmap is
// moved aside, its name left empty. The next run for that output is refused before it starts
// (a fault of its command line before the output's name, a width under 640, the output named as
// the input, a damaged bitmap), and mends first: the earlier pair stands whole as it was, with
// no hidden file.
struct RefusedRun {
    const char* name;
    std::vector<std::string> args;  // "{in}": the PNG skin, "{bad}": one with its bitmap cut
                                    // short, "{gone}": a skin that is not there, "{out}": the
                                    // output
};

const RefusedRun kRefusedRuns[] = {
    // clang-format off
    {"UnknownMethod", {"-w", "1024", "-r", "bogus", "{in}", "{out}"}},
    {"MissingInput",  {"-w", "1024", "-r", "simple", "{gone}", "{out}"}},
    {"WidthTooSmall", {"-w", "600", "-r", "simple", "{in}", "{out}"}},
    {"InputAsOutput", {"-w", "1024", "-r", "simple", "{out}", "{out}"}},
    {"DamagedBitmap", {"-w", "1024", "-r", "simple", "{bad}", "{out}"}},
    // clang-format on
};

void PrintTo(const RefusedRun& run, std::ostream* os) {
    *os << run.name;
}

class KilledThenRefusedRunTest : public ::testing::TestWithParam<std::tuple<RefusedRun, bool>> {};

TEST_P(KilledThenRefusedRunTest, LeavesTheEarlierPairWhole) {
    const auto& [refused, links] = GetParam();
    Scene scene;
    const fs::path root = scene.Out().parent_path();
    fs::create_directories(root / "bad");
    const std::string png = ReadAll(root / "png" / "skin.png");
    std::FILE* cut = std::fopen((root / "bad" / "skin.png").c_str(), "wb");
    ASSERT_NE(cut, nullptr);
    std::fwrite(png.data(), 1, png.size() / 2, cut);
    std::fclose(cut);
    fs::copy_file(root / "png" / "skin.xml", root / "bad" / "skin.xml");

    Started earlier(scene.Job("png", kPngWidth, kPngHeight), scene.Home("earlier"));
    ASSERT_EQ(ExitCode(earlier.WaitAtMost()), 0) << earlier.Err();
    const std::string earlierSkin = ReadAll(scene.Out() / "o.xml");
    const std::string earlierBitmap = ReadAll(scene.Out() / "o.png");

    Started killed(scene.Job("png", 1024, 768), scene.Home("killed"), [links = links] {
        return (links || testsupport::RefuseLinks()) && testsupport::KillAtTheNextRename();
    });
    const std::optional<int> killedStatus = killed.WaitAtMost();
    ASSERT_TRUE(killedStatus && WIFSIGNALED(*killedStatus))
        << "not killed: " << killedStatus.value_or(-1) << " " << killed.Err();
    ASSERT_NE(testsupport::HiddenNames(scene.Out()), std::vector<std::string>{});
    EXPECT_EQ(fs::exists(scene.Out() / "o.png"), links);

    std::vector<std::string> args{MALVOREN_EXE};
    for (const std::string& arg : refused.args) {
        if (arg == "{in}")
            args.push_back((root / "png" / "skin.xml").string());
        else if (arg == "{bad}")
            args.push_back((root / "bad" / "skin.xml").string());
        else if (arg == "{gone}")
            args.push_back((root / "gone" / "skin.xml").string());
        else if (arg == "{out}")
            args.push_back((scene.Out() / "o.xml").string());
        else
            args.push_back(arg);
    }
    Started next(args, scene.Home("next"));
    EXPECT_EQ(ExitCode(next.WaitAtMost()), 1) << next.Err();

    EXPECT_EQ(ReadAll(scene.Out() / "o.xml"), earlierSkin);
    EXPECT_EQ(ReadAll(scene.Out() / "o.png"), earlierBitmap);
    EXPECT_EQ(testsupport::FolderNames(scene.Out()), (std::set<std::string>{"o.png", "o.xml"}));
}

INSTANTIATE_TEST_SUITE_P(Runs, KilledThenRefusedRunTest,
                         ::testing::Combine(::testing::ValuesIn(kRefusedRuns), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "" : "WithoutLinks");
                         });

}  // namespace
