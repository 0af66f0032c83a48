// The display check's child process ends with the process that started it, however that one
// ends, and holds nothing of it but the check's own report.
#include "platform/process/display_probe.h"
#include "support/busy_machine.h"
#include "support/child_processes.h"
#include "support/socket_server.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// A stand-in for the program: a process of the test's own that checks the Wayland display
// `display` with `limit`, its standard output and one more descriptor the write end `out` of a
// pipe of the test's, and ends with the check's verdict as its status.
pid_t StartChecking(const std::string& display, std::chrono::milliseconds limit, int out) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, STDOUT_FILENO);
        const platform::DisplayCheck check =
            platform::CheckDisplay(platform::DisplayKind::Wayland, display, limit);
        ::_exit(static_cast<int>(check.verdict));
    }
    return pid;
}

// What a process's descriptor `fd` points at ("pipe:[1234]", "/dev/null"), or "" for none.
std::string Target(pid_t pid, int fd) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec)
        .string();
}

// Every descriptor of a process, as what it points at.
std::vector<std::string> Targets(pid_t pid) {
    std::vector<std::string> targets;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
        targets.push_back(fs::read_symlink(entry.path(), ec).string());
    return targets;
}

class DisplayCheckChild : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Listens());
        ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    }
    void TearDown() override {
        for (const int fd : pipeFds) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    void CloseWriteEnd() {
        ::close(pipeFds[1]);
        pipeFds[1] = -1;
    }

    // True once the check has connected: its child is in its handshake then.
    bool AwaitConnection() {
        return testsupport::WaitUntil([this] { return connected.load(); });
    }

    testsupport::TempFolder folder;
    std::atomic<bool> connected{false};
    // A compositor that accepts and never answers, as one behind a dead tunnel: it reads what
    // the client sends until the client goes.
    const std::string display = (folder / "silent").string();
    const testsupport::SocketServer server =
        testsupport::SocketServer::Local(display, false, [this](int fd, int) {
            connected.store(true);
            char bytes[256];
            while (::read(fd, bytes, sizeof bytes) > 0) {
            }
        });
    int pipeFds[2] = {-1, -1};
};

// The case: the program killed outright (SIGKILL) while its check waits on a server
// that never answers. The check's bound here is far beyond the test's, so only the program's
// end can end the check: the pipe of its output ends, and no check is left running.
TEST_F(DisplayCheckChild, EndsWithAProgramKilledOutrightAndHoldsNoneOfItsOutput) {
    const pid_t program = StartChecking(display, 10min, pipeFds[1]);
    ASSERT_GT(program, 0);
    CloseWriteEnd();
    ASSERT_TRUE(AwaitConnection()) << "the check never connected";
    const std::vector<testsupport::ProcessId> checks = testsupport::ChildrenOf(program);
    ASSERT_EQ(checks.size(), 1u);
    // Standard input and output are /dev/null, standard error a file of its own, and no
    // descriptor of the program's output is among its own.
    const std::string output = Target(program, STDOUT_FILENO);
    ASSERT_EQ(output.rfind("pipe:", 0), 0u) << output;
    EXPECT_EQ(Target(checks[0].pid, STDIN_FILENO), "/dev/null");
    EXPECT_EQ(Target(checks[0].pid, STDOUT_FILENO), "/dev/null");
    for (const std::string& target : Targets(checks[0].pid))
        EXPECT_NE(target, output) << "the check holds the program's output";

    ::kill(program, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    EXPECT_TRUE(testsupport::PipeEnds(pipeFds[0])) << "the program's output stayed open";
    EXPECT_TRUE(testsupport::AwaitEnd(checks[0])) << "the check outlived the program";
}

// A program that is stopped (SIGSTOP, Ctrl+Z) cannot kill its check at the bound: the check
// ends by itself at its own, and the program, let go on, counts it as a display that did not
// answer in time.
TEST_F(DisplayCheckChild, EndsAtItsOwnBoundWhileTheProgramIsStopped) {
    const pid_t program = StartChecking(display, 1s, pipeFds[1]);
    ASSERT_GT(program, 0);
    CloseWriteEnd();
    ASSERT_TRUE(AwaitConnection()) << "the check never connected";
    const std::vector<testsupport::ProcessId> checks = testsupport::ChildrenOf(program);
    // The program may have ended its check already, on a machine that let it run on before
    // the test looked: then nothing is left to stop.
    if (!checks.empty()) {
        ::kill(program, SIGSTOP);
        EXPECT_TRUE(testsupport::AwaitEnd(checks[0]))
            << "the check ran on past its bound while the program was stopped";
        ::kill(program, SIGCONT);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(platform::DisplayVerdict::Silent));
}

}  // namespace
