#include "program_run.h"
#include "support/as_nobody.h"
#include "support/large_skin.h"
#include "support/socket_server.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QImageReader>
#include <QSize>
#include <QString>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MALVOREN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define MALVOREN_SANITIZED 1
#endif
#endif

namespace fs = std::filesystem;

namespace {

using programrun::Limits;
using programrun::RunProgram;
using programrun::RunResult;
using programrun::TasksOf;

// The program is built as this test is: with a sanitizer, or without.
#ifdef MALVOREN_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

constexpr const char* kMemoryMessage =
    "Not enough memory to resize the graphics. Please reboot your computer or close some "
    "programs and retry the process.";

// A folder that any user may read and write, as the runs under a task limit need.
void OpenToEveryone(const fs::path& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
    fs::permissions(folder, fs::perms::all, fs::perm_options::add);
}

// Standard error holds the tool's lines: no note of Qt's on threads, no unhandled exception.
void ExpectOnlyToolLines(const std::string& err) {
    EXPECT_EQ(err.find("QThread"), std::string::npos) << err;
    EXPECT_EQ(err.find("unhandled exception"), std::string::npos) << err;
}

// No temporary or kept-aside file of the output's name is left in the folder.
void ExpectNoHiddenFiles(const fs::path& folder) {
    for (const std::string& name : testsupport::HiddenNames(folder))
        EXPECT_FALSE(name.rfind(".out.", 0) == 0) << "left behind: " << name;
}

// The large skin (1920 x 1200, its bitmap 1920 x 3000) and an earlier output pair, written
// once for the suite and copied for each run.
class LargeJobTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_source = new testsupport::TempFolder();
        testsupport::WriteLargeSkin(s_source->Path());
        std::ofstream(s_source->Path() / "out.xml") << "<skin name=\"Earlier\"/>\n";
        std::ofstream(s_source->Path() / "out.png") << "earlier bitmap";
    }
    static void TearDownTestSuite() {
        delete s_source;
        s_source = nullptr;
    }
    void SetUp() override {
        // A sanitizer's shadow memory takes more address space than these limits leave, and
        // its leak check a thread of its own at the end.
        if (kSanitized)
            GTEST_SKIP() << "a sanitizer needs more address space and threads than the limits "
                            "leave";
        for (const char* name : {"large.xml", "large.png", "out.xml", "out.png"})
            fs::copy_file(s_source->Path() / name, folder / name);
    }

    // Status 0 with the new pair whole, or 1 with the memory message and the earlier pair as
    // it was; never a hang, a crash or an unhandled exception, and nothing left behind.
    void ExpectEndedWhole(const RunResult& r, int width) {
        ASSERT_FALSE(r.hung) << "the job did not end within the time bound\n" << r.err;
        ASSERT_EQ(r.signal, 0) << r.err;
        ASSERT_TRUE(r.exitStatus == 0 || r.exitStatus == 1) << r.exitStatus << "\n" << r.err;
        if (r.exitStatus == 1) {
            EXPECT_NE(r.err.find(kMemoryMessage), std::string::npos) << r.err;
            EXPECT_EQ(testsupport::ReadAll(folder / "out.xml"), "<skin name=\"Earlier\"/>\n");
            EXPECT_EQ(testsupport::ReadAll(folder / "out.png"), "earlier bitmap");
        } else {
            EXPECT_NE(testsupport::ReadAll(folder / "out.xml")
                          .find("width=\"" + std::to_string(width) + "\""),
                      std::string::npos);
            QImageReader bitmap(QString::fromStdString((folder / "out.png").string()));
            EXPECT_EQ(bitmap.size().width(), width);
        }
        ExpectOnlyToolLines(r.err);
        ExpectNoHiddenFiles(folder.Path());
    }

    static testsupport::TempFolder* s_source;
    testsupport::TempFolder folder;
};

testsupport::TempFolder* LargeJobTest::s_source = nullptr;

// Four times the skin's area: its pictures take a few hundred megabytes.
const std::vector<std::string> kLargeSmartJob = {"-w", "3840",  "-h",        "2400",
                                                 "-r", "smart", "large.xml", "out.xml"};

// Address-space limits from one that leaves room for little more than the program to one
// that holds the job's pictures: each ends, either way.
class MemoryLimitTest : public LargeJobTest, public ::testing::WithParamInterface<rlim_t> {};

TEST_P(MemoryLimitTest, SmartJobEndsOrRefusesForMemory) {
    const RunResult r = RunProgram(kLargeSmartJob, folder.Path(), {}, {GetParam() << 20, {}});
    ExpectEndedWhole(r, 3840);
}

INSTANTIATE_TEST_SUITE_P(AddressSpace, MemoryLimitTest,
                         ::testing::Values(rlim_t{250}, rlim_t{400}, rlim_t{550}, rlim_t{800}),
                         [](const auto& info) { return std::to_string(info.param) + "MiB"; });

// A photograph-like bitmap of 1024 x 1200 under the example skin, made 7.5 times larger by
// "Smart": 7680 x 9000 pixels composed (7680 * 9000 * 4 = 276,480,000 bytes) and written as a
// PNG that compresses little. Around the limits where the check before the job sees room for its
// pictures, the job's workers decide: their stacks, and the heap of their own that glibc would
// reserve (64 MiB of address space) had they one. Each run is refused up front or done.
class PhotoJobTest : public ::testing::TestWithParam<rlim_t> {
protected:
    static void SetUpTestSuite() {
        s_source = new testsupport::TempFolder();
        fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / "tidewater.xml",
                      s_source->Path() / "photo.xml");
        ASSERT_TRUE(testsupport::PhotographLike(1024, 1200)
                        .save(QString::fromStdString((s_source->Path() / "photo.png").string())));
        std::ofstream(s_source->Path() / "out.xml") << "<skin name=\"Earlier\"/>\n";
        std::ofstream(s_source->Path() / "out.png") << "earlier bitmap";
    }
    static void TearDownTestSuite() {
        delete s_source;
        s_source = nullptr;
    }
    void SetUp() override {
        if (kSanitized)
            GTEST_SKIP() << "a sanitizer needs more address space than the limits leave";
        for (const char* name : {"photo.xml", "photo.png", "out.xml", "out.png"})
            fs::copy_file(s_source->Path() / name, folder / name);
    }
    static testsupport::TempFolder* s_source;
    testsupport::TempFolder folder;
};

testsupport::TempFolder* PhotoJobTest::s_source = nullptr;

TEST_P(PhotoJobTest, SmartJobIsRefusedUpFrontOrDone) {
    const RunResult r = RunProgram(
        {"-w", "7680", "-h", "5760", "-r", "smart", "photo.xml", "out.xml"}, folder.Path(),
        {{"MALLOC_ARENA_MAX", std::nullopt}}, {GetParam() * 1000 * 1024, {}});
    ASSERT_FALSE(r.hung) << r.err;
    ASSERT_EQ(r.signal, 0) << r.err;
    ExpectOnlyToolLines(r.err);
    ExpectNoHiddenFiles(folder.Path());
    if (r.exitStatus == 0) {
        QImageReader bitmap(QString::fromStdString((folder / "out.png").string()));
        EXPECT_EQ(bitmap.size(), QSize(7680, 9000));
        return;
    }
    ASSERT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find(kMemoryMessage), std::string::npos) << r.err;
    // Refused by the check before the job: nothing of the job was made, not even the log's
    // steps of its method.
    EXPECT_NE(testsupport::ReadAll(folder / "Malvoren log.txt").find("Checking the bitmap."),
              std::string::npos)
        << r.err << testsupport::ReadAll(folder / "Malvoren log.txt");
    EXPECT_EQ(testsupport::ReadAll(folder / "out.xml"), "<skin name=\"Earlier\"/>\n");
    EXPECT_EQ(testsupport::ReadAll(folder / "out.png"), "earlier bitmap");
}

// `ulimit -v` in KiB, as a user types it: 480000 was done, 500000 and 520000 ran out late.
INSTANTIATE_TEST_SUITE_P(AddressSpace, PhotoJobTest,
                         ::testing::Values(rlim_t{480}, rlim_t{500}, rlim_t{520}, rlim_t{600}),
                         [](const auto& info) { return std::to_string(info.param) + "000KiB"; });

// A control group's memory limit, which the kernel enforces by killing the process: read from a
// tree laid out as cgroup v2 lays it out (the program's seam for its root), it counts as a limit
// on the address space, so the job ends with its pair or its memory message.
class CgroupMemoryLimitTest : public LargeJobTest, public ::testing::WithParamInterface<rlim_t> {};

TEST_P(CgroupMemoryLimitTest, SmartJobEndsOrRefusesForMemory) {
    testsupport::TempFolder root;
    const auto write = [&root](const fs::path& path, const std::string& text) {
        fs::create_directories((root.Path() / path).parent_path());
        std::ofstream(root.Path() / path) << text << "\n";
    };
    write("proc/self/cgroup", "0::/job");
    write("proc/self/mountinfo", "30 25 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw");
    write("sys/fs/cgroup/job/memory.max", std::to_string(GetParam() << 20));
    write("sys/fs/cgroup/job/memory.current", "0");
    const RunResult r =
        RunProgram(kLargeSmartJob, folder.Path(), {{"MALVOREN_CGROUP_ROOT", root.Path().string()}});
    ExpectEndedWhole(r, 3840);
}

INSTANTIATE_TEST_SUITE_P(MemoryMax, CgroupMemoryLimitTest,
                         ::testing::Values(rlim_t{250}, rlim_t{400}, rlim_t{550}, rlim_t{800}),
                         [](const auto& info) { return std::to_string(info.param) + "MiB"; });

// A limit on the stack (`ulimit -s`, which sets the soft and the hard limit alike): the job runs
// on a stack of its own, so a limit that leaves the start its room is met; one that does not is
// refused in one line, with nothing written, never a crash (a job on the main thread's stack
// ended by SIGSEGV under 24 KiB, and "simple", "browser" and "smart" under 48).
//
// What the program has left of a limit is the limit less its environment and arguments, less
// what the kernel leaves out at random (up to 8 KiB) as it places the stack: in an environment
// of 1.4 KiB, a batch job always ran from 44 KiB on, was always refused from 20 to 35 KiB, and
// either, from run to run, at 36 to 43; under 20 KiB the system's loader may die before the
// program starts. Every one of those bounds moves up with the environment the test inherits
// (4 KiB more of it made the loader die at 20 KiB as well). So each row's limit is counted
// beyond the environment and arguments the program gets, and lies far from those bands: 28 KiB
// beyond them leaves less than the 32 KiB asked for, whatever the kernel leaves out, and 8 KiB
// above the loader's; 64 KiB beyond them leaves twice as much.
struct StackCase {
    const char* name;
    rlim_t kibBeyondTheStart;  // the limit, less the environment and the arguments
    const char* method;
    bool refused;
};

const StackCase kStackCases[] = {
    // clang-format off
    {"Simple28KiB",  28, "simple",  true},
    {"Smart28KiB",   28, "smart",   true},
    {"Simple64KiB",  64, "simple",  false},
    {"Smart64KiB",   64, "smart",   false},
    {"Browser64KiB", 64, "browser", false},
    // clang-format on
};

// What the environment and the arguments of a run take of its stack, in KiB rounded up: each
// string with its end and its pointer, this environment's and a run's arguments, and 1 KiB for
// the folders RunProgram names in the environment beside them (four paths in a temporary
// folder, and the resources when the program runs from a copy).
rlim_t StartKiB(const std::vector<std::string>& args) {
    std::size_t bytes = 1024;
    for (char** e = environ; *e; ++e)
        bytes += std::strlen(*e) + 1 + sizeof(char*);
    for (const std::string& a : args)
        bytes += a.size() + 1 + sizeof(char*);
    bytes += std::strlen(MALVOREN_EXE) + 1 + sizeof(char*);
    return (bytes + 1023) / 1024;
}

class StackLimitTest : public ::testing::TestWithParam<StackCase> {
protected:
    void SetUp() override {
        const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
        fs::copy_file(examples / "tidewater.xml", folder / "tidewater.xml");
        fs::copy_file(examples / "tidewater.png", folder / "tidewater.png");
    }
    testsupport::TempFolder folder;
};

TEST_P(StackLimitTest, JobRunsOrSaysTheStackIsTooSmall) {
    const StackCase& c = GetParam();
    const std::vector<std::string> args{"-w",     "1280",          "-h",     "960", "-r",
                                        c.method, "tidewater.xml", "out.xml"};
    Limits limits;
    limits.stack = (c.kibBeyondTheStart + StartKiB(args)) << 10;
    const RunResult r = RunProgram(args, folder.Path(), {}, limits);
    ASSERT_FALSE(r.hung);
    ASSERT_NE(r.exitStatus, 125) << "the stack limit could not be set";
    EXPECT_EQ(r.signal, 0) << r.err;
    if (c.refused) {
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_EQ(r.err.rfind("malvoren: the job cannot run: the stack limit (ulimit -s) leaves "
                              "this program ",
                              0),
                  0u)
            << r.err;
        EXPECT_TRUE(r.err.ends_with(" KiB of stack, and it needs 32 KiB.\n")) << r.err;
        EXPECT_FALSE(fs::exists(folder / "out.xml"));
        EXPECT_FALSE(fs::exists(folder / "out.png"));
    } else {
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        // The job ran on a stack of its own: the sanitized build's runtime notes the switch of
        // stacks on standard error (one line of its own, "==PID==WARNING: ASan ..."); the
        // program itself says nothing.
        std::string said = r.err;
        if (const auto at = said.find("WARNING: ASan doesn't fully support makecontext");
            at != std::string::npos) {
            const auto start = said.rfind('\n', at);
            const auto end = said.find('\n', at);
            said.erase(start == std::string::npos ? 0 : start + 1,
                       end == std::string::npos ? std::string::npos : end - start);
        }
        EXPECT_EQ(said, "") << r.err;
        EXPECT_TRUE(fs::exists(folder / "out.xml"));
        EXPECT_TRUE(QImageReader(QString::fromStdString((folder / "out.png").string())).canRead());
    }
}

INSTANTIATE_TEST_SUITE_P(Stack, StackLimitTest, ::testing::ValuesIn(kStackCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A limit on the tasks of the user: none left for a thread at all, or room for a few. Each job
// writes its pair: with no thread to be had, Qt finds no pool (the program answers its call for
// one with none) and does its work where it is asked to, as the job's own work does.
struct TaskCase {
    const char* name;
    rlim_t spareTasks;  ///< tasks allowed beside the program's own main thread
    bool needsRoot;     ///< only a user whose other tasks are known can be given exactly this
    uid_t user;         ///< as root, the job runs as this user: one of its own for each case,
                        ///< so that cases run side by side do not take each other's tasks
};

class TaskLimitTest : public LargeJobTest, public ::testing::WithParamInterface<TaskCase> {};

TEST_P(TaskLimitTest, SmartJobNeverWaitsForAThreadThatDidNotStart) {
    const TaskCase& c = GetParam();
    rlim_t others = 0;
    if (::geteuid() == 0) {
        OpenToEveryone(folder.Path());
        others = TasksOf(c.user);
    } else if (c.needsRoot) {
        GTEST_SKIP() << "the limit counts every task of this user, whose other tasks vary: "
                        "only root can run the job as a user of its own";
    } else {
        // However many tasks this user has, a limit of one leaves none for a thread.
        others = 0;
    }
    const RunResult r =
        RunProgram(kLargeSmartJob, folder.Path(), {}, {{}, others + 1 + c.spareTasks, c.user});
    if (!r.unreachable.empty())
        GTEST_SKIP() << r.unreachable;
    if (r.exitStatus == 125)
        GTEST_SKIP() << "the task limit could not be set";
    ExpectEndedWhole(r, 3840);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
}

const TaskCase kTaskCases[] = {
    // clang-format off
    {"NoThreadAtAll",   0, false, 65534},  // nobody
    {"OneThread",       1, true,  65533},
    {"TwoThreads",      2, true,  65532},
    // clang-format on
};

INSTANTIATE_TEST_SUITE_P(Tasks, TaskLimitTest, ::testing::ValuesIn(kTaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The runs as another user reach the program wherever the build tree lies. A tree in a folder
// of mode 0700 (a clone in root's home) is out of the user nobody's reach: the program and its
// resources are copied where nobody may run them, and go with the object; a tree in a folder
// anyone may enter is run where it is.
TEST(ReachableProgramTest, ATreeOutOfTheUsersReachRunsFromACopy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run the program as another user";
    testsupport::TempFolder clone;
    const fs::path built = clone / "build" / "malvoren";
    fs::create_directories(built.parent_path());
    fs::copy_file(MALVOREN_EXE, built);
    fs::copy(fs::path(MALVOREN_EXE).parent_path() / "resources", built.parent_path() / "resources",
             fs::copy_options::recursive);
    fs::permissions(clone.Path(), fs::perms::owner_all, fs::perm_options::replace);
    const auto runAsNobody = [](const fs::path& program) {
        const std::string path = program.string();
        return testsupport::RunAsNobody([&path] {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDOUT_FILENO);
            ::execl(path.c_str(), path.c_str(), "--version", static_cast<char*>(nullptr));
            return 127;
        });
    };
    // Where the tree lies, nobody cannot start the program, as in root's home.
    ASSERT_EQ(runAsNobody(built), 127);
    fs::path copy;
    {
        const programrun::ReachableProgram reachable(testsupport::kNobody, built);
        ASSERT_FALSE(reachable.Path().empty()) << reachable.Why();
        EXPECT_TRUE(reachable.Copied());
        copy = reachable.Path();
        EXPECT_FALSE(copy.string().starts_with(clone.Path().string())) << copy;
        EXPECT_TRUE(programrun::UserReaches(testsupport::kNobody, copy));
        EXPECT_EQ(testsupport::ReadAll(reachable.Resources() / "en.lng"),
                  testsupport::ReadAll(built.parent_path() / "resources" / "en.lng"));
        EXPECT_EQ(runAsNobody(copy), 0);
    }
    EXPECT_FALSE(fs::exists(copy.parent_path())) << "the copy stayed: " << copy;

    // Opened to everyone, the tree is run where it lies.
    fs::permissions(clone.Path(), fs::perms::others_exec, fs::perm_options::add);
    const programrun::ReachableProgram reachable(testsupport::kNobody, built);
    EXPECT_FALSE(reachable.Copied());
    EXPECT_EQ(reachable.Path(), built);
}

// What DISPLAY and WAYLAND_DISPLAY say does not stop a batch job; the window on a display
// that cannot be reached ends with one line that names it.
struct DisplayCase {
    const char* name;
    std::map<std::string, std::optional<std::string>> env;
    int windowStatus;        ///< of a run without arguments
    const char* windowLine;  ///< its whole standard error when it is one line, else a part
};

const DisplayCase kDisplayCases[] = {
    // clang-format off
    // No display named: the run is headless, as over SSH.
    {"Unset",            {},                              1, "no display, so the main window cannot open"},
    {"Empty",            {{"DISPLAY", ""}},               1, "no display, so the main window cannot open"},
    {"StaleX",           {{"DISPLAY", ":77"}},            2,
        "malvoren: the main window cannot open: no X server answers at DISPLAY=:77.\n"},
    {"StaleXOverTcp",    {{"DISPLAY", "127.0.0.1:77.0"}}, 2,
        "malvoren: the main window cannot open: no X server answers at DISPLAY=127.0.0.1:77.0.\n"},
    {"NoWayland",        {{"WAYLAND_DISPLAY", "nowhere"}}, 2,
        "malvoren: the main window cannot open: no Wayland compositor answers at WAYLAND_DISPLAY=nowhere.\n"},
    {"NeitherReachable", {{"DISPLAY", ":77"}, {"WAYLAND_DISPLAY", "nowhere"}}, 2,
        "malvoren: the main window cannot open: no X server answers at DISPLAY=:77, and no Wayland "
        "compositor answers at WAYLAND_DISPLAY=nowhere.\n"},
    {"NoDisplayName",    {{"DISPLAY", "nonsense"}}, 2,
        "malvoren: the main window cannot open: DISPLAY=nonsense is no display name.\n"},
    // A platform Qt has no plugin for: one line, never Qt's abort.
    {"UnknownPlatform",  {{"QT_QPA_PLATFORM", "bogus"}, {"DISPLAY", ":77"}}, 2,
        "malvoren: the main window cannot open: Qt has no platform plugin \"bogus\" "
        "(QT_QPA_PLATFORM).\n"},
    // clang-format on
};

class DisplayTest : public ::testing::TestWithParam<DisplayCase> {
protected:
    void SetUp() override {
        // The stale display must really be absent on this machine.
        if (fs::exists("/tmp/.X11-unix/X77"))
            GTEST_SKIP() << "an X server runs as display :77 here";
        const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
        fs::copy_file(examples / "tidewater.xml", folder / "tidewater.xml");
        fs::copy_file(examples / "tidewater.png", folder / "tidewater.png");
        fs::create_directory(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    std::map<std::string, std::optional<std::string>> Env() const {
        auto env = GetParam().env;
        env["XDG_RUNTIME_DIR"] = (folder / "run").string();
        env["XDG_SESSION_TYPE"] = std::nullopt;  // X is tried first, as outside a session
        return env;
    }
    testsupport::TempFolder folder;
};

TEST_P(DisplayTest, BatchJobNeedsNoDisplay) {
    const RunResult r =
        RunProgram({"-w", "1280", "-h", "960", "-r", "simple", "tidewater.xml", "out.xml"},
                   folder.Path(), Env());
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    QImageReader bitmap(QString::fromStdString((folder / "out.png").string()));
    EXPECT_EQ(bitmap.size().width(), 1280);
}

TEST_P(DisplayTest, WindowWithoutADisplaySaysWhich) {
    const DisplayCase& c = GetParam();
    const RunResult r = RunProgram({}, folder.Path(), Env());
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitStatus, c.windowStatus) << r.err;
    if (c.windowStatus == 2)
        EXPECT_EQ(r.err, c.windowLine);
    else
        EXPECT_NE(r.err.find(c.windowLine), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Displays, DisplayTest, ::testing::ValuesIn(kDisplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A display socket that accepts and never speaks, or accepts and closes: the window says so in
// one line, within seconds, and a batch job never meets it. The X socket stands where X servers
// put theirs, at a number no server uses, and goes with the test.
struct ServerCase {
    const char* name;
    bool x;  ///< an X display socket, else a Wayland one
    testsupport::SocketServer::Kind kind;
    const char* why;     ///< the reason the window's line gives, after the display's name
    int tries;           ///< the checks made: a refusal is tried twice more
    const char* logged;  ///< the debug log's verdict and step for each, after the display
};

const ServerCase kServerCases[] = {
    // clang-format off
    {"SilentWayland",  false, testsupport::SocketServer::Kind::Silent,  " did not answer within 3 seconds",
        1, ": silent: no report within 3000 ms"},
    {"ClosingWayland", false, testsupport::SocketServer::Kind::Closing, " closed the connection",
        3, ": refused: the first round trip failed: "},
    {"SilentX",        true,  testsupport::SocketServer::Kind::Silent,  " did not answer within 3 seconds",
        1, ": silent: no report within 3000 ms"},
    {"ClosingX",       true,  testsupport::SocketServer::Kind::Closing,
        " refused this program or closed the connection (no authority to use it?)",
        3, ": refused: libxcb's connection failed (a stream error, or the server refused or closed "
           "the connection); its socket accepts a connection"},
    // clang-format on
};

class DisplayServerTest : public ::testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override {
        const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
        fs::copy_file(examples / "tidewater.xml", folder / "tidewater.xml");
        fs::copy_file(examples / "tidewater.png", folder / "tidewater.png");
        fs::create_directory(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
        const ServerCase& c = GetParam();
        if (c.x) {
            std::error_code ec;
            if (!fs::is_directory("/tmp/.X11-unix", ec))
                GTEST_SKIP() << "no /tmp/.X11-unix here";
            for (int n = 4300 + ::getpid() % 300; n < 5000; ++n) {
                const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
                if (fs::exists(path, ec))
                    continue;
                server.emplace(testsupport::SocketServer::Local(path, false, c.kind));
                if (server->Listens()) {
                    display = ":" + std::to_string(n);
                    break;
                }
                server.reset();
            }
            if (!server)
                GTEST_SKIP() << "no socket could be made in /tmp/.X11-unix";
            env = {{"DISPLAY", display}};
        } else {
            display = (folder / "run" / "wl-test").string();
            server.emplace(testsupport::SocketServer::Local(display, false, c.kind));
            ASSERT_TRUE(server->Listens());
            env = {{"WAYLAND_DISPLAY", display}};
        }
        env["XDG_RUNTIME_DIR"] = (folder / "run").string();
    }
    testsupport::TempFolder folder;
    std::optional<testsupport::SocketServer> server;
    std::string display;
    std::map<std::string, std::optional<std::string>> env;
};

// With the debug switch on, the log says for each try which step of the handshake decided.
TEST_P(DisplayServerTest, WindowSaysWhyInOneLine) {
    const ServerCase& c = GetParam();
    std::ofstream(folder / "debug.txt").put('x');
    const RunResult r = RunProgram({}, folder.Path(), env);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.signal, 0) << r.err;
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    const std::string where =
        c.x ? "the X server at DISPLAY=" : "the Wayland compositor at WAYLAND_DISPLAY=";
    EXPECT_EQ(r.err, "malvoren: the main window cannot open: " + where + display + c.why + ".\n");
    std::string log;
    for (const fs::directory_entry& e : fs::directory_iterator(folder.Path())) {
        if (e.path().filename().string().starts_with("Log_")) {
            std::ifstream in(e.path());
            log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // The run's opening line comes first, once, so that the checks read as this run's.
    const std::string opening = " # ------------------------------\n";
    EXPECT_NE(log.find(opening), std::string::npos) << log;
    EXPECT_LT(log.find(opening), log.find(" # Display check 1: ")) << log;
    EXPECT_EQ(log.find(opening), log.rfind(opening)) << log;
    const std::string named = (c.x ? "DISPLAY=" : "WAYLAND_DISPLAY=") + display + c.logged;
    for (int k = 1; k <= c.tries; ++k) {
        EXPECT_NE(log.find(" # Display check " + std::to_string(k) + ": " + named),
                  std::string::npos)
            << log;
    }
    EXPECT_EQ(log.find("Display check " + std::to_string(c.tries + 1)), std::string::npos) << log;
}

TEST_P(DisplayServerTest, BatchJobNeverMeetsIt) {
    const RunResult r =
        RunProgram({"-w", "1280", "-h", "960", "-r", "simple", "tidewater.xml", "out.xml"},
                   folder.Path(), env);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.err, "");
    QImageReader bitmap(QString::fromStdString((folder / "out.png").string()));
    EXPECT_EQ(bitmap.size().width(), 1280);
}

INSTANTIATE_TEST_SUITE_P(Sockets, DisplayServerTest, ::testing::ValuesIn(kServerCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
