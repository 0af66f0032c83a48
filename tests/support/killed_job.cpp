/*
 * Leaves a pair of files as a writing job killed partway would leave them. LeaveAsAKilledJob
 * forks, and the child runs the same writer steps as a job, either raising SIGKILL at a write
 * moment or installing a seccomp filter that kills it at its next rename. The parent waits and
 * reads how the child ended: death by SIGKILL or SIGSYS means success, while an exit code names
 * what went otherwise. Filter builds a small BPF program that lets calls of another architecture
 * through and meets the listed call numbers with the given action. RefuseLinks uses the same
 * builder to make hard links fail with EPERM.
 */
#include "support/killed_job.h"

#include "platform/files/atomic_file.h"
#include "platform/files/pair_commit.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArch = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kArch = 0;  // unknown: the filters are not installed
#endif

// The renames the writers make (renameat; where the system has no such call, the C library
// makes it with renameat2), and the calls that make hard links.
std::vector<long> RenameCalls() {
#ifdef SYS_renameat
    std::vector<long> calls{SYS_renameat};
#else
    std::vector<long> calls{SYS_renameat2};
#endif
#ifdef SYS_rename
    calls.push_back(SYS_rename);
#endif
    return calls;
}

std::vector<long> LinkCalls() {
    std::vector<long> calls{SYS_linkat};
#ifdef SYS_link
    calls.push_back(SYS_link);
#endif
    return calls;
}

// From now on, every call in `calls` of this process meets `action` instead of the system.
bool Filter(const std::vector<long>& calls, std::uint32_t action) {
    // With no known architecture the filter's first check could not be written, so nothing is
    // installed and the caller exits with kNoFilter.
    if (kArch == 0)
        return false;
    std::vector<sock_filter> program;
    // The architecture is checked first because call numbers differ between architectures: on a
    // match the jump skips the ALLOW, and a call made under any other architecture falls onto it.
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0));
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    program.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const long call : calls) {
        // Each call number takes two instructions: on a match, fall through to the action;
        // otherwise skip it to the next comparison. For example, two calls give 4 + 2*2 + 1 = 9
        // instructions.
        program.push_back(
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
        program.push_back(BPF_STMT(BPF_RET | BPF_K, action));
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog fprog{static_cast<unsigned short>(program.size()), program.data()};
    // PR_SET_NO_NEW_PRIVS must come first, since an unprivileged process may not install a filter
    // without it; the filter then binds this process and every program it starts afterwards.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &fprog) == 0;
}

}  // namespace

bool KillAtTheNextRename() {
    return Filter(RenameCalls(), SECCOMP_RET_KILL_PROCESS);
}

bool RefuseLinks() {
    // The errno is masked into the action's data bits, so the link call returns -1 with EPERM
    // instead of killing the process.
    return Filter(LinkCalls(), SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA));
}

namespace {

// The child's ends other than the kill.
constexpr int kNotKilled = 3;
constexpr int kThrew = 4;
constexpr int kNoFilter = 5;

// The writing step as a job runs it (the engine's bitmap writer), killed at `moment`.
[[noreturn]] void Write(const fs::path& skinPath, const fs::path& bitmapPath, KilledAt moment,
                        bool links, const std::string& newSkin, const std::string& newBitmap) {
    // Runs only in the forked child and never returns: every path ends in _exit, which skips the
    // atexit handlers and stream flushes the child inherited from the parent.
    try {
        // Links are refused before any writer runs, so the earlier bitmap is kept aside as on a
        // file system that makes no hard links.
        if (!links && !RefuseLinks())
            ::_exit(kNoFilter);
        platform::AtomicFile skin(skinPath);
        skin.Write(newSkin);
        // SIGKILL cannot be caught, so the child dies here with the skin written but not yet
        // sealed.
        if (moment == KilledAt::SkinWrite)
            ::raise(SIGKILL);
        skin.Seal();
        platform::PairCommit pair(bitmapPath, skinPath);
        platform::KeptAside earlier(bitmapPath);
        pair.Keep(earlier);
        platform::AtomicFile bitmap(bitmapPath);
        bitmap.Write(newBitmap);
        if (moment == KilledAt::BitmapWrite)
            ::raise(SIGKILL);
        // The filter is installed only here, so no rename made earlier meets it; the next rename,
        // Commit's, kills the child.
        if (moment == KilledAt::BitmapRename && !KillAtTheNextRename())
            ::_exit(kNoFilter);
        bitmap.Commit();
        // For SkinRename, the bitmap's rename has already gone through without a filter, so the
        // kill falls on the skin's rename.
        if (moment == KilledAt::SkinRename && !KillAtTheNextRename())
            ::_exit(kNoFilter);
        skin.Commit();
        earlier.Release();
    } catch (...) {
        ::_exit(kThrew);
    }
    ::_exit(kNotKilled);
}

}  // namespace

std::string LeaveAsAKilledJob(const fs::path& skin, const fs::path& bitmap, KilledAt moment,
                              bool links, const std::string& newSkin,
                              const std::string& newBitmap) {
    const pid_t child = ::fork();
    if (child < 0)
        return "no child process could start";
    // The child never comes back from Write, so the code below runs only in the parent.
    if (child == 0)
        Write(skin, bitmap, moment, links, newSkin, newBitmap);
    int status = 0;
    // Any result other than the child's pid leaves the status unknown, so no verdict is drawn from
    // it.
    if (::waitpid(child, &status, 0) != child)
        return "the child could not be waited for";
    // SIGSYS: the filter's kill, which no handler sees, as SIGKILL.
    if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGKILL || WTERMSIG(status) == SIGSYS))
        return {};
    // These exit codes come from the child's own _exit calls and say how it missed its kill; any
    // other code or signal is reported as the raw wait status.
    if (WIFEXITED(status)) {
        switch (WEXITSTATUS(status)) {
            case kNotKilled:
                return "the writer was not killed where it was meant to be";
            case kThrew:
                return "a writer failed before its moment";
            case kNoFilter:
                return "the system filter that kills at a rename could not be installed";
        }
    }
    return "the writer ended with status " + std::to_string(status);
}

}  // namespace testsupport
