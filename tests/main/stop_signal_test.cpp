// The real program in batch mode, stopped by a signal or killed outright in the middle of a
// large job: what it leaves in the output's folder, and the status it ends with.
#include "program_run.h"
#include "support/busy_machine.h"
#include "support/large_skin.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImageReader>
#include <QSize>
#include <QString>

#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::TempFolder;

namespace {

constexpr const char* kEarlierSkin = "<skin>the earlier skin</skin>\n";
constexpr const char* kEarlierBitmap = "the earlier bitmap";

// The large skin, an earlier pair of the output's name beside it, and a folder for the tool's
// settings and logs.
class Scene {
public:
    Scene() {
        testsupport::WriteLargeSkin(m_skins.Path());
        Restore();
    }
    /// Puts the earlier pair back in place of whatever a job left.
    void Restore() const {
        m_skins.Write("out.xml", kEarlierSkin);
        m_skins.Write("out.png", kEarlierBitmap);
    }
    const fs::path& Skins() const { return m_skins.Path(); }
    const fs::path& Home() const { return m_home.Path(); }

private:
    TempFolder m_skins;
    TempFolder m_home;
};

// How a run's standard streams are connected, beside the default (standard error to a file,
// standard output to /dev/null).
struct Streams {
    /// When not negative, both standard output and standard error go to this descriptor (a
    /// pipe's writing end, /dev/full), as `2>&1 | …` or `>/dev/full 2>&1` would.
    int both = -1;
};

// A "Simple" job from the 1920 x 1200 skin to 3840 x 2400: its bitmap becomes a 3840 x 6000
// PNG, long enough to be interrupted at any of its steps.
std::vector<std::string> LargeJob(const Scene& scene) {
    return {"-w",
            "3840",
            "-r",
            "simple",
            (scene.Skins() / "large.xml").string(),
            (scene.Skins() / "out.xml").string()};
}

// One run of the tool: started at once, then waited for.
class ToolRun {
public:
    explicit ToolRun(const Scene& scene)
        : ToolRun(scene, LargeJob(scene)) {}
    ToolRun(const Scene& scene, const std::vector<std::string>& jobArgs, Streams streams = {}) {
        std::vector<std::string> args = {MALVOREN_EXE};
        args.insert(args.end(), jobArgs.begin(), jobArgs.end());
        const fs::path home = scene.Home();
        const std::vector<std::string> env = programrun::ToolEnvironment(home);
        fs::create_directories(home / "app");
        m_errPath = home / "stderr.txt";

        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (streams.both >= 0) {
            posix_spawn_file_actions_adddup2(&actions, streams.both, 1);
            posix_spawn_file_actions_adddup2(&actions, streams.both, 2);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, m_errPath.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        if (posix_spawn(&m_pid, MALVOREN_EXE, &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ToolRun() {
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    bool Started() const { return m_pid > 0; }
    bool Ended() {
        if (m_status)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = status;
        return m_status.has_value();
    }
    void Send(int signal) const { ::kill(m_pid, signal); }
    /// The wait status (waitpid's) once the run has ended.
    int Wait() {
        if (!m_status) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_status = status;
        }
        return *m_status;
    }
    /// The wait status once the run has ended, or none when it still runs after `bound`: then
    /// it is killed, so that no test waits for ever.
    std::optional<int> WaitAtMost(std::chrono::milliseconds bound = testsupport::kBusyMachineWait) {
        if (testsupport::WaitUntil([this] { return Ended(); }, bound))
            return m_status;
        ::kill(m_pid, SIGKILL);
        Wait();
        return std::nullopt;
    }
    /// Where the program's main thread waits in the kernel ("wait_for_partner": opening a FIFO
    /// that has no other end yet; "pipe_write": writing to a full pipe); empty while it runs.
    std::string WaitsIn() const {
        std::string where = ReadAll("/proc/" + std::to_string(m_pid) + "/wchan");
        return where == "0" ? std::string() : where;
    }
    std::string Err() const { return ReadAll(m_errPath); }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
    fs::path m_errPath;
};

// Waits until a hidden file whose name begins with `prefix` stands in `folder`, or the run has
// ended; true in the first case.
bool WaitForHidden(const fs::path& folder, const std::string& prefix, ToolRun& run) {
    while (!run.Ended()) {
        for (const std::string& name : testsupport::HiddenNames(folder)) {
            if (name.starts_with(prefix))
                return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

bool EarlierPair(const Scene& scene) {
    return ReadAll(scene.Skins() / "out.xml") == kEarlierSkin &&
           ReadAll(scene.Skins() / "out.png") == kEarlierBitmap;
}

// The new pair: a skin of the new size beside a whole bitmap of 3840 x 6000 (1920 x 3000 times 2).
bool NewPair(const Scene& scene) {
    const std::string xml = ReadAll(scene.Skins() / "out.xml");
    QImageReader reader(QString::fromStdString((scene.Skins() / "out.png").string()));
    return xml.find("width=\"3840\"") != std::string::npos && reader.size() == QSize(3840, 6000) &&
           !reader.read().isNull();
}

struct SignalCase {
    const char* name;
    int signal;
    int status;  // 128 + the signal's number
    const char* text;
};

const SignalCase kSignals[] = {
    // clang-format off
    {"Terminate", SIGTERM, 143, "The job was stopped by SIGTERM."},
    {"Interrupt", SIGINT,  130, "The job was stopped by SIGINT."},
    {"HangUp",    SIGHUP,  129, "The job was stopped by SIGHUP."},
    // clang-format on
};

class StopSignalTest : public ::testing::TestWithParam<SignalCase> {};

// Sent while the skin is being written, the signal ends the job at its next step: the earlier
// pair stays as it was, no hidden file is left, and the status tells the signal.
TEST_P(StopSignalTest, EndsTheJobAsAFailureWould) {
    const SignalCase& c = GetParam();
    Scene scene;
    ToolRun run(scene);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitForHidden(scene.Skins(), ".out.xml.part", run)) << run.Err();
    run.Send(c.signal);
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.status) << run.Err();
    EXPECT_NE(run.Err().find(c.text), std::string::npos) << run.Err();
    EXPECT_TRUE(EarlierPair(scene));
    EXPECT_EQ(testsupport::HiddenNames(scene.Skins()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::ValuesIn(kSignals),
                         [](const auto& info) { return std::string(info.param.name); });

// Started ignoring SIGHUP, as under nohup, the job goes on through a hang-up to its end.
TEST(StopSignalTest, AHangUpIgnoredFromTheStartStaysIgnored) {
    Scene scene;
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    ToolRun run(scene);
    ::sigaction(SIGHUP, &before, nullptr);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitForHidden(scene.Skins(), ".out.xml.part", run)) << run.Err();
    run.Send(SIGHUP);
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << run.Err();
    EXPECT_TRUE(NewPair(scene));
    EXPECT_EQ(testsupport::HiddenNames(scene.Skins()), std::vector<std::string>{});
}

// A signal at any moment of the job: the run ends with 0 and the new pair, or with the signal's
// status and one whole pair, never a new bitmap beside the earlier skin; nothing hidden stays.
TEST(StopSignalAnyMomentTest, LeavesOneWholePairAndNothingElse) {
    Scene scene;
    // How long a whole job takes here, to spread the signals over it.
    const auto start = std::chrono::steady_clock::now();
    {
        ToolRun whole(scene);
        ASSERT_TRUE(whole.Started());
        const int status = whole.Wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << whole.Err();
        ASSERT_TRUE(NewPair(scene));
    }
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::mt19937 random(std::random_device{}());
    const int kSignalsSent[] = {SIGTERM, SIGINT, SIGHUP};
    for (int round = 0; round < 6; ++round) {
        scene.Restore();
        const int signal = kSignalsSent[round % 3];
        const auto delay = std::chrono::microseconds(
            std::uniform_int_distribution<std::int64_t>(0, span.count())(random));
        SCOPED_TRACE("signal " + std::to_string(signal) + " after " +
                     std::to_string(delay.count()) + " us");
        ToolRun run(scene);
        ASSERT_TRUE(run.Started());
        std::this_thread::sleep_for(delay);
        run.Send(signal);
        const int status = run.Wait();
        EXPECT_EQ(testsupport::HiddenNames(scene.Skins()), std::vector<std::string>{});
        // Before main() the signal has its default effect; the program has written nothing yet.
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal);
            EXPECT_TRUE(EarlierPair(scene));
            continue;
        }
        ASSERT_TRUE(WIFEXITED(status));
        const int code = WEXITSTATUS(status);
        if (code == 0) {
            EXPECT_TRUE(NewPair(scene)) << run.Err();
        } else {
            EXPECT_EQ(code, 128 + signal) << run.Err();
            EXPECT_TRUE(EarlierPair(scene) || NewPair(scene)) << run.Err();
        }
    }
}

// A job killed outright while it writes its bitmap leaves its hidden files; the next job of the
// same output removes them and leaves the new pair alone.
TEST(KilledJobTest, TheNextJobOfTheOutputSweepsWhatItLeft) {
    Scene scene;
    {
        ToolRun killed(scene);
        ASSERT_TRUE(killed.Started());
        ASSERT_TRUE(WaitForHidden(scene.Skins(), ".out.png.part", killed)) << killed.Err();
        killed.Send(SIGKILL);
        const int status = killed.Wait();
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    const std::vector<std::string> left = testsupport::HiddenNames(scene.Skins());
    EXPECT_GE(left.size(), 2u);  // at least the held skin and the bitmap being written
    ToolRun next(scene);
    ASSERT_TRUE(next.Started());
    const int status = next.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << next.Err();
    EXPECT_TRUE(NewPair(scene));
    EXPECT_EQ(testsupport::HiddenNames(scene.Skins()), std::vector<std::string>{});
}

// A non-proportional "Simple" job: its only message, the notice that the sizes are not
// proportional, goes to standard error before any file is written. 2000 / 1920 is not 1300 / 1200.
std::vector<std::string> NoticeJob(const Scene& scene, const std::string& input = "large.xml") {
    return {"-w",
            "2000",
            "-h",
            "1300",
            "-r",
            "simple",
            (scene.Skins() / input).string(),
            (scene.Skins() / "out.xml").string()};
}

// The new skin of the notice job beside a readable bitmap.
bool NewNoticePair(const Scene& scene) {
    const std::string xml = ReadAll(scene.Skins() / "out.xml");
    QImageReader reader(QString::fromStdString((scene.Skins() / "out.png").string()));
    return xml.find("width=\"2000\"") != std::string::npos && !reader.read().isNull();
}

enum class Unwritable { ClosedPipe, FullDevice };

struct UnwritableCase {
    const char* name;
    Unwritable kind;
};

class UnwritableStreamsTest : public ::testing::TestWithParam<UnwritableCase> {};

// Standard output and error that cannot take a byte: a pipe whose reader went away (what
// `2>&1 | head -1` leaves once head has its line) or a full device. The job finishes as it
// would have: status 0, the new pair, no hidden file.
TEST_P(UnwritableStreamsTest, TheJobFinishesAsItWouldHave) {
    const UnwritableCase& c = GetParam();
    Scene scene;
    int fd = -1;
    if (c.kind == Unwritable::ClosedPipe) {
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        ::close(fds[0]);
        fd = fds[1];
    } else {
        fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
    }
    ToolRun run(scene, NoticeJob(scene), Streams{fd});
    ::close(fd);
    ASSERT_TRUE(run.Started());
    // A whole job to its end, not one state: on a busy machine it takes longer than a state.
    const std::optional<int> status = run.WaitAtMost(std::chrono::minutes(2));
    ASSERT_TRUE(status) << "still running after two minutes";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    EXPECT_TRUE(NewNoticePair(scene));
    EXPECT_EQ(testsupport::HiddenNames(scene.Skins()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Streams, UnwritableStreamsTest,
                         ::testing::Values(UnwritableCase{"ReaderGone", Unwritable::ClosedPipe},
                                           UnwritableCase{"FullDevice", Unwritable::FullDevice}),
                         [](const auto& info) { return std::string(info.param.name); });

enum class Block { FifoAsSkin, FifoAsDebugLog, FullPipeOnStderr };

struct BlockCase {
    const char* name;
    Block kind;
};

class BlockedTest : public ::testing::TestWithParam<BlockCase> {};

// Something that waits in the kernel for ever: a FIFO with no writer as the skin, a FIFO with
// no reader as the debug log, a full pipe no one reads as standard error. A program held there
// ends on one SIGTERM with 143, leaving no hidden file and the earlier pair whole; a program
// that is never held there ends by itself.
TEST_P(BlockedTest, OneSignalEndsAProgramHeldInASystemCall) {
    const BlockCase& c = GetParam();
    Scene scene;
    std::string input = "large.xml";
    Streams streams;
    int keptOpen = -1;
    switch (c.kind) {
        case Block::FifoAsSkin:
            input = "fifo.xml";
            ASSERT_EQ(::mkfifo((scene.Skins() / input).c_str(), 0600), 0);
            break;
        case Block::FifoAsDebugLog: {
            const fs::path app = scene.Home() / "app";
            fs::create_directories(app);
            std::ofstream(app / "debug.txt") << "on";
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            ::localtime_r(&now, &local);
            // The month's log, named as the program names it: "Log_2026-12.txt".
            const std::string log = "Log_" + std::to_string(local.tm_year + 1900) + "-" +
                                    std::to_string(local.tm_mon + 1) + ".txt";
            ASSERT_EQ(::mkfifo((app / log).c_str(), 0600), 0);
            break;
        }
        case Block::FullPipeOnStderr: {
            int fds[2];
            ASSERT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
            const std::string chunk(4096, 'x');
            while (::write(fds[1], chunk.data(), chunk.size()) > 0) {
            }
            // Blocking again for the program, which inherits the description.
            ::fcntl(fds[1], F_SETFL, 0);
            streams.both = fds[1];
            keptOpen = fds[0];
            break;
        }
    }
    ToolRun run(scene, NoticeJob(scene, input), streams);
    if (streams.both >= 0)
        ::close(streams.both);
    ASSERT_TRUE(run.Started());
    bool held = false;
    testsupport::WaitUntil([&] {
        const std::string where = run.WaitsIn();
        held = where.find("partner") != std::string::npos ||
               where.find("pipe_write") != std::string::npos;
        return held || run.Ended();
    });
    if (held)
        run.Send(SIGTERM);
    // The watchdog ends the program a few seconds after the signal at the latest.
    const std::optional<int> status = run.WaitAtMost();
    if (keptOpen >= 0)
        ::close(keptOpen);
    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    if (held) {
        EXPECT_EQ(WEXITSTATUS(*status), 143);  // 128 + 15
    } else {
        EXPECT_LT(WEXITSTATUS(*status), 128) << "never held, so never signalled";
    }
    EXPECT_TRUE(EarlierPair(scene) || NewNoticePair(scene));
    EXPECT_EQ(testsupport::HiddenNames(scene.Skins()), std::vector<std::string>{});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Waits, BlockedTest,
                         ::testing::Values(BlockCase{"FifoAsSkin",       Block::FifoAsSkin},
                                           BlockCase{"FifoAsDebugLog",   Block::FifoAsDebugLog},
                                           BlockCase{"FullPipeOnStderr", Block::FullPipeOnStderr}),
                         [](const auto& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
