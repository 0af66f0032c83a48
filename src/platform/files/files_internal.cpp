#include "platform/files/files_internal.h"

#include "platform/base/exceptions.h"
#include "platform/files/leftovers.h"
#include "platform/files/pair_commit.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace platform::files_internal {

namespace {

std::size_t NameMaxOf(int dir) {
    const long max = ::fpathconf(dir, _PC_NAME_MAX);
    return max > 0 ? static_cast<std::size_t>(max) : NAME_MAX;
}

}  // namespace

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// The target's folder, held open so that every name in it is reached relative to it and no
// hidden name ever lengthens a path. Read access lets it be listed and locked; a folder the
// user may write to but not read still takes files.
int OpenFolder(const fs::path& target) noexcept {
    const fs::path folder = FolderOf(target);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES)
        fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

void CloseFd(int& fd) noexcept {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

std::string StemOf(int dir, const std::string& name) {
    return HiddenStem(name, NameMaxOf(dir));
}

// A name of its own for every file, so that two writers of one target never share one; the
// process id tells a later sweep whether its writer still runs.
std::string HiddenName(int dir, const std::string& name, const char* kind) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return "." + StemOf(dir, name) + kind + std::to_string(::getpid()) + "-" +
           std::to_string(random() % 1000000000);
}

// Takes the exclusive lock that tells a sweep the file is still ours: a descriptor of its own,
// so that closing the file's stream does not let the lock go. -1 when it cannot be had (the
// process id in the name then speaks for the file alone).
int LockedDescriptor(int fd) noexcept {
    const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return -1;
    }
    return lock;
}

int LockedDescriptor(int dir, const std::string& name) noexcept {
    // Not blocking: a FIFO kept aside must not stop the job.
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int lock = LockedDescriptor(fd);
    ::close(fd);
    return lock;
}

void CloseLock(int& lock) noexcept {
    CloseFd(lock);
}

// The folder's commit lock: one writer at a time renames a pair's files, or mends what a gone
// writer left. On the folder itself, so that nothing stays behind; where the system has no
// such lock (some network file systems), writers go on without it. Another program may hold it
// for as long as it likes (`flock DIR sleep 300`, a writer stopped by SIGSTOP): it is tried
// without blocking for `patience`, between tries the job yields, so that the window stays
// served and a close ends the wait (ThreadEndException), and a stop signal ends it too.
FolderLockWait LockFolder(int dir, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (true) {
        if (::flock(dir, LOCK_EX | LOCK_NB) == 0)
            return FolderLockWait::Locked;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return FolderLockWait::Unsupported;
        if (std::chrono::steady_clock::now() >= deadline)
            return FolderLockWait::Busy;
        if (StopRequested())
            throw ThreadEndException();
        Yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The pairs being committed in this process, which the commits of their files begin and end.
std::mutex& PairsMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<PairCommit*>& Pairs() {
    static std::vector<PairCommit*> pairs;
    return pairs;
}

bool LockHeldHere(int dir) noexcept {
    struct stat folder {};
    if (::fstat(dir, &folder) != 0)
        return false;
    const std::lock_guard<std::mutex> guard(PairsMutex());
    for (const PairCommit* pair : Pairs()) {
        if (pair->HoldsLockOf(folder.st_dev, folder.st_ino))
            return true;
    }
    return false;
}

}  // namespace platform::files_internal
