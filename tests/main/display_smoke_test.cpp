#include "program_run.h"
#include "support/temp_folder.h"
#include "x_driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImageReader>
#include <QSize>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using programrun::RunProgram;
using programrun::RunResult;

// An authority file that grants one made-up cookie to any display: a server started with it
// refuses every client that does not bring that cookie.
void WriteAuthority(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    const auto field = [&](const std::string& bytes) {
        out.put(static_cast<char>((bytes.size() >> 8) & 0xff));
        out.put(static_cast<char>(bytes.size() & 0xff));
        out << bytes;
    };
    out.put('\xff');  // FamilyWild: any address
    out.put('\xff');
    field("");  // address
    field("");  // display number: any
    field("MIT-MAGIC-COOKIE-1");
    field(std::string("0123456789abcdef", 16));
}

// An Xvfb of the test's own, started with -auth: it tells its display number through a pipe
// (-displayfd) once it accepts clients, and is ended with the test.
class AuthorizedServer {
public:
    explicit AuthorizedServer(const fs::path& authority) {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        const std::string auth = authority.string();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-auth", auth.c_str(), "-nolisten",
                     "tcp", "-screen", "0", "320x240x24", nullptr);
            ::_exit(127);
        }
        ::close(fds[1]);
        // Read until the line ends or the server goes: at most 20 s.
        std::string number;
        pollfd waiting{fds[0], POLLIN, 0};
        char c = 0;
        while (::poll(&waiting, 1, 20000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos)
            m_display = ":" + number;
    }
    ~AuthorizedServer() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    AuthorizedServer(const AuthorizedServer&) = delete;
    AuthorizedServer& operator=(const AuthorizedServer&) = delete;
    /// ":N", or empty when the server did not start.
    const std::string& Display() const noexcept { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

class DisplaySmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path examples = fs::path(MALVOREN_SOURCE_DIR) / "examples";
        fs::copy_file(examples / "tidewater.xml", folder / "tidewater.xml");
        fs::copy_file(examples / "tidewater.png", folder / "tidewater.png");
        fs::create_directory(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
    }
    // The live display of this test (xvfb-run's), with its authority.
    std::map<std::string, std::optional<std::string>> LiveEnv() const {
        const char* display = std::getenv("DISPLAY");
        return {{"DISPLAY", display ? display : ""},
                {"XDG_RUNTIME_DIR", (folder / "run").string()},
                {"XDG_SESSION_TYPE", std::nullopt}};
    }
    testsupport::TempFolder folder;
};

const std::vector<std::string> kJob = {"-w",     "1280",          "-h",     "960", "-r",
                                       "simple", "tidewater.xml", "out.xml"};

TEST_F(DisplaySmokeTest, ServerThatRefusesThisClient) {
    WriteAuthority(folder / "server-auth");
    const AuthorizedServer server(folder / "server-auth");
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    // The client has no cookie, as under su, sudo -u or cron with DISPLAY set.
    const std::map<std::string, std::optional<std::string>> env = {
        {"DISPLAY", server.Display()},
        {"XAUTHORITY", (folder / "no-such-authority").string()},
        {"XDG_RUNTIME_DIR", (folder / "run").string()},
        {"XDG_SESSION_TYPE", std::nullopt}};

    const RunResult window = RunProgram({}, folder.Path(), env);
    ASSERT_FALSE(window.hung);
    EXPECT_EQ(window.signal, 0) << window.err;
    EXPECT_EQ(window.exitStatus, 2) << window.err;
    EXPECT_EQ(window.err,
              "malvoren: the main window cannot open: the X server at DISPLAY=" + server.Display() +
                  " refused this program or closed the connection (no authority to "
                  "use it?).\n");

    // A batch job never asks that server anything.
    const RunResult job = RunProgram(kJob, folder.Path(), env);
    ASSERT_FALSE(job.hung);
    EXPECT_EQ(job.exitStatus, 0) << job.err;
    EXPECT_EQ(job.err, "");
    EXPECT_EQ(QImageReader(QString::fromStdString((folder / "out.png").string())).size().width(),
              1280);
}

TEST_F(DisplaySmokeTest, ScreenThatTheServerDoesNotHave) {
    auto env = LiveEnv();
    const std::string display = *env["DISPLAY"] + ".5";
    env["DISPLAY"] = display;
    const RunResult window = RunProgram({}, folder.Path(), env);
    ASSERT_FALSE(window.hung);
    EXPECT_EQ(window.exitStatus, 2) << window.err;
    EXPECT_EQ(window.err, "malvoren: the main window cannot open: the X server at DISPLAY=" +
                              display + " has no screen 5.\n");

    const RunResult job = RunProgram(kJob, folder.Path(), env);
    ASSERT_FALSE(job.hung);
    EXPECT_EQ(job.exitStatus, 0) << job.err;
    EXPECT_EQ(job.err, "");
}

// Beside a live display: the answer on standard output, status 0, and no window (a window
// would keep the program running until the time bound).
TEST_F(DisplaySmokeTest, HelpAndVersionOpenNoWindow) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* outStart;
    };
    const Case cases[] = {
        // clang-format off
        {"Help",             {"--help"},                        "Usage: malvoren -w WIDTH"},
        {"Version",          {"--version"},                     "malvoren "},
        {"HelpAmongOptions", {"-w", "1280", "--help", "in.xml"}, "Usage: malvoren -w WIDTH"},
        // clang-format on
    };
    for (const Case& c : cases) {
        const RunResult r = RunProgram(c.args, folder.Path(), LiveEnv());
        ASSERT_FALSE(r.hung) << c.name;
        EXPECT_EQ(r.exitStatus, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << c.name << ": " << r.out;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

// Without XDG_RUNTIME_DIR (sudo, cron) and with a TMPDIR that is no folder, Qt cannot make the
// runtime folder it falls back on and says so as a critical message. Beside a live display that
// never reaches standard error: not from a job, and not from the window a refused command line
// goes on to, whose Qt starts again and whose notes while its platform is made are held and
// said after.
TEST_F(DisplaySmokeTest, QtsRuntimeFolderNotesStayOffStandardError) {
    auto env = LiveEnv();
    env["XDG_RUNTIME_DIR"] = std::nullopt;
    env["TMPDIR"] = "/dev/null";
    const RunResult job = RunProgram(kJob, folder.Path(), env);
    ASSERT_FALSE(job.hung);
    EXPECT_EQ(job.exitStatus, 0) << job.err;
    EXPECT_EQ(job.err, "");

    const fs::path err = folder / "window-stderr.txt";
    {
        // An empty XDG_RUNTIME_DIR is no folder to Qt, as an unset one.
        xdriver::Program program(folder / "home",
                                 {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", "/dev/null"}},
                                 {"-w", "1280", "-r", "zoom",
                                  QString::fromStdString((folder / "tidewater.xml").string()),
                                  QString::fromStdString((folder / "zoomed.xml").string())},
                                 err);
        ASSERT_TRUE(program.WaitForStarted());
        // Once a window of the program shows, its Qt has made the platform and said what it held.
        ASSERT_TRUE(xdriver::WaitForWindow("Malvoren Tool").has_value());
    }
    EXPECT_EQ(testsupport::ReadAll(err),
              "Unknown command \"-r zoom\"\nAvailable resize parameters are:\n"
              "simple / border / browser\n");
}

// A command line that batch mode sends on to the window (an unknown option): the job part ran
// offscreen, and the program, started again as itself, opens the window on the live display.
TEST_F(DisplaySmokeTest, WindowAfterAFailedCommandLineOpensOnTheDisplay) {
    xdriver::Program program(folder.Path(), {}, {"-q", "5", "tidewater.xml"});
    ASSERT_TRUE(program.WaitForStarted());
    const qint64 pid = program.Process().processId();
    const std::optional<xdriver::XWindow> window = xdriver::PassFirstStart("display_after_batch_");
    ASSERT_TRUE(window.has_value());
    // The same process, its image replaced: a desktop that started it still owns it.
    EXPECT_EQ(program.Process().processId(), pid);
    EXPECT_EQ(program.Process().state(), QProcess::Running);
    // Named after its file as a plain start is (`ps -C malvoren`, `pgrep -x`, `killall`), with
    // the command line it was given.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    EXPECT_EQ(name, fs::path(MALVOREN_EXE).filename().string());
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string first;
    std::getline(cmdline, first, '\0');
    EXPECT_EQ(first, MALVOREN_EXE);
}

}  // namespace
