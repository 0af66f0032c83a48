// The real program's window run as a user of its own whose limit on tasks leaves it, beside the
// main thread, exactly the threads it needs or one fewer: the threads of Qt's services on its
// platform (X: the connection's reader; Wayland: its two readers; both: the session bus's
// connection, which Qt's accessibility bridge asks for) and one thread of Qt's pool, over which
// Qt's image routines split the window's painting and the job's conversions and scalings and
// wait for every part. With one fewer the window says so in one line and ends with status 2;
// with them all it opens: on X a "Simple" job writes its pair and Ctrl+Q ends the program with
// status 0; on a headless Weston of the test's own the main window is shown and a stop signal
// ends it in order. Screenshots of the X runs go to the build tree's "rendered" folder.
#include "main/program_run.h"
#include "main/x_driver.h"
#include "support/busy_machine.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QSize>
#include <QStandardPaths>
#include <QString>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;

// A user that owns nothing on the machine, so that its tasks are the program's alone; no other
// test runs as it.
constexpr uid_t kUser = 65531;

// A line of /proc/`pid`/status, after its name: empty when there is none.
std::string StatusLine(qint64 pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(name + ":"))
            return line.substr(name.size() + 1);
    return {};
}

// Gives the folder and everything in it to `user`.
void GiveTo(const fs::path& folder, uid_t user) {
    ASSERT_EQ(::chown(folder.c_str(), user, user), 0);
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

// Waits until the file at `path` holds `text`; false when the process ends first or the bound
// of a busy machine passes.
bool WaitToSay(QProcess& process, const fs::path& path, const std::string& text) {
    bool said = false;
    testsupport::WaitUntil([&] {
        said = testsupport::ReadAll(path).find(text) != std::string::npos;
        return said || process.state() == QProcess::NotRunning;
    });
    return said;
}

// A headless Weston of the test's own, run as this test's user, whose socket the program's user
// may reach by its full path.
class HeadlessWeston {
public:
    HeadlessWeston() {
        if (QStandardPaths::findExecutable("weston").isEmpty())
            return;
        fs::permissions(m_runtime.Path(), fs::perms::owner_all, fs::perm_options::replace);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(m_runtime.Path().string()));
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        m_weston.setProcessEnvironment(env);
        m_weston.setStandardOutputFile(QString::fromStdString((m_runtime / "weston.log").string()));
        m_weston.setProcessChannelMode(QProcess::MergedChannels);
        // The socket is made open to every user: the program runs as another.
        m_weston.setChildProcessModifier([] { ::umask(0); });
        m_weston.start("weston", {"--backend=headless-backend.so", "--socket=malvoren-limit",
                                  "--width=1280", "--height=800", "--idle-time=0"});
        if (!m_weston.waitForStarted())
            return;
        testsupport::WaitUntil(
            [this] { return fs::exists(Socket()) || m_weston.state() == QProcess::NotRunning; });
        // The folder becomes reachable once Weston has checked it as a runtime folder.
        if (fs::exists(Socket()))
            fs::permissions(m_runtime.Path(),
                            fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
    ~HeadlessWeston() {
        m_weston.terminate();
        if (!m_weston.waitForFinished(5000))
            m_weston.kill();
        m_weston.waitForFinished(5000);
    }
    HeadlessWeston(const HeadlessWeston&) = delete;
    HeadlessWeston& operator=(const HeadlessWeston&) = delete;

    bool Runs() const { return fs::exists(Socket()) && m_weston.state() == QProcess::Running; }
    std::string Log() const { return testsupport::ReadAll(m_runtime / "weston.log"); }
    fs::path Socket() const { return m_runtime / "malvoren-limit"; }

private:
    testsupport::TempFolder m_runtime;
    QProcess m_weston;
};

enum class Platform { X, Wayland };
enum class Limit {
    UserTasks,   ///< RLIMIT_NPROC of a user of its own
    GroupTasks,  ///< pids.max of a control group of its own, the program run as root
};

struct LimitCase {
    const char* name;
    Platform platform;
    Limit limit;
    rlim_t spare;      ///< tasks the program may start beside its main thread
    const char* line;  ///< the refusal on standard error; none: the window opens
};

const char* const kXOneShort =
    "malvoren: the main window cannot open: only 2 of the 3 threads it needs beside it can be "
    "started (the display's reader, the session bus's and one to draw with), under a limit on the "
    "tasks of this user or of its control group.\n";
const char* const kWaylandOneShort =
    "malvoren: the main window cannot open: only 3 of the 4 threads it needs beside it can be "
    "started (the display's 2 readers, the session bus's and one to draw with), under a limit on "
    "the tasks of this user or of its control group.\n";

const LimitCase kCases[] = {
    // clang-format off
    {"XOneShort",               Platform::X,       Limit::UserTasks,  2, kXOneShort},
    {"XAtTheEdge",              Platform::X,       Limit::UserTasks,  3, nullptr},
    {"WaylandOneShort",         Platform::Wayland, Limit::UserTasks,  3, kWaylandOneShort},
    {"WaylandAtTheEdge",        Platform::Wayland, Limit::UserTasks,  4, nullptr},
    {"XOneShortInAGroup",       Platform::X,       Limit::GroupTasks, 2, kXOneShort},
    {"WaylandOneShortInAGroup", Platform::Wayland, Limit::GroupTasks, 3, kWaylandOneShort},
    {"WaylandAtTheEdgeInAGroup", Platform::Wayland, Limit::GroupTasks, 4, nullptr},
    // clang-format on
};

class ThreadLimitSmoke : public ::testing::TestWithParam<LimitCase> {
protected:
    void SetUp() override {
        ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
        if (::geteuid() != 0)
            GTEST_SKIP() << "the limit counts every task of this user, whose other tasks vary: "
                            "only root can run the window as a user of its own";
        // The user of its own may not reach the build tree (a clone in root's home): then it
        // runs a copy of the program and its resources.
        reachable = std::make_unique<programrun::ReachableProgram>(
            GetParam().limit == Limit::UserTasks ? kUser : 0, MALVOREN_EXE);
        if (reachable->Path().empty())
            GTEST_SKIP() << reachable->Why();
        if (reachable->Copied())
            env["MALVOREN_RESOURCES_DIR"] = reachable->Resources().string();
        if (GetParam().platform == Platform::Wayland) {
            weston = std::make_unique<HeadlessWeston>();
            if (!weston->Runs())
                GTEST_SKIP() << "no headless Weston here (scripts/install-deps.sh)\n"
                             << weston->Log();
            // The program finds the socket by its full path, and no X server.
            env["WAYLAND_DISPLAY"] = weston->Socket().string();
            env["DISPLAY"] = "";
            env["QT_QPA_PLATFORM"] = "";
            // Settings of its own: no first-start box, which nothing here can answer; and the
            // main window says on standard output that it is shown and served.
            temp.Write("cfg/Malvoren Tool/Config.ini", "");
            env["MALVOREN_ASK_MAXIMISE"] = "1";
        } else {
            ASSERT_FALSE(Xdo({"version"}).empty())
                << "xdotool is missing (scripts/install-deps.sh)";
            // The X server lets in whoever holds its cookie: the user gets a copy of its own.
            const char* authority = std::getenv("XAUTHORITY");
            if (authority && fs::exists(authority)) {
                fs::copy_file(authority, temp / "xauthority");
                env["XAUTHORITY"] = (temp / "xauthority").string();
            }
        }
        for (const char* name : {"tidewater.xml", "tidewater.png"})
            fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / name, temp / name);
        fs::create_directories(temp / "out");
        fs::create_directories(temp / "app");
        fs::create_directories(temp / "run");
        std::ofstream(temp / "stdout.txt").flush();
        env["HOME"] = temp.Path().string();
        GiveTo(temp.Path(), kUser);
    }

    // Starts the program under the row's limit on its tasks: the main thread, the display
    // check's child (gone before the threads are counted) and the spare ones; as a user of its
    // own, or as root in a control group of its own. False when it could not be run so.
    bool Start() {
        const LimitCase& c = GetParam();
        const std::string out = (temp / "stdout.txt").string();
        std::function<void()> inChild;
        if (c.limit == Limit::GroupTasks) {
            group = std::make_unique<programrun::TaskGroup>(1 + c.spare);
            if (group->Procs().empty())
                return false;
            inChild = [procs = group->Procs(), out] {
                const int fd = ::open(procs.c_str(), O_WRONLY);
                if (fd < 0 || ::write(fd, "0", 1) != 1)
                    ::_exit(125);
                ::close(fd);
                RedirectOutput(out.c_str());
            };
        } else {
            const rlim_t tasks = programrun::TasksOf(kUser) + 1 + c.spare;
            inChild = [tasks, out] {
                const rlimit limit{tasks, tasks};
                if (::setgroups(0, nullptr) != 0 || ::setgid(kUser) != 0 || ::setuid(kUser) != 0 ||
                    ::setrlimit(RLIMIT_NPROC, &limit) != 0)
                    ::_exit(125);
                RedirectOutput(out.c_str());
            };
        }
        program = std::make_unique<Program>(temp.Path(), env, QStringList{}, temp / "stderr.txt",
                                            inChild, reachable->Path());
        return program->WaitForStarted();
    }

    // In the started process: its standard output goes to the file at `path`.
    static void RedirectOutput(const char* path) {
        const int fd = ::open(path, O_WRONLY | O_APPEND);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0)
            ::_exit(125);
    }

    std::string Errors() const { return testsupport::ReadAll(temp / "stderr.txt"); }

    // The main thread and the spare ones, all taken: Qt's services and one thread of its pool,
    // none left behind by the job; and the program runs as the user.
    void ExpectEveryThreadTaken() {
        const qint64 pid = program->Process().processId();
        EXPECT_EQ(std::stoi(StatusLine(pid, "Threads")), 1 + static_cast<int>(GetParam().spare));
        if (GetParam().limit == Limit::UserTasks) {
            EXPECT_NE(StatusLine(pid, "Uid").find(std::to_string(kUser)), std::string::npos);
        }
    }

    // No line of the tool's own: no refusal, no memory message, no unhandled exception. (Qt's
    // file dialog notes that the thread it lists folders on could not start.)
    void ExpectNoLineOfTheTools() {
        const std::string err = Errors();
        EXPECT_EQ(err.find("malvoren:"), std::string::npos) << err;
        EXPECT_EQ(err.find("Not enough memory"), std::string::npos) << err;
        EXPECT_EQ(err.find("unhandled"), std::string::npos) << err;
    }

    testsupport::TempFolder temp;
    std::map<std::string, std::string> env;
    std::unique_ptr<programrun::ReachableProgram> reachable;
    std::unique_ptr<HeadlessWeston> weston;
    // Declared before the program, so that the program has ended before its group goes.
    std::unique_ptr<programrun::TaskGroup> group;
    std::unique_ptr<Program> program;
};

TEST_P(ThreadLimitSmoke, TheWindowOpensWithTheThreadsItNeedsElseSaysSoInOneLine) {
    const LimitCase& c = GetParam();
    const bool started = Start();
    if (c.limit == Limit::GroupTasks && group->Procs().empty())
        GTEST_SKIP() << "no control group with a limit on tasks can be made here";
    ASSERT_TRUE(started);
    QProcess& process = program->Process();
    if (c.line) {
        ASSERT_TRUE(process.waitForFinished(testsupport::kBusyMachineWaitMs))
            << "the program did not end";
        if (process.exitCode() == 125)
            GTEST_SKIP() << "the program could not be run under the limit on its tasks";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_EQ(Errors(), c.line);
        return;
    }
    if (c.platform == Platform::Wayland) {
        ASSERT_TRUE(
            WaitToSay(process, temp / "stdout.txt", "\"Malvoren Tool\" kept its size, 560 x"))
            << testsupport::ReadAll(temp / "stdout.txt") << Errors();
        ExpectEveryThreadTaken();
        // A stop signal closes the window as its close box does: settings written, 128 + 1.
        ::kill(static_cast<pid_t>(process.processId()), SIGHUP);
        ASSERT_TRUE(process.waitForFinished(testsupport::kBusyMachineWaitMs))
            << "the program did not end";
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 129);
        EXPECT_NE(
            testsupport::ReadAll(temp / "cfg" / "Malvoren Tool" / "Config.ini").find("[Position]"),
            std::string::npos);
        ExpectNoLineOfTheTools();
        return;
    }
    const std::string prefix = std::string("thread_limit_smoke_") + c.name + "_";
    const auto main = PassFirstStart(prefix);
    if (!main && process.state() == QProcess::NotRunning && process.exitCode() == 125)
        GTEST_SKIP() << "the program could not be run as a user of its own with a task limit";
    ASSERT_TRUE(main) << Errors();
    MainWindowAt w{*main};

    ASSERT_TRUE(ChooseInput(w, temp / "tidewater.xml", prefix));
    const fs::path output = temp / "out" / "tidewater-1280.xml";
    FillFilesPage(w, output, "1280");
    ChooseResize(w, Resize::Simple);
    Shot(prefix, "4_recap_simple");
    DoTheJob(w);
    ASSERT_TRUE(WaitForText(temp / "app" / "Malvoren log.txt", "Finished in"))
        << "the Simple job did not end";
    Shot(prefix, "5_after_the_job");
    ExpectEveryThreadTaken();
    // The 1024 × 1200 bitmap, 1.25 times: Qt's scaling and conversions of it were large
    // enough to be split over its pool.
    EXPECT_EQ(
        QImageReader(QString::fromStdString((temp / "out" / "tidewater-1280.png").string())).size(),
        QSize(1280, 1500));
    EXPECT_TRUE(fs::exists(output));

    w.Click(540, 366);  // an empty spot of the window, which takes the keys
    Keys({"ctrl+q"});
    EXPECT_TRUE(WaitUntilGone(main->id)) << "Ctrl+Q left the window up";
    ASSERT_TRUE(process.waitForFinished(testsupport::kBusyMachineWaitMs))
        << "the program did not end";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    ExpectNoLineOfTheTools();
}

INSTANTIATE_TEST_SUITE_P(Limits, ThreadLimitSmoke, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
