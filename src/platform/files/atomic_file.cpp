#include "platform/files/atomic_file.h"

#include "platform/base/exceptions.h"
#include "platform/job/parallel.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

FileWriteException::FileWriteException(const std::string& path, int errorNumber)
    : IOException(errorNumber, "Unable to write " + path + ": " +
                                   std::generic_category().message(errorNumber) + ".")
    , m_path(path) {
}

std::string FileWriteException::Reason() const {
    return std::generic_category().message(ErrorNumber());
}

FileRefusedException::FileRefusedException(const std::string& path, int errorNumber,
                                           const std::string& reason)
    : FileWriteException(path, errorNumber)
    , m_message("Unable to write " + path + ": " + reason + ".") {
}

namespace {

constexpr int kMaxLinkHops = 40;

// What stands at a name that is no regular file, a folder or a link; none for those.
std::optional<std::string> KindThatStays(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a named pipe (FIFO)";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return std::nullopt;
}

[[noreturn]] void RefuseKind(const fs::path& path, const std::string& kind) {
    throw FileRefusedException(path.string(), EINVAL,
                               "it is " + kind + ", not a file: it is left as it is");
}

}  // namespace

fs::path ReplaceableTarget(const fs::path& target) {
    fs::path path = target;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0)
            return path;  // nothing there: the write makes it (a missing folder fails it)
        if (!S_ISLNK(st.st_mode)) {
            if (const auto kind = KindThatStays(st.st_mode))
                RefuseKind(path, *kind);
            return path;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(path, ec);
        if (ec)
            throw FileWriteException(path.string(), ec.value());
        // A relative link is read from the link's own folder, as the system reads it.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    throw FileWriteException(target.string(), ELOOP);
}

namespace {

struct FaultPlan {
    WriteFault fault;
    std::string nameEnd;
    int seen = 0;
    bool fired = false;
};

std::optional<FaultPlan>& Plan() {
    static std::optional<FaultPlan> plan;
    return plan;
}

constexpr const char* kPartKind = ".part";
constexpr const char* kKeptKind = ".kept";
constexpr const char* kGoneKind = ".gone";
constexpr const char* kPairKind = ".pair";
constexpr std::size_t kKindLength = 5;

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

std::size_t NameMaxOf(int dir) {
    const long max = ::fpathconf(dir, _PC_NAME_MAX);
    return max > 0 ? static_cast<std::size_t>(max) : NAME_MAX;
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

std::chrono::milliseconds& Patience() {
    static std::chrono::milliseconds patience = kFolderLockPatience;
    return patience;
}

enum class FolderLockWait { Locked, Unsupported, Busy };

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

// The writer's process id in a hidden name's ending "PID-N"; none for any other ending.
std::optional<pid_t> OwnerOf(std::string_view ending) {
    const std::size_t dash = ending.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10 || dash + 1 == ending.size() ||
        ending.size() - dash - 1 > 9)
        return std::nullopt;
    std::int64_t pid = 0;
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = ending[i];
        if (i == dash)
            continue;
        if (c < '0' || c > '9')
            return std::nullopt;
        if (i < dash)
            pid = pid * 10 + (c - '0');
    }
    if (pid <= 0 || pid > INT32_MAX)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool ProcessRuns(pid_t pid) noexcept {
    // EPERM: it runs, under another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// A hidden file of a writer: "." STEM KIND PID "-" N.
struct Hidden {
    std::string name;
    std::string stem;
    std::string kind;
    pid_t owner = 0;
};

std::optional<Hidden> ParseHidden(const std::string& name) {
    if (name.size() < 2 || name[0] != '.')
        return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos)
        return std::nullopt;
    const std::string kind = name.substr(dot, kKindLength);
    if (kind != kPartKind && kind != kKeptKind && kind != kGoneKind && kind != kPairKind)
        return std::nullopt;
    const std::optional<pid_t> owner = OwnerOf(std::string_view(name).substr(dot + kKindLength));
    if (!owner)
        return std::nullopt;
    return Hidden{name, name.substr(1, dot - 1), kind, *owner};
}

std::vector<Hidden> ListHidden(int dir) {
    std::vector<Hidden> found;
    const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return found;
    DIR* stream = ::fdopendir(listed);
    if (!stream) {
        ::close(listed);
        return found;
    }
    while (const dirent* entry = ::readdir(stream)) {
        if (std::optional<Hidden> hidden = ParseHidden(entry->d_name))
            found.push_back(std::move(*hidden));
    }
    ::closedir(stream);
    return found;
}

// Whether a hidden file of a writer that is gone belongs to no one any more: nobody else holds
// its lock (a process that inherited the descriptor). `fd` keeps it open, and so its lock, while
// the sweep acts on it; -1 when it cannot be opened (no permission to read it, a symbolic link
// kept aside): it then has only its process id to speak for it, and that writer is gone.
bool Unowned(int dir, const Hidden& hidden, int& fd) noexcept {
    fd = -1;
    if (ProcessRuns(hidden.owner))
        return false;
    fd = ::openat(dir, hidden.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        CloseFd(fd);
        return false;
    }
    return true;
}

bool Exists(int dir, const std::string& name) noexcept {
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// The records of a pair's marker: what the sweep needs to mend the pair when its writer is gone.
// Each field ends with a NUL (a name may hold any other byte): "bitmap", "kept" or "none", the
// bitmap's name; "gone" and a name for every dropped file; "end".
constexpr std::string_view kEndRecord = "end";

struct PairRecord {
    std::optional<std::string> bitmap;
    bool bitmapKept = false;
    std::vector<std::string> gone;
};

std::optional<PairRecord> ReadPairRecord(int dir, const std::string& name) {
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0 || bytes.size() > (1u << 20))
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    std::vector<std::string> fields;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            break;  // cut short while it was written
        fields.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    PairRecord record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == kEndRecord)
            return record;
        if (fields[i] == "bitmap" && i + 2 < fields.size()) {
            record.bitmapKept = fields[i + 1] == "kept";
            record.bitmap = fields[i + 2];
            i += 2;
        } else if (fields[i] == "gone" && i + 1 < fields.size()) {
            record.gone.push_back(fields[++i]);
        } else {
            return std::nullopt;
        }
    }
    // No end: the writer ended while it wrote the marker, before any rename.
    return std::nullopt;
}

// Mends the pair a gone writer was committing, from its marker `marker`. The marker is written
// before the pair's first rename and removed after its second, so while the writer's skin is
// still beside its name, nothing after the first rename happened yet: the files kept aside take
// their names again and a bitmap that took a free name goes. Otherwise the skin is in place and
// what the writer kept aside goes. Every file handled is added to `handled`.
void MendPair(int dir, const Hidden& marker, const std::vector<Hidden>& all,
              std::vector<std::string>& handled) {
    const std::optional<PairRecord> record = ReadPairRecord(dir, marker.name);
    const auto owned = [&](const std::string& stem, const char* kind) {
        std::vector<const Hidden*> files;
        for (const Hidden& h : all) {
            if (h.owner == marker.owner && h.stem == stem && h.kind == kind)
                files.push_back(&h);
        }
        return files;
    };
    if (record) {
        const bool skinLanded = owned(marker.stem, kPartKind).empty();
        if (record->bitmap) {
            const std::string stem = StemOf(dir, *record->bitmap);
            for (const Hidden* kept : owned(stem, kKeptKind)) {
                if (!skinLanded)
                    ::renameat(dir, kept->name.c_str(), dir, record->bitmap->c_str());
                // Where the name still held the kept file, the rename did nothing.
                ::unlinkat(dir, kept->name.c_str(), 0);
                handled.push_back(kept->name);
            }
            if (!skinLanded && !record->bitmapKept)
                ::unlinkat(dir, record->bitmap->c_str(), 0);
            for (const Hidden* part : owned(stem, kPartKind)) {
                ::unlinkat(dir, part->name.c_str(), 0);
                handled.push_back(part->name);
            }
        }
        for (const std::string& name : record->gone) {
            for (const Hidden* gone : owned(StemOf(dir, name), kGoneKind)) {
                if (!skinLanded)
                    ::renameat2(dir, gone->name.c_str(), dir, name.c_str(), RENAME_NOREPLACE);
                ::unlinkat(dir, gone->name.c_str(), 0);
                handled.push_back(gone->name);
            }
        }
        for (const Hidden* part : owned(marker.stem, kPartKind)) {
            ::unlinkat(dir, part->name.c_str(), 0);
            handled.push_back(part->name);
        }
    } else {
        // Ended while it wrote its marker, before any rename or drop: its files being written
        // go, and a file it kept whose name still stands goes too.
        for (const Hidden& h : all) {
            if (h.owner != marker.owner)
                continue;
            if (h.kind == kPartKind || (h.kind == kKeptKind && Exists(dir, h.stem))) {
                ::unlinkat(dir, h.name.c_str(), 0);
                handled.push_back(h.name);
            }
        }
    }
    ::unlinkat(dir, marker.name.c_str(), 0);
    handled.push_back(marker.name);
}

// The sweep, with the folder's commit lock held: first the pairs of gone writers, whatever
// their names, then the hidden files of `name`.
void SweepLocked(int dir, const std::string& name) noexcept {
    try {
        const std::vector<Hidden> all = ListHidden(dir);
        std::vector<std::string> handled;
        for (const Hidden& h : all) {
            if (h.kind != kPairKind)
                continue;
            int fd = -1;
            if (Unowned(dir, h, fd))
                MendPair(dir, h, all, handled);
            CloseFd(fd);
        }
        if (name.empty())
            return;
        const std::string stem = StemOf(dir, name);
        for (const Hidden& h : all) {
            if (h.stem != stem || h.kind == kPairKind ||
                std::find(handled.begin(), handled.end(), h.name) != handled.end())
                continue;
            int fd = -1;
            if (!Unowned(dir, h, fd))
                continue;
            // A file kept aside whose name stands empty is the only copy of that file. A dropped
            // one never is: its pair moved it aside and completed, or it would have a marker.
            if (h.kind == kKeptKind && !Exists(dir, name))
                ::renameat2(dir, h.name.c_str(), dir, name.c_str(), RENAME_NOREPLACE);
            else
                ::unlinkat(dir, h.name.c_str(), 0);
            CloseFd(fd);
        }
    } catch (...) {
        // No memory for a name: the sweep waits for a later writer.
    }
}

bool LockHeldHere(int dir) noexcept;

void SweepIn(int dir, const std::string& name) noexcept {
    // A pair of this process that holds the lock is mid-commit on this thread's behalf (a
    // process runs one job at a time): waiting for it would wait forever.
    if (LockHeldHere(dir)) {
        SweepLocked(dir, name);
        return;
    }
    // Never waited for: a writer that holds the lock is committing or sweeping these names
    // itself, and what it leaves the next writer's sweep finds.
    switch (LockFolder(dir, std::chrono::milliseconds(0))) {
        case FolderLockWait::Locked:
            SweepLocked(dir, name);
            ::flock(dir, LOCK_UN);
            break;
        case FolderLockWait::Unsupported:
            SweepLocked(dir, name);
            break;
        case FolderLockWait::Busy:
            break;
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

constexpr std::size_t kCopyChunk = 1 << 20;

std::optional<fs::path>& LockedPath() {
    static std::optional<fs::path> path;
    return path;
}

bool IsLocked(const fs::path& path) {
    return LockedPath() && LockedPath()->lexically_normal() == path.lexically_normal();
}

struct LockedFolderMark {
    fs::path path;
    FolderLock how;
};

std::optional<LockedFolderMark>& LockedFolder() {
    static std::optional<LockedFolderMark> folder;
    return folder;
}

// "dir/" and "dir" are one folder.
fs::path FolderKey(const fs::path& folder) {
    fs::path key = folder.lexically_normal();
    if (!key.has_filename() && key.has_parent_path() && key != key.root_path())
        key = key.parent_path();
    return key;
}

}  // namespace

std::string HiddenStem(std::string_view name, std::size_t nameMax) {
    constexpr std::size_t kHashLength = 1 + 8;  // "~" and 8 hexadecimal digits
    constexpr std::size_t kLeastRoom = kHashLength + 8;
    const std::size_t room =
        nameMax > kHiddenNameExtra + kLeastRoom ? nameMax - kHiddenNameExtra : kLeastRoom;
    if (name.size() <= room)
        return std::string(name);
    std::size_t cut = room - kHashLength;
    // Never between the bytes of one character: UTF-8 continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    // FNV-1a over the whole name, folded to 32 bits: the cut part still tells names apart.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x",
                  static_cast<unsigned>((hash ^ (hash >> 32)) & 0xFFFFFFFFu));
    return std::string(name.substr(0, cut)) + "~" + hex;
}

namespace {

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

}  // namespace

void SweepLeftovers(const fs::path& target) noexcept {
    int dir = OpenFolder(target);
    if (dir < 0)
        return;
    try {
        SweepIn(dir, target.filename().string());
    } catch (...) {
    }
    CloseFd(dir);
}

AtomicFile::AtomicFile(fs::path target)
    : m_target(std::move(target)) {
    std::optional<FaultPlan>& plan = Plan();
    if (plan && (plan->nameEnd.empty() || m_target.filename().string().ends_with(plan->nameEnd))) {
        if (++plan->seen == plan->fault.nth) {
            plan->fired = true;
            if (plan->fault.beforeOpen)
                plan->fault.beforeOpen(m_target);
            if (plan->fault.stage != WriteFaultStage::None) {
                m_fault = plan->fault.stage;
                m_faultError = plan->fault.errorNumber;
                m_onFault = plan->fault.onFail;
            }
        }
    }
    if (m_fault == WriteFaultStage::Open)
        FailAsPlanned();
    if (StopRequested())
        throw ThreadEndException();
    m_target = ReplaceableTarget(m_target);
    m_name = m_target.filename().string();
    m_dir = OpenFolder(m_target);
    if (m_dir < 0)
        throw FileWriteException(m_target.string(), errno);
    SweepIn(m_dir, m_name);
    // Exclusive creation: never write into a file that someone else made under that name.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_tempName = HiddenName(m_dir, m_name, kPartKind);
        fd = ::openat(m_dir, m_tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int err = errno;
        m_tempName.clear();
        CloseFd(m_dir);
        throw FileWriteException(m_target.string(), err);
    }
    m_watched.Watch(m_target.parent_path() / m_tempName);
    m_lock = LockedDescriptor(fd);
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        const int err = errno;
        ::close(fd);
        ::unlinkat(m_dir, m_tempName.c_str(), 0);
        m_tempName.clear();
        m_watched.Forget();
        CloseLock(m_lock);
        CloseFd(m_dir);
        throw FileWriteException(m_target.string(), err);
    }
}

AtomicFile::~AtomicFile() {
    if (!m_committed)
        Discard();
    CloseFd(m_dir);
}

void AtomicFile::Discard() noexcept {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempName.empty()) {
        ::unlinkat(m_dir, m_tempName.c_str(), 0);
        m_tempName.clear();
        m_watched.Forget();
    }
    // Only once the file is gone: a sweep never sees it unlocked while this writer lives.
    CloseLock(m_lock);
}

void AtomicFile::Fail(int errorNumber) {
    // Some failures leave errno at 0 (a short write with no reason); the disk is then at fault.
    const int err = errorNumber ? errorNumber : EIO;
    Discard();
    m_failed = err;
    throw FileWriteException(m_target.string(), err);
}

void AtomicFile::FailAsPlanned() {
    m_fault.reset();
    if (m_onFault)
        m_onFault(m_target);
    Fail(m_faultError);
}

void AtomicFile::Write(std::string_view bytes) {
    if (m_failed || m_committed || m_sealed || !m_file)
        throw FileWriteException(m_target.string(), m_failed ? m_failed : EBADF);
    if (bytes.empty())
        return;
    if (StopRequested()) {
        Discard();
        m_failed = EINTR;
        throw ThreadEndException();
    }
    if (m_fault == WriteFaultStage::Write) {
        std::fwrite(bytes.data(), 1, bytes.size() / 2, m_file);
        std::fflush(m_file);
        FailAsPlanned();
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_file) != bytes.size())
        Fail(errno);
}

void AtomicFile::Seal() {
    if (m_failed || m_committed || m_sealed || !m_file)
        throw FileWriteException(m_target.string(), m_failed ? m_failed : EBADF);
    // A write fault planned for a file that got no bytes strikes at the flush instead.
    if (m_fault == WriteFaultStage::Write)
        FailAsPlanned();
    errno = 0;
    // A full disk often shows only here: buffered bytes reach the system at the flush, and some
    // file systems report the shortage only when the data is synced.
    if (std::fflush(m_file) != 0 || ::fsync(::fileno(m_file)) != 0)
        Fail(errno);
    // The replacement keeps the permissions the user gave the earlier file (through a link, the
    // permissions of the file it points at, as the rename replaces the link itself).
    struct stat earlier {};
    if (::fstatat(m_dir, m_name.c_str(), &earlier, 0) == 0 && S_ISREG(earlier.st_mode))
        ::fchmod(::fileno(m_file), earlier.st_mode & 07777);
    std::FILE* f = m_file;
    m_file = nullptr;
    if (std::fclose(f) != 0)
        Fail(errno);
    m_sealed = true;
}

void AtomicFile::Commit() {
    if (!m_sealed)
        Seal();
    if (m_failed || m_committed)
        throw FileWriteException(m_target.string(), m_failed ? m_failed : EBADF);
    if (m_fault == WriteFaultStage::Rename)
        FailAsPlanned();
    if (IsLocked(m_target))
        Fail(EPERM);
    // What stands at the name now, without following a link: only a regular file (or nothing,
    // or a folder, which the rename refuses) is replaced.
    struct stat standing {};
    if (::fstatat(m_dir, m_name.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0) {
        std::optional<std::string> kind = KindThatStays(standing.st_mode);
        if (!kind && S_ISLNK(standing.st_mode))
            kind = "a symbolic link that came while the file was written";
        if (kind) {
            Discard();
            m_failed = EINVAL;
            RefuseKind(m_target, *kind);
        }
    }
    struct stat folder {};
    PairCommit* pair = nullptr;
    if (::fstat(m_dir, &folder) == 0)
        pair = PairCommit::Of(folder.st_dev, folder.st_ino, m_name);
    // A stop (a close, a signal) that comes before a pair's renames have begun ends the job
    // there and leaves the earlier pair; once they have begun, the pair is never split.
    if (pair && !pair->Begun() && StopRequested()) {
        Discard();
        m_failed = EINTR;
        throw ThreadEndException();
    }
    if (pair) {
        try {
            pair->Begin();
        } catch (const FileRefusedException&) {
            Discard();
            m_failed = EWOULDBLOCK;
            throw;
        } catch (const FileWriteException& e) {
            Fail(e.ErrorNumber());
        }
    }
    if (::renameat(m_dir, m_tempName.c_str(), m_dir, m_name.c_str()) != 0)
        Fail(errno);
    m_watched.Forget();
    m_tempName.clear();
    CloseLock(m_lock);
    m_committed = true;
    if (pair && m_name == pair->m_skinName)
        pair->Landed();
}

void WriteFileAtomic(const fs::path& path, std::string_view bytes) {
    AtomicFile file(path);
    file.Write(bytes);
    file.Commit();
}

namespace {

void CopyHere(const fs::path& source, const fs::path& target) {
    const auto readFailure = [&](int err) {
        return IOException(err, "Unable to read " + source.string() + ": " +
                                    std::generic_category().message(err) + ".");
    };
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in)
        throw readFailure(errno);
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{in};
    AtomicFile out(target);
    std::vector<char> chunk(kCopyChunk);
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in);
        if (got > 0)
            out.Write(std::string_view(chunk.data(), got));
        if (got < chunk.size()) {
            if (std::ferror(in))
                throw readFailure(errno ? errno : EIO);
            break;
        }
    }
    out.Commit();
}

}  // namespace

void CopyFileAtomic(const fs::path& source, const fs::path& target) {
    // A skin's bitmap can be large: a job's window is served while it is copied.
    RunAside([&] { CopyHere(source, target); });
}

ScopedWriteFault::ScopedWriteFault(WriteFault fault, std::string nameEnd) {
    Plan() = FaultPlan{std::move(fault), std::move(nameEnd), 0, false};
}

ScopedWriteFault::~ScopedWriteFault() {
    Plan().reset();
}

bool ScopedWriteFault::Fired() const noexcept {
    return Plan() && Plan()->fired;
}

int ScopedWriteFault::FilesSeen() const noexcept {
    return Plan() ? Plan()->seen : 0;
}

std::optional<Irreplaceable> WhyIrreplaceable(const fs::path& target) noexcept {
    if (IsLocked(target))
        return Irreplaceable::Locked;
    struct stat file {};
    if (::lstat(target.c_str(), &file) != 0)
        return std::nullopt;
    if (S_ISDIR(file.st_mode))
        return Irreplaceable::Folder;
    if (S_ISREG(file.st_mode)) {
        const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            int flags = 0;
            const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            ::close(fd);
            if (read && (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0)
                return Irreplaceable::Locked;
        }
        // The rename would go through (it asks the folder, not the file), but a file the user
        // cannot write is one the user means to keep, as a copy over it would tell. The
        // effective ids decide, which lets the administrator through.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
            return Irreplaceable::WriteProtected;
    }
    // The sticky bit lets the file's owner, the folder's owner and the administrator replace it.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    struct stat parent {};
    const uid_t me = ::geteuid();
    if (::stat(folder.c_str(), &parent) == 0 && (parent.st_mode & S_ISVTX) != 0 && me != 0 &&
        file.st_uid != me && parent.st_uid != me)
        return Irreplaceable::OthersInSharedFolder;
    return std::nullopt;
}

std::optional<FolderLock> WhyFolderLocked(const fs::path& folder) noexcept {
    try {
        if (LockedFolder() && FolderKey(LockedFolder()->path) == FolderKey(folder))
            return LockedFolder()->how;
    } catch (...) {
    }
    const char* path = folder.empty() ? "." : folder.c_str();
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    int flags = 0;
    const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    if (read && (flags & FS_IMMUTABLE_FL) != 0)
        return FolderLock::Immutable;
    if (read && (flags & FS_APPEND_FL) != 0)
        return FolderLock::AppendOnly;
    return std::nullopt;
}

KeptAside::KeptAside(fs::path target, Role role)
    : m_target(std::move(target))
    , m_name(m_target.filename().string())
    , m_role(role) {
    m_dir = OpenFolder(m_target);
    if (m_dir < 0) {
        // No folder: no earlier file either; a writer there fails with its own reason.
        m_settled = true;
        return;
    }
    // First, so that an earlier file that a killed writer left kept aside has its name again.
    SweepIn(m_dir, m_name);
    struct stat earlier {};
    if (::fstatat(m_dir, m_name.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(earlier.st_mode))
        return;
    m_dev = earlier.st_dev;
    m_ino = earlier.st_ino;
    // A dropped file keeps its name until its pair commits.
    if (m_role == Role::Dropped)
        return;
    SetAside();
}

void KeptAside::SetAside() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string kept = HiddenName(m_dir, m_name, kKeptKind);
        // A second link leaves the name in place: the new file replaces it only at its commit.
        if (::linkat(m_dir, m_name.c_str(), m_dir, kept.c_str(), 0) == 0) {
            Hold(kept);
            return;
        }
        if (errno == EEXIST)
            continue;
        // No links on this file system (or none allowed for this file): the file moves aside.
        if (::renameat2(m_dir, m_name.c_str(), m_dir, kept.c_str(), RENAME_NOREPLACE) == 0) {
            Hold(kept);
            return;
        }
        if (errno != EEXIST)
            throw FileWriteException(m_target.string(), errno);
    }
    throw FileWriteException(m_target.string(), EEXIST);
}

void KeptAside::Hold(std::string keptName) {
    m_keptName = std::move(keptName);
    m_lock = LockedDescriptor(m_dir, m_keptName);
    m_watched.Watch(m_target.parent_path() / m_keptName, m_target);
}

KeptAside::~KeptAside() {
    if (!m_settled)
        Restore();
    Unlock();
    if (m_pair) {
        auto& kept = m_pair->m_kept;
        kept.erase(std::remove(kept.begin(), kept.end(), this), kept.end());
    }
    CloseFd(m_dir);
}

fs::path KeptAside::KeptAs() const {
    return m_keptName.empty() ? fs::path() : FolderOf(m_target) / m_keptName;
}

void KeptAside::Unlock() noexcept {
    CloseLock(m_lock);
}

void KeptAside::Release() noexcept {
    m_settled = true;
    if (m_keptName.empty())
        return;
    ::unlinkat(m_dir, m_keptName.c_str(), 0);
    m_keptName.clear();
    m_watched.Forget();
    Unlock();
}

int KeptAside::Restore() noexcept {
    m_settled = true;
    if (m_keptName.empty())
        return 0;
    struct stat now {};
    const bool standing = ::fstatat(m_dir, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0;
    const bool same = standing && now.st_dev == m_dev && now.st_ino == m_ino;
    // Before its pair's renames, a file at the name that is not the one kept is another job's,
    // newer than the one kept: it stays.
    const bool othersFile = standing && !same && m_pair && !m_pair->Begun();
    if (othersFile || (same && m_role == Role::Replaced)) {
        ::unlinkat(m_dir, m_keptName.c_str(), 0);
    } else if (m_role == Role::Dropped) {
        if (::renameat2(m_dir, m_keptName.c_str(), m_dir, m_name.c_str(), RENAME_NOREPLACE) != 0)
            return errno;
    } else if (::renameat(m_dir, m_keptName.c_str(), m_dir, m_name.c_str()) != 0) {
        return errno;
    }
    m_keptName.clear();
    m_watched.Forget();
    Unlock();
    return 0;
}

void KeptAside::Refresh() {
    if (m_dir < 0 || m_settled)
        return;
    struct stat now {};
    const bool standing =
        ::fstatat(m_dir, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(now.st_mode);
    if (standing && !m_keptName.empty() && now.st_dev == m_dev && now.st_ino == m_ino)
        return;
    // Another writer replaced the name, or made it, after it was kept: what stands there now is
    // the earlier file of this pair.
    if (!m_keptName.empty()) {
        struct stat kept {};
        if (::fstatat(m_dir, m_keptName.c_str(), &kept, AT_SYMLINK_NOFOLLOW) == 0 &&
            kept.st_nlink == 1 && !standing)
            return;  // moved aside where no links are made, and the name still stands empty
        ::unlinkat(m_dir, m_keptName.c_str(), 0);
        m_keptName.clear();
        m_watched.Forget();
        Unlock();
    }
    if (!standing)
        return;
    m_dev = now.st_dev;
    m_ino = now.st_ino;
    SetAside();
}

void KeptAside::Drop() {
    if (m_dir < 0 || m_settled || m_ino == 0)
        return;
    struct stat now {};
    // Only the file that was found: another writer's file of that name is not this pair's.
    if (::fstatat(m_dir, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != m_dev ||
        now.st_ino != m_ino)
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string gone = HiddenName(m_dir, m_name, kGoneKind);
        if (::renameat2(m_dir, m_name.c_str(), m_dir, gone.c_str(), RENAME_NOREPLACE) == 0) {
            Hold(gone);
            return;
        }
        if (errno != EEXIST)
            throw FileWriteException(m_target.string(), errno);
    }
    throw FileWriteException(m_target.string(), EEXIST);
}

PairCommit::PairCommit(fs::path bitmap, fs::path skin)
    : m_bitmap(std::move(bitmap))
    , m_bitmapName(m_bitmap.filename().string())
    , m_skinName(skin.filename().string()) {
    m_dir = OpenFolder(m_bitmap);
    struct stat folder {};
    if (m_dir < 0 || ::fstat(m_dir, &folder) != 0)
        return;  // the writers fail with their own reasons
    m_dev = folder.st_dev;
    m_ino = folder.st_ino;
    const std::lock_guard<std::mutex> guard(PairsMutex());
    Pairs().push_back(this);
}

PairCommit::~PairCommit() {
    {
        const std::lock_guard<std::mutex> guard(PairsMutex());
        auto& pairs = Pairs();
        pairs.erase(std::remove(pairs.begin(), pairs.end(), this), pairs.end());
    }
    for (KeptAside* kept : m_kept)
        kept->m_pair = nullptr;
    if (!m_markerName.empty())
        ::unlinkat(m_dir, m_markerName.c_str(), 0);
    Unlock();
    CloseFd(m_dir);
}

ScopedFolderLockPatience::ScopedFolderLockPatience(std::chrono::milliseconds patience)
    : m_before(Patience()) {
    Patience() = patience;
}

ScopedFolderLockPatience::~ScopedFolderLockPatience() {
    Patience() = m_before;
}

void PairCommit::Keep(KeptAside& earlier) {
    earlier.m_pair = this;
    m_kept.push_back(&earlier);
}

PairCommit* PairCommit::Of(dev_t dev, ino_t ino, const std::string& name) {
    const std::lock_guard<std::mutex> guard(PairsMutex());
    for (PairCommit* pair : Pairs()) {
        if (pair->m_dev == dev && pair->m_ino == ino &&
            (name == pair->m_bitmapName || name == pair->m_skinName))
            return pair;
    }
    return nullptr;
}

void PairCommit::Begin() {
    if (m_begun)
        return;
    const FolderLockWait wait = LockFolder(m_dir, Patience());
    if (wait == FolderLockWait::Busy) {
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(Patience()).count();
        throw FileRefusedException(
            m_bitmap.string(), EWOULDBLOCK,
            "another program holds the lock on its folder " + m_bitmap.parent_path().string() +
                " (flock), and did not let it go within " + std::to_string(seconds) +
                (seconds == 1 ? " second" : " seconds"));
    }
    m_begun = true;
    m_locked = wait == FolderLockWait::Locked;
    // Under the lock, what a gone writer left half done is mended before anything else happens
    // to these names.
    SweepLocked(m_dir, m_bitmapName);
    SweepLocked(m_dir, m_skinName);
    std::string record;
    const auto field = [&record](std::string_view text) {
        record += text;
        record += '\0';
    };
    for (KeptAside* kept : m_kept) {
        if (kept->m_role != KeptAside::Role::Replaced)
            continue;
        kept->Refresh();
        field("bitmap");
        field(kept->Holds() ? "kept" : "none");
        field(kept->m_name);
    }
    for (KeptAside* kept : m_kept) {
        if (kept->m_role == KeptAside::Role::Dropped && kept->m_ino != 0) {
            field("gone");
            field(kept->m_name);
        }
    }
    field(kEndRecord);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_markerName = HiddenName(m_dir, m_skinName, kPairKind);
        fd = ::openat(m_dir, m_markerName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int err = errno;
        m_markerName.clear();
        throw FileWriteException(m_bitmap.string(), err);
    }
    const ssize_t written = ::write(fd, record.data(), record.size());
    const int err = errno;
    ::close(fd);
    if (written != static_cast<ssize_t>(record.size()))
        throw FileWriteException(m_bitmap.string(), written < 0 ? err : ENOSPC);
    for (KeptAside* kept : m_kept) {
        if (kept->m_role == KeptAside::Role::Dropped)
            kept->Drop();
    }
}

void PairCommit::Landed() noexcept {
    if (!m_markerName.empty())
        ::unlinkat(m_dir, m_markerName.c_str(), 0);
    m_markerName.clear();
    Unlock();
}

void PairCommit::Unlock() noexcept {
    if (m_locked)
        ::flock(m_dir, LOCK_UN);
    m_locked = false;
}

ScopedLockedFile::ScopedLockedFile(fs::path path) {
    LockedPath() = std::move(path);
}

ScopedLockedFile::~ScopedLockedFile() {
    LockedPath().reset();
}

ScopedLockedFolder::ScopedLockedFolder(fs::path path, FolderLock how) {
    LockedFolder() = LockedFolderMark{std::move(path), how};
}

ScopedLockedFolder::~ScopedLockedFolder() {
    LockedFolder().reset();
}

}  // namespace platform
