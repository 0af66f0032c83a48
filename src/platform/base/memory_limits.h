#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

/// The memory a job may take, wherever the limit on it is set. A limit on the address space
/// (`ulimit -v`, RLIMIT_AS) makes an allocation beyond it fail, which a job turns into its
/// memory message; a control group's memory limit (a container's, systemd's MemoryMax) makes the
/// kernel kill the process instead, without a word. So the second is made to count as the
/// first. The control group's limits are read here alone, its limit on tasks too (which the
/// start-up of Qt's thread pool asks for).
namespace platform {

/// A memory limit of the process's control groups.
struct CgroupMemory {
    /// The lowest limit set on the process's group or a group above it, in bytes: cgroup v2's
    /// `memory.max` and `memory.high`, v1's `memory.limit_in_bytes`.
    std::uint64_t limit = 0;
    /// What the group that sets the limit uses now, in bytes (v2 `memory.current`, v1
    /// `memory.usage_in_bytes`), 0 when it cannot be read.
    std::uint64_t usage = 0;
};

/// The limits of the process's control groups, each the lowest set on its group or a group
/// above it.
struct CgroupLimits {
    /// None when no group sets one.
    std::optional<CgroupMemory> memory;
    /// The tasks (processes and their threads) the group may hold: `pids.max` of either
    /// version; none when no group sets one.
    std::optional<std::uint64_t> tasks;
    /// True when the process's groups could not be listed (no /proc/self/cgroup): any of them
    /// may set a limit.
    bool unknown = false;
};

/// The limits of the process's control groups, found through /proc/self/cgroup and the mount
/// table (/proc/self/mountinfo), each group's folder and those above it up to the hierarchy's
/// root. Everything is read under `root` ("/" but in tests, which build a tree of their own).
/// Never throws.
CgroupLimits ReadCgroupLimits(const std::filesystem::path& root) noexcept;

/// ReadCgroupLimits for this process: under $MALVOREN_CGROUP_ROOT when set (tests of the
/// program), else under "/".
CgroupLimits ProcessCgroupLimits() noexcept;

/// The address space the process takes now, in bytes (VmSize), or none.
std::optional<std::uint64_t> AddressSpaceInUse() noexcept;

/// The soft address-space limit that makes a control group's memory limit count as one: the
/// address space in use plus the room the group leaves (`limit` − `usage`), never above
/// `current` (the soft limit as it stands; none: unlimited). None when nothing needs lowering.
std::optional<std::uint64_t> AddressLimitFor(const CgroupMemory& group, std::uint64_t inUse,
                                             std::optional<std::uint64_t> current) noexcept;

/// At start-up, before any thread or picture: lowers the soft RLIMIT_AS to `AddressLimitFor`
/// the process's control groups (ProcessCgroupLimits), so that a job meets its memory message,
/// status 1, where the kernel would kill it.
/// The pool's start-up then reads a limited address space, as under `ulimit -v`. The programs
/// the tool starts get the limit as it was (`RestoreAddressLimitForChild`). Never throws.
void FitAddressSpaceToMemoryLimit() noexcept;

/// In a child process before it runs another program: the soft RLIMIT_AS as it was before
/// `FitAddressSpaceToMemoryLimit`. Async-signal-safe.
void RestoreAddressLimitForChild() noexcept;

/// The bytes that can still be allocated before the address-space limit: the soft RLIMIT_AS
/// less the address space in use; none when unlimited or unknown.
std::optional<std::uint64_t> AddressSpaceRoom() noexcept;

/// The threads of this process as the system counts them (/proc/self/status), or -1 when it
/// does not say.
int ProcessThreads() noexcept;

}  // namespace platform
