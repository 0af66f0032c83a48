// A control group's limits on memory and tasks found where the system keeps them, in trees built
// as the two cgroup versions lay them out; and the address-space limit that makes the memory
// limit count.
#include "platform/base/memory_limits.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

// v1's way of writing "no limit": the largest page count in bytes.
const char* const kV1NoLimit = "9223372036854771712";

struct CgroupCase {
    const char* rule;
    const char* cgroup;     // /proc/self/cgroup
    const char* mountinfo;  // /proc/self/mountinfo, or none
    // Files below the root: path, content.
    std::vector<std::pair<const char*, std::string>> files;
    std::optional<platform::CgroupMemory> memory;
    std::optional<std::uint64_t> tasks;
};

const char* const kV1Mounts =
    "30 25 0:26 / /sys/fs/cgroup/memory rw,nosuid - cgroup cgroup rw,memory\n"
    "31 25 0:27 / /sys/fs/cgroup/pids rw,nosuid - cgroup cgroup rw,pids\n";
const char* const kV2Mounts = "30 25 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";

const CgroupCase kCases[] = {
    {"V1LimitOfTheOwnGroup",
     "4:memory:/job\n8:pids:/\n",
     kV1Mounts,
     {{"sys/fs/cgroup/memory/memory.limit_in_bytes", kV1NoLimit},
      {"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "314572800"},
      {"sys/fs/cgroup/memory/job/memory.usage_in_bytes", "10485760"}},
     platform::CgroupMemory{300 * kMiB, 10 * kMiB},
     std::nullopt},
    {"V1LimitOfAGroupAbove",
     "4:memory:/a/b\n",
     kV1Mounts,
     {{"sys/fs/cgroup/memory/a/memory.limit_in_bytes", "629145600"},
      {"sys/fs/cgroup/memory/a/memory.usage_in_bytes", "1048576"},
      {"sys/fs/cgroup/memory/a/b/memory.limit_in_bytes", kV1NoLimit}},
     platform::CgroupMemory{600 * kMiB, 1 * kMiB},
     std::nullopt},
    {"V1NoLimitAnywhere",
     "4:memory:/a\n",
     kV1Mounts,
     {{"sys/fs/cgroup/memory/memory.limit_in_bytes", kV1NoLimit},
      {"sys/fs/cgroup/memory/a/memory.limit_in_bytes", kV1NoLimit}},
     std::nullopt,
     std::nullopt},
    {"V2Max",
     "0::/user.slice/job.scope\n",
     kV2Mounts,
     {{"sys/fs/cgroup/user.slice/memory.max", "max"},
      {"sys/fs/cgroup/user.slice/job.scope/memory.max", "314572800"},
      {"sys/fs/cgroup/user.slice/job.scope/memory.high", "max"},
      {"sys/fs/cgroup/user.slice/job.scope/memory.current", "2097152"}},
     platform::CgroupMemory{300 * kMiB, 2 * kMiB},
     std::nullopt},
    // The kernel throttles above memory.high until the job crawls: it counts as a limit too.
    {"V2HighBelowMax",
     "0::/job\n",
     kV2Mounts,
     {{"sys/fs/cgroup/job/memory.max", "629145600"},
      {"sys/fs/cgroup/job/memory.high", "314572800"},
      {"sys/fs/cgroup/job/memory.current", "0"}},
     platform::CgroupMemory{300 * kMiB, 0},
     std::nullopt},
    {"V2NoLimit",
     "0::/job\n",
     kV2Mounts,
     {{"sys/fs/cgroup/job/memory.max", "max"}, {"sys/fs/cgroup/job/memory.high", "max"}},
     std::nullopt,
     std::nullopt},
    // A container's mount shows its own group as the hierarchy's root.
    {"V2ContainerMountsItsGroupAsRoot",
     "0::/docker/abc\n",
     "40 35 0:30 /docker/abc /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
     {{"sys/fs/cgroup/memory.max", "419430400"}, {"sys/fs/cgroup/memory.current", "0"}},
     platform::CgroupMemory{400 * kMiB, 0},
     std::nullopt},
    // Hybrid layouts (systemd's) mount the unified hierarchy below the v1 ones.
    {"HybridV1MemoryBesideAUnifiedMount",
     "4:memory:/job\n0::/job\n",
     "30 25 0:26 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\n"
     "31 25 0:27 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n",
     {{"sys/fs/cgroup/memory/job/memory.limit_in_bytes", "524288000"},
      {"sys/fs/cgroup/unified/job/cgroup.procs", ""}},
     platform::CgroupMemory{500 * kMiB, 0},
     std::nullopt},
    // Without a mount table, the places where systemd and the runtimes mount them.
    {"WithoutAMountTable",
     "0::/job\n",
     nullptr,
     {{"sys/fs/cgroup/job/memory.max", "314572800"}},
     platform::CgroupMemory{300 * kMiB, 0},
     std::nullopt},
    {"NoGroupListing",
     "",
     kV2Mounts,
     {{"sys/fs/cgroup/memory.max", "314572800"}},
     std::nullopt,
     std::nullopt},
    // Tasks: v1's own hierarchy, the lowest of a group and the groups above it.
    {"V1TasksOfAGroupAbove",
     "4:memory:/a/b\n8:pids:/a/b\n",
     kV1Mounts,
     {{"sys/fs/cgroup/pids/a/pids.max", "40"}, {"sys/fs/cgroup/pids/a/b/pids.max", "max"}},
     std::nullopt,
     40},
    {"V2TasksLowerInTheOwnGroup",
     "0::/user.slice/job.scope\n",
     kV2Mounts,
     {{"sys/fs/cgroup/user.slice/pids.max", "1000"},
      {"sys/fs/cgroup/user.slice/job.scope/pids.max", "12"},
      {"sys/fs/cgroup/user.slice/job.scope/memory.max", "314572800"}},
     platform::CgroupMemory{300 * kMiB, 0},
     12},
    {"V2TasksUnlimited",
     "0::/job\n",
     kV2Mounts,
     {{"sys/fs/cgroup/job/pids.max", "max"}},
     std::nullopt,
     std::nullopt},
    // The v1 pids hierarchy is found without a mount table too.
    {"V1TasksWithoutAMountTable",
     "8:pids:/job\n",
     nullptr,
     {{"sys/fs/cgroup/pids/job/pids.max", "7"}},
     std::nullopt,
     7},
};

class CgroupLimitsTest : public ::testing::TestWithParam<CgroupCase> {};

TEST_P(CgroupLimitsTest, FindsTheLowestLimitOfTheProcesssGroups) {
    const CgroupCase& c = GetParam();
    testsupport::TempFolder root;
    const auto write = [&root](const fs::path& path, const std::string& text) {
        fs::create_directories((root.Path() / path).parent_path());
        std::ofstream(root.Path() / path) << text << "\n";
    };
    if (*c.cgroup)
        write("proc/self/cgroup", c.cgroup);
    if (c.mountinfo)
        write("proc/self/mountinfo", c.mountinfo);
    for (const auto& [path, text] : c.files)
        write(path, text);
    const platform::CgroupLimits limits = platform::ReadCgroupLimits(root.Path());
    const std::optional<platform::CgroupMemory>& found = limits.memory;
    ASSERT_EQ(found.has_value(), c.memory.has_value());
    if (found) {
        EXPECT_EQ(found->limit, c.memory->limit);
        EXPECT_EQ(found->usage, c.memory->usage);
    }
    EXPECT_EQ(limits.tasks, c.tasks);
    // Without the listing of the process's groups, any of them may set a limit.
    EXPECT_EQ(limits.unknown, *c.cgroup == '\0');
}

INSTANTIATE_TEST_SUITE_P(Layouts, CgroupLimitsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.rule); });

TEST(CgroupLimitsTest, TheAddressLimitIsWhatIsInUsePlusTheGroupsRoom) {
    using platform::AddressLimitFor;
    // 100 MiB of address space in use, a group of 300 MiB using 40: 100 + (300 − 40) = 360.
    EXPECT_EQ(AddressLimitFor({300 * kMiB, 40 * kMiB}, 100 * kMiB, std::nullopt), 360 * kMiB);
    // A lower limit already set stays.
    EXPECT_EQ(AddressLimitFor({300 * kMiB, 40 * kMiB}, 100 * kMiB, 200 * kMiB), std::nullopt);
    EXPECT_EQ(AddressLimitFor({300 * kMiB, 40 * kMiB}, 100 * kMiB, 500 * kMiB), 360 * kMiB);
    // A group already over its limit leaves no room at all.
    EXPECT_EQ(AddressLimitFor({300 * kMiB, 310 * kMiB}, 100 * kMiB, std::nullopt), 100 * kMiB);
}

// This process's own groups, as the system lays them out here: whatever they say, reading
// them never fails.
TEST(CgroupLimitsTest, ReadsThisMachinesGroups) {
    const platform::CgroupLimits limits = platform::ReadCgroupLimits("/");
    EXPECT_FALSE(limits.unknown);
    if (limits.memory) {
        EXPECT_GT(limits.memory->limit, 0u);
    }
    if (limits.tasks) {
        EXPECT_GT(*limits.tasks, 0u);
    }
    EXPECT_TRUE(platform::AddressSpaceInUse().has_value());
}

}  // namespace
