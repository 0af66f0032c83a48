/*
 * Starts the real program as a child process for the tests, with an adjusted environment, resource
 * limits and a time bound, then collects its exit status or signal and its output. RunProgram
 * first builds a ReachableProgram. When the test runs as root for another user, that object checks
 * through UserReaches whether the user can run the program and read its resources. If not, it
 * copies both into a temporary folder every user can read. TasksOf counts a user's threads from
 * /proc. The control-group classes make a group named after this process, write a limit into it,
 * and publish its cgroup.procs path only when the limit reads back as written.
 */
#include "program_run.h"

#include "support/as_nobody.h"
#include "support/busy_machine.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>

extern char** environ;

namespace fs = std::filesystem;

namespace programrun {

// Each prefix ends in "=", so only that exact variable is dropped: "DISPLAY=" removes DISPLAY but
// keeps a variable such as DISPLAYX. The four folder variables are dropped and then appended
// again, so each appears exactly once.
std::vector<std::string> ToolEnvironment(const fs::path& home) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool dropped = false;
        for (const char* name :
             {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "MALVOREN_APP_DIR=",
              "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=", "MALVOREN_QT_MESSAGES="})
            dropped = dropped || entry.starts_with(name);
        if (!dropped)
            env.push_back(entry);
    }
    env.push_back("MALVOREN_APP_DIR=" + (home / "app").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_RUNTIME_DIR=" + home.string());
    return env;
}

// Returns true without any check when the test is not root or when `user` is the test's own user.
// Otherwise both access checks run inside RunAs as `user`.
bool UserReaches(uid_t user, const fs::path& program) {
    if (::geteuid() != 0 || user == ::geteuid())
        return true;
    const std::string exe = program.string();
    // The resources beside it where there are any: a language file stands for them all.
    const fs::path beside = program.parent_path() / "resources" / "en.lng";
    // Without a language file, the read check falls back to the program file itself.
    const std::string resource = fs::exists(beside) ? beside.string() : exe;
    const int reached = testsupport::RunAs(user, [&] {
        return ::access(exe.c_str(), X_OK) == 0 && ::access(resource.c_str(), R_OK) == 0 ? 0 : 1;
    });
    return reached == 0;
}

ReachableProgram::ReachableProgram(uid_t user, const fs::path& program) {
    if (UserReaches(user, program)) {
        m_path = program;
        return;
    }
    // A folder of the program's own in the temporary folder, which every user may enter: the
    // program and its resources, each readable (and the program runnable) by everyone.
    std::random_device rd;
    // Two draws from random_device are joined into the folder name to make a clash with another
    // run unlikely.
    m_copy = fs::temp_directory_path() /
             ("malvoren-program-" + std::to_string(rd()) + std::to_string(rd()));
    // One error_code threads through every step. Each step runs only while no earlier step failed,
    // so the first failure ends up reported in m_why.
    std::error_code ec;
    fs::create_directories(m_copy, ec);
    const fs::path resources = program.parent_path() / "resources";
    if (!ec)
        fs::copy_file(program, m_copy / program.filename(), ec);
    if (!ec && fs::is_directory(resources))
        fs::copy(resources, m_copy / "resources", fs::copy_options::recursive, ec);
    if (!ec) {
        // `open` is 0755. Folders need the execute bit to be entered, so they get it. The program
        // file gets 0755 and every other copied file gets 0644.
        const auto open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
        // The recursive iterator never yields m_copy itself, so its permissions are set here on
        // their own.
        fs::permissions(m_copy, open, ec);
        for (auto it = fs::recursive_directory_iterator(m_copy, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const bool runnable = it->is_directory() || it->path() == m_copy / program.filename();
            fs::permissions(it->path(),
                            runnable ? open
                                     : fs::perms::owner_read | fs::perms::owner_write |
                                           fs::perms::group_read | fs::perms::others_read,
                            ec);
        }
    }
    if (ec) {
        m_why = "the program could not be copied where the user " + std::to_string(user) +
                " may run it (" + m_copy.string() + "): " + ec.message();
        return;
    }
    // The copy is checked again as `user`, because the temporary folder itself may lie out of that
    // user's reach.
    if (!UserReaches(user, m_copy / program.filename())) {
        m_why = "the user " + std::to_string(user) + " reaches neither the program at " +
                program.string() + " nor its copy in " + m_copy.string() +
                " (the temporary folder is out of its reach: TMPDIR?)";
        return;
    }
    m_path = m_copy / program.filename();
}

ReachableProgram::~ReachableProgram() {
    if (!m_copy.empty()) {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing.
        fs::remove_all(m_copy, ec);
    }
}

rlim_t TasksOf(uid_t uid) {
    rlim_t tasks = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        // Skips entries that are not process ids, such as "self" or "meminfo".
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream status(entry.path() / "status");
        std::string line;
        bool ours = false;
        // The first number after "Uid:" is the real uid; strtoul skips the tab before it. In a
        // status file "Uid:" comes before "Threads:", so `ours` is already set when the thread
        // count is read. For "Uid:\t1000\t..." and "Threads:\t4", user 1000 gains 4. A process
        // that vanished mid-scan reads as nothing and adds 0.
        while (std::getline(status, line)) {
            if (line.rfind("Uid:", 0) == 0)
                ours = std::strtoul(line.c_str() + 4, nullptr, 10) == uid;
            else if (ours && line.rfind("Threads:", 0) == 0)
                tasks += std::strtoul(line.c_str() + 8, nullptr, 10);
        }
    }
    return tasks;
}

RunResult RunProgram(const std::vector<std::string>& args, const fs::path& folder,
                     const std::map<std::string, std::optional<std::string>>& env,
                     const Limits& limits, std::chrono::seconds bound) {
    // The environment is parsed into a map so overrides and removals work by name. If a name
    // appears twice, the later entry wins; entries without "=" are dropped.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::size_t eq = entry.find('=');
        if (eq != std::string::npos)
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR",
                             "MALVOREN_QT_MESSAGES", "MALVOREN_HEADLESS"})
        vars.erase(name);
    vars["HOME"] = folder.string();
    vars["MALVOREN_APP_DIR"] = folder.string();
    vars["XDG_CONFIG_HOME"] = (folder / "config").string();
    vars["XDG_DATA_HOME"] = (folder / "data").string();
    // The caller's `env` is applied last, so it beats every default above. A nullopt value removes
    // the variable.
    for (const auto& [name, value] : env) {
        if (value)
            vars[name] = *value;
        else
            vars.erase(name);
    }
    // Everything the child needs is made before the fork: it only calls the system after it.
    const bool dropUser = limits.tasks && ::geteuid() == 0;
    const uid_t user = limits.user;
    // Run as another user, the program may lie out of that user's reach.
    const ReachableProgram program(dropUser ? user : ::geteuid(), MALVOREN_EXE);
    RunResult r;
    if (program.Path().empty()) {
        r.unreachable = program.Why();
        return r;
    }
    // MALVOREN_RESOURCES_DIR is set only for a copy; otherwise the environment's own value stands.
    if (program.Copied())
        vars["MALVOREN_RESOURCES_DIR"] = program.Resources().string();
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : vars)
        envStrings.push_back(name + "=" + value);
    // The envp and argv pointers point into envStrings and argStrings, which must not change size
    // from here until execve.
    std::vector<char*> envp;
    for (std::string& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program.Path().string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string errPath = (folder / "stderr.txt").string();
    const std::string outPath = (folder / "stdout.txt").string();
    const std::string dir = folder.string();

    // O_CLOEXEC closes these descriptors at exec. The dup2 copies made in the child do not carry
    // the flag, so they stay open as the child's stdout and stderr.
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (errFd < 0 || outFd < 0)
        return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(errFd, STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(outFd, STDOUT_FILENO);
        // The order is required: after setuid the process can no longer change its groups or gid.
        // Status 125 marks a setup failure, distinct from 127, which marks an execve failure.
        if (dropUser &&
            (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0))
            ::_exit(125);
        if (limits.tasks) {
            // The soft and hard limits are equal, so the program cannot raise its own limit.
            const rlimit limit{*limits.tasks, *limits.tasks};
            if (::setrlimit(RLIMIT_NPROC, &limit) != 0)
                ::_exit(125);
        }
        if (limits.addressSpace) {
            const rlimit limit{*limits.addressSpace, *limits.addressSpace};
            if (::setrlimit(RLIMIT_AS, &limit) != 0)
                ::_exit(125);
        }
        if (::chdir(dir.c_str()) != 0)
            ::_exit(125);
        // Last: it bounds this process's own stack too, and only execve is left to it.
        if (limits.stack) {
            const rlimit limit{*limits.stack, *limits.stack};
            if (::setrlimit(RLIMIT_STACK, &limit) != 0)
                ::_exit(125);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(errFd);
    ::close(outFd);
    if (pid < 0)
        return r;
    int status = 0;
    // WaitUntil polls a non-blocking waitpid, which returns nonzero once the child is reaped or on
    // error. Past the bound the child is killed and reaped with a blocking wait, so its status
    // then reports SIGKILL.
    if (!testsupport::WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) != 0; }, bound)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        r.hung = true;
    }
    // When the program ends by a signal, exitStatus keeps its default of -1 and the signal number
    // is recorded instead.
    if (WIFEXITED(status))
        r.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    r.err = testsupport::ReadAll(errPath);
    r.out = testsupport::ReadAll(outPath);
    // The capture files are removed so `folder` holds only what the program itself wrote.
    fs::remove(errPath);
    fs::remove(outPath);
    return r;
}

namespace {

// A new group of the test's own named `name` in the hierarchy of `controller`: its own (cgroup
// v1), or the unified one where that offers the controller. Empty when none can be made.
struct NewGroup {
    // Empty when no group could be made.
    fs::path path;
    // True for the cgroup v2 hierarchy, whose limit files have other names.
    bool unified = false;
};

NewGroup MakeGroup(const std::string& controller, const std::string& name) {
    fs::path parent = fs::path("/sys/fs/cgroup") / controller;
    bool unified = false;
    // A v1 controller has its own hierarchy holding cgroup.procs. Otherwise the v2 root is used,
    // but only when its subtree_control lists the controller.
    if (!fs::exists(parent / "cgroup.procs")) {
        parent = "/sys/fs/cgroup";
        unified = true;
        if (testsupport::ReadAll(parent / "cgroup.subtree_control").find(controller) ==
            std::string::npos)
            return {};
    }
    // The pid in the name keeps concurrent test processes apart. create_directory returns false
    // for a folder that already exists, so an existing group is never reused.
    const fs::path group = parent / (name + "-" + std::to_string(::getpid()));
    std::error_code ec;
    if (!fs::create_directory(group, ec))
        return {};
    return {group, unified};
}

// Writes `value` to the group's file `name`; true when it reads back as written.
bool SetLimit(const fs::path& group, const std::string& name, const std::string& value) {
    // The unnamed ofstream closes at the end of this statement, so the value is flushed before it
    // is read back; a limit of 512 must read back as "512\n".
    std::ofstream(group / name) << value << "\n";
    return testsupport::ReadAll(group / name) == value + "\n";
}

}  // namespace

TaskGroup::TaskGroup(rlim_t tasks) {
    const NewGroup group = MakeGroup("pids", "malvoren-thread-limit");
    m_path = group.path;
    // When the limit is not taken, the folder stays and is removed later, but Procs() stays empty.
    if (!m_path.empty() && SetLimit(m_path, "pids.max", std::to_string(tasks)))
        m_procs = (m_path / "cgroup.procs").string();
}

ControlGroup::~ControlGroup() {
    if (!m_path.empty())
        ::rmdir(m_path.c_str());
}

MemoryGroup::MemoryGroup(std::uint64_t bytes) {
    const NewGroup group = MakeGroup("memory", "malvoren-memory-limit");
    m_path = group.path;
    if (m_path.empty())
        return;
    const std::string limit = std::to_string(bytes);
    // No swap either: what the group holds is what it may use. A machine without swap
    // accounting has no file for it, and no swap to count.
    const bool set = group.unified ? SetLimit(m_path, "memory.max", limit) &&
                                         (!fs::exists(m_path / "memory.swap.max") ||
                                          SetLimit(m_path, "memory.swap.max", "0"))
                                   : SetLimit(m_path, "memory.limit_in_bytes", limit) &&
                                         (!fs::exists(m_path / "memory.memsw.limit_in_bytes") ||
                                          SetLimit(m_path, "memory.memsw.limit_in_bytes", limit));
    // In v1, memory.memsw.limit_in_bytes bounds memory and swap together, so giving it the same
    // value as the memory limit leaves no room for swap.
    if (set)
        m_procs = (m_path / "cgroup.procs").string();
}

}  // namespace programrun
