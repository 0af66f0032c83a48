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
};

struct RunResult {
    int exitStatus = -1;  ///< -1 when it did not exit by itself
    int signal = 0;       ///< the signal that ended it, if one did
    bool hung = false;    ///< killed at the time bound
    std::string out;      ///< its standard output
    std::string err;      ///< its standard error
};

/// The jobs the tests run end within a few seconds on a machine of two cores.
inline constexpr std::chrono::seconds kTimeBound{60};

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
