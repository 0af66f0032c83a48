/*
 * Finds the lowest memory and task limits of the process's control groups by matching each
 * /proc/self/cgroup line to its mounted hierarchy and walking from the group's folder up to the
 * mount point, all under a root that tests may replace. FitAddressSpaceToMemoryLimit turns the
 * memory limit into a soft RLIMIT_AS and keeps the soft limit it replaced in g_softBefore and
 * g_lowered, which RestoreAddressLimitForChild reads, so it restores only after a successful
 * lowering. The remaining functions read /proc/self/status for address space and thread counts.
 */
#include "platform/base/memory_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

// v1 writes "no limit" as the largest page count in bytes (9223372036854771712); anything this
// large limits nothing a process could reach.
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 62;

// The soft limit before the tool lowered it; RLIM_INFINITY when it did not.
rlim_t g_softBefore = RLIM_INFINITY;
// Set only after setrlimit succeeds; until then RestoreAddressLimitForChild changes nothing.
bool g_lowered = false;

std::optional<std::string> FirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line))
        return std::nullopt;
    return line;
}

// A limit file's value: none for "max", a value too large to limit anything, or no number.
std::optional<std::uint64_t> LimitIn(const fs::path& path) {
    const std::optional<std::string> text = FirstLine(path);
    // A leading digit is required, so "max" and an empty or missing file give none; strtoull stops
    // at the first non-digit, so "536870912\n" reads as 536870912.
    if (!text || text->empty() || text->front() < '0' || text->front() > '9')
        return std::nullopt;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text->c_str(), &end, 10);
    if (value >= kNoLimit)
        return std::nullopt;
    return value;
}

// getline splits on the separator: "a,,b" gives three fields with an empty middle one, while a
// trailing separator and an empty line add no empty field.
std::vector<std::string> Fields(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator))
        fields.push_back(field);
    return fields;
}

// A controller's limits and the file that says how much of it the group uses, in each version.
struct Controller {
    const char* name;
    std::vector<const char*> v1Limits;
    std::vector<const char*> v2Limits;
    const char* v1Usage;
    const char* v2Usage;
};

// Both v2 files are read and the lower of them counts as the group's limit.
const Controller kMemory{"memory",
                         {"memory.limit_in_bytes"},
                         {"memory.max", "memory.high"},
                         "memory.usage_in_bytes",
                         "memory.current"};
const Controller kPids{"pids", {"pids.max"}, {"pids.max"}, "pids.current", "pids.current"};

// A mounted hierarchy: where it is mounted and the group its mount shows at that place.
struct Hierarchy {
    bool unified = false;
    fs::path mountPoint;
    std::string mountRoot;
};

// The unified hierarchy and the v1 hierarchy of `controller`, as mounted.
std::vector<Hierarchy> Hierarchies(const fs::path& root, const char* controller) {
    std::vector<Hierarchy> found;
    std::ifstream in(root / "proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = Fields(line, ' ');
        std::size_t dash = 0;
        while (dash < f.size() && f[dash] != "-")
            ++dash;
        // Five fields are needed for the mount root and mount point; the filesystem type follows
        // the "-" that ends the optional fields, and the superblock options, which name a v1
        // hierarchy's controllers, come two fields later.
        if (f.size() < 5 || dash + 1 >= f.size())
            continue;
        const std::string& type = f[dash + 1];
        const std::string options = dash + 3 < f.size() ? f[dash + 3] : std::string();
        bool ours = false;
        for (const std::string& option : Fields(options, ','))
            ours = ours || option == controller;
        // Every cgroup2 mount is kept, but a v1 mount only when its options name this controller;
        // the mount point is made relative so that it lands under `root`.
        if (type == "cgroup2" || (type == "cgroup" && ours))
            found.push_back({type == "cgroup2", root / fs::path(f[4]).relative_path(), f[3]});
    }
    // Without a mount table: where systemd and the container runtimes mount them.
    if (found.empty()) {
        // These guesses need not exist: LowestLimitOf skips any whose folder is missing.
        found.push_back({false, root / "sys/fs/cgroup" / controller, "/"});
        found.push_back({true, root / "sys/fs/cgroup", "/"});
        found.push_back({true, root / "sys/fs/cgroup/unified", "/"});
    }
    return found;
}

// A limit and what the group that sets it uses.
struct Limit {
    std::uint64_t value = 0;
    std::uint64_t usage = 0;
};

// Lower `best` to the limits of `group` and of the groups above it, up to `top`.
void LowestLimit(const Controller& controller, const fs::path& top, fs::path group, bool unified,
                 std::optional<Limit>& best) {
    // Each level's lowest listed limit replaces `best` only when strictly lower, paired with that
    // level's usage. With memory.max 1 GiB on a/b and 512 MiB on a, walking up from a/b ends with
    // 512 MiB and a's memory.current.
    const fs::path usageName = unified ? controller.v2Usage : controller.v1Usage;
    while (true) {
        std::optional<std::uint64_t> limit;
        for (const char* name : unified ? controller.v2Limits : controller.v1Limits) {
            const std::optional<std::uint64_t> value = LimitIn(group / name);
            if (value && (!limit || *value < *limit))
                limit = value;
        }
        if (limit && (!best || *limit < best->value))
            best = Limit{*limit, LimitIn(group / usageName).value_or(0)};
        // The loop reads `top` itself before stopping, since a path no longer than the mount point
        // cannot be below it; the parent check ends the walk at the filesystem root.
        if (group.native().size() <= top.native().size() || group.parent_path() == group)
            break;
        group = group.parent_path();
    }
}

// The lowest limit of `controller` on the groups listed in `cgroups` (/proc/self/cgroup's lines).
std::optional<Limit> LowestLimitOf(const fs::path& root, const std::vector<std::string>& cgroups,
                                   const Controller& controller) {
    const std::vector<Hierarchy> hierarchies = Hierarchies(root, controller.name);
    std::optional<Limit> best;
    for (const std::string& line : cgroups) {
        // "N:controllers:/path"; the unified hierarchy is "0::/path".
        const std::size_t first = line.find(':');
        const std::size_t second =
            first == std::string::npos ? std::string::npos : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        // "4:memory:/user.slice" gives controllers "memory", and "3:cpu,cpuacct:/" names two;
        // lines with fewer than two colons are skipped.
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        bool ours = false;
        for (const std::string& name : Fields(controllers, ','))
            ours = ours || name == controller.name;
        // Only a "0::" line counts as unified, so the unified hierarchy is matched by position
        // rather than by controller name.
        const bool unified = controllers.empty() && line.compare(0, 2, "0:") == 0;
        if (!ours && !unified)
            continue;
        for (const Hierarchy& h : hierarchies) {
            if (h.unified != unified)
                continue;
            // The mount shows the hierarchy from its own root down (a container's view).
            std::string below = path;
            // A container's mount shows its own group as "/": mount root "/docker/abc" turns
            // "/docker/abc/sub" into "/sub" below the mount point.
            if (h.mountRoot != "/" && below.starts_with(h.mountRoot))
                below = below.substr(h.mountRoot.size());
            const fs::path leaf =
                (h.mountPoint / fs::path(below).relative_path()).lexically_normal();
            std::error_code ec;
            if (!fs::is_directory(leaf, ec))
                continue;
            // Every matching hierarchy lowers the same `best`, so the result is the lowest across
            // v1 and unified mounts together.
            LowestLimit(controller, h.mountPoint.lexically_normal(), leaf, unified, best);
        }
    }
    return best;
}

std::optional<rlimit> AddressLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return std::nullopt;
    return limit;
}

// The machine's memory: a group limit at or above it limits nothing the machine would not.
std::optional<std::uint64_t> MachineMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return std::nullopt;
    // Total physical memory as pages times page size.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size);
}

}  // namespace

// Anything thrown while reading, a filesystem or allocation failure, sets `unknown`; a memory
// limit found before the throw stays in the result beside it.
CgroupLimits ReadCgroupLimits(const fs::path& root) noexcept {
    CgroupLimits limits;
    try {
        std::ifstream in(root / "proc/self/cgroup");
        if (!in) {
            limits.unknown = true;
            return limits;
        }
        std::vector<std::string> cgroups;
        std::string line;
        while (std::getline(in, line))
            cgroups.push_back(line);
        if (const std::optional<Limit> memory = LowestLimitOf(root, cgroups, kMemory))
            limits.memory = CgroupMemory{memory->value, memory->usage};
        if (const std::optional<Limit> tasks = LowestLimitOf(root, cgroups, kPids))
            limits.tasks = tasks->value;
    } catch (...) {
        limits.unknown = true;
    }
    return limits;
}

CgroupLimits ProcessCgroupLimits() noexcept {
    // An empty value counts as unset.
    const char* seam = std::getenv("MALVOREN_CGROUP_ROOT");
    return ReadCgroupLimits(seam && *seam ? fs::path(seam) : fs::path("/"));
}

std::optional<std::uint64_t> AddressSpaceInUse() noexcept {
    try {
        std::ifstream in("/proc/self/status");
        std::string line;
        while (std::getline(in, line)) {
            // VmSize is given in kB after whitespace that strtoull skips: "VmSize:\t  123456 kB"
            // gives 126418944 bytes.
            if (line.starts_with("VmSize:"))
                return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
        }
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<std::uint64_t> AddressLimitFor(const CgroupMemory& group, std::uint64_t inUse,
                                             std::optional<std::uint64_t> current) noexcept {
    // Usage at or above the limit leaves no room: the target is then the address space already in
    // use. Limit 4 GiB, usage 1 GiB and 300 MiB in use give 3 GiB plus 300 MiB.
    const std::uint64_t room = group.limit > group.usage ? group.limit - group.usage : 0;
    const std::uint64_t target = inUse + room;
    // A soft limit already at or below the target is left as it stands.
    if (current && *current <= target)
        return std::nullopt;
    return target;
}

void FitAddressSpaceToMemoryLimit() noexcept {
    const std::optional<CgroupMemory> group = ProcessCgroupLimits().memory;
    if (!group)
        return;
    const std::optional<std::uint64_t> machine = MachineMemory();
    // A group limit at or above physical memory is not acted on; when physical memory is unknown
    // the group limit is still applied.
    if (machine && group->limit >= *machine)
        return;
    const std::optional<std::uint64_t> inUse = AddressSpaceInUse();
    std::optional<rlimit> limit = AddressLimit();
    if (!inUse || !limit)
        return;
    const std::optional<std::uint64_t> target = AddressLimitFor(
        *group, *inUse,
        limit->rlim_cur == RLIM_INFINITY ? std::nullopt
                                         : std::optional<std::uint64_t>(limit->rlim_cur));
    if (!target)
        return;
    const rlim_t before = limit->rlim_cur;
    limit->rlim_cur = static_cast<rlim_t>(*target);
    // The soft limit may not exceed the hard one, and the target is not clamped: the limit is then
    // left unchanged.
    if (limit->rlim_max != RLIM_INFINITY && limit->rlim_cur > limit->rlim_max)
        return;
    // The previous soft limit is recorded only once the new one is in force, so a failed call
    // leaves RestoreAddressLimitForChild with nothing to undo.
    if (setrlimit(RLIMIT_AS, &*limit) == 0) {
        g_softBefore = before;
        g_lowered = true;
    }
}

void RestoreAddressLimitForChild() noexcept {
    if (!g_lowered)
        return;
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    // Only the soft limit is put back; the hard limit read just above is passed through unchanged.
    limit.rlim_cur = g_softBefore;
    setrlimit(RLIMIT_AS, &limit);
}

std::optional<std::uint64_t> AddressSpaceRoom() noexcept {
    const std::optional<rlimit> limit = AddressLimit();
    if (!limit || limit->rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const std::optional<std::uint64_t> inUse = AddressSpaceInUse();
    if (!inUse)
        return std::nullopt;
    // Address space already past the limit gives 0, not a wrapped-around value.
    return limit->rlim_cur > *inUse ? limit->rlim_cur - *inUse : 0;
}

int ProcessThreads() noexcept {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    int threads = -1;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        // The space in the format matches the tab after "Threads:"; without such a line the result
        // stays -1.
        if (std::sscanf(line, "Threads: %d", &threads) == 1)
            break;
    }
    std::fclose(status);
    return threads;
}

}  // namespace platform
