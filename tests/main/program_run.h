#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// The real program run from outside, as a user's shell runs it, with a time bound: a run that
/// has not ended by then hangs, is killed, and says so.
namespace programrun {

struct Limits {
    std::optional<rlim_t> addressSpace;  ///< RLIMIT_AS, bytes
    std::optional<rlim_t> tasks;         ///< RLIMIT_NPROC, as `user` when run as root
    uid_t user = 65534;                  ///< nobody, unless told
    std::optional<rlim_t> stack = {};    ///< RLIMIT_STACK, bytes (`ulimit -s` x 1024)
};

struct RunResult {
    int exitStatus = -1;      ///< -1 when it did not exit by itself
    int signal = 0;           ///< the signal that ended it, if one did
    bool hung = false;        ///< killed at the time bound
    std::string out;          ///< its standard output
    std::string err;          ///< its standard error
    std::string unreachable;  ///< why it was not run: its user reaches neither it nor a copy
};

/// The real program as another user can run it. A build tree that user cannot reach (a clone
/// in root's home, mode 0700) holds it out of that user's reach: then the program and the
/// folder of resources beside it are copied into a folder of the test's own that every user
/// may read, removed with this object. The test's own user always reaches the program.
class ReachableProgram {
public:
    /// `program` as `user` finds it; as root for another user, checked as that user.
    ReachableProgram(uid_t user, const std::filesystem::path& program);
    ~ReachableProgram();
    ReachableProgram(const ReachableProgram&) = delete;
    ReachableProgram& operator=(const ReachableProgram&) = delete;

    /// The program to start; empty when the user can reach neither it nor a copy, and then
    /// Why() says so.
    const std::filesystem::path& Path() const { return m_path; }
    /// Its folder of resources: to name in MALVOREN_RESOURCES_DIR, which tests otherwise point
    /// at the source tree's.
    std::filesystem::path Resources() const { return m_path.parent_path() / "resources"; }
    /// True when the program runs from a copy.
    bool Copied() const { return !m_copy.empty(); }
    const std::string& Why() const { return m_why; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_copy;
    std::string m_why;
};

/// True when `user` may run the program at `program` and read the resources beside it.
bool UserReaches(uid_t user, const std::filesystem::path& program);

/// The jobs the tests run end within a few seconds on a quiet machine of two cores; a job
/// under a limit on its threads, on a machine whose cores are four times over busy, has been
/// seen past a minute. The bound only counts for a job that hangs.
inline constexpr std::chrono::seconds kTimeBound{600};

/// Runs the real program in `folder` (its application folder and working folder) with `env`
/// on top of this environment (an empty value unsets) less the display and the tool's own
/// switches, under `limits`. As root, a limit on tasks drops to the limits' user first, since
/// root is not bound by it.
RunResult RunProgram(const std::vector<std::string>& args, const std::filesystem::path& folder,
                     const std::map<std::string, std::optional<std::string>>& env,
                     const Limits& limits = {}, std::chrono::seconds bound = kTimeBound);

/// The tasks (processes and their threads) that `uid` runs now: they count against its limit on
/// tasks (RLIMIT_NPROC).
rlim_t TasksOf(uid_t uid);

/// The environment of the real program started by a test with its folders in `home` (its
/// application folder `home`/app): this one less the display and the tool's own switches.
std::vector<std::string> ToolEnvironment(const std::filesystem::path& home);

/// A control group of the test's own, removed once the program in it has ended.
class ControlGroup {
public:
    ~ControlGroup();
    ControlGroup(const ControlGroup&) = delete;
    ControlGroup& operator=(const ControlGroup&) = delete;

    /// The file a process writes "0" to, to enter the group; empty when there is no group.
    const std::string& Procs() const { return m_procs; }

protected:
    ControlGroup() = default;

    std::filesystem::path m_path;
    std::string m_procs;
};

/// A group whose limit on tasks binds every process in it, root's too.
class TaskGroup : public ControlGroup {
public:
    explicit TaskGroup(rlim_t tasks);
};

/// A group whose memory limit, `bytes` with no swap, binds every process in it.
class MemoryGroup : public ControlGroup {
public:
    explicit MemoryGroup(std::uint64_t bytes);
};

}  // namespace programrun
