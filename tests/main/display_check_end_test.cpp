// The real program killed outright (SIGKILL) while its window's display check waits on a
// compositor that accepts and never answers, its output read through a pipe as `malvoren |
// cat` reads it: the pipe ends with the program, and no process of its check is left.
#include "program_run.h"
#include "support/busy_machine.h"
#include "support/child_processes.h"
#include "support/socket_server.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

TEST(DisplayCheckEnd, KilledProgramLeavesNoCheckAndItsPipeEnds) {
    const testsupport::TempFolder home;
    std::atomic<bool> connected{false};
    const std::string display = (home / "wl-silent").string();
    const testsupport::SocketServer compositor =
        testsupport::SocketServer::Local(display, false, [&connected](int fd, int) {
            connected.store(true);
            char bytes[256];
            while (::read(fd, bytes, sizeof bytes) > 0) {
            }
        });
    ASSERT_TRUE(compositor.Listens());

    std::vector<std::string> env;
    for (const std::string& entry : programrun::ToolEnvironment(home.Path())) {
        if (entry.rfind("MALVOREN_HEADLESS=", 0) != 0 && entry.rfind("XDG_SESSION_TYPE=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("WAYLAND_DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = MALVOREN_EXE;
    char* argv[] = {exe.data(), nullptr};

    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    pid_t program = -1;
    const int spawned = posix_spawn(&program, MALVOREN_EXE, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ASSERT_EQ(spawned, 0);

    // The program's check is in its handshake once the compositor has its connection.
    const bool waits = testsupport::WaitUntil([&connected] { return connected.load(); });
    const std::vector<testsupport::ProcessId> checks = testsupport::ChildrenOf(program);
    ::kill(program, SIGKILL);
    int status = 0;
    ::waitpid(program, &status, 0);
    ASSERT_TRUE(waits) << "the program's check never connected";
    ASSERT_FALSE(checks.empty()) << "the program's check has no process of its own";

    EXPECT_TRUE(testsupport::PipeEnds(pipeFds[0])) << "the program's output stayed open";
    ::close(pipeFds[0]);
    for (const testsupport::ProcessId& check : checks)
        EXPECT_TRUE(testsupport::AwaitEnd(check))
            << "the check " << check.pid << " outlived the program";
}

}  // namespace
