#include "platform/atomic_file.h"

#include "platform/exceptions.h"
#include "platform/parallel.h"
#include "platform/signals.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <system_error>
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

fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

std::size_t NameMaxOf(const fs::path& folder) {
    const long max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<std::size_t>(max) : NAME_MAX;
}

// A name of its own for every file, so that two writers of one target never share one; the
// process id tells a later sweep whether its writer still runs.
fs::path HiddenBeside(const fs::path& target, const char* kind) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string stem = HiddenStem(target.filename().string(), NameMaxOf(FolderOf(target)));
    return target.parent_path() / ("." + stem + kind + std::to_string(::getpid()) + "-" +
                                   std::to_string(random() % 1000000000));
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

int LockedDescriptor(const fs::path& path) noexcept {
    // Not blocking: a FIFO kept aside must not stop the job.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int lock = LockedDescriptor(fd);
    ::close(fd);
    return lock;
}

void CloseLock(int& lock) noexcept {
    if (lock >= 0)
        ::close(lock);
    lock = -1;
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

void SweepOne(const fs::path& hidden, pid_t owner, bool kept, const fs::path& target) noexcept {
    if (ProcessRuns(owner))
        return;
    // A file that cannot be opened (no permission to read it, a symbolic link kept aside) has
    // only its process id to speak for it, and that writer is gone.
    const int fd = ::open(hidden.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    struct stat st {};
    if (kept && ::lstat(target.c_str(), &st) != 0 && errno == ENOENT)
        ::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    else
        ::unlink(hidden.c_str());
    if (fd >= 0)
        ::close(fd);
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

void SweepLeftovers(const fs::path& target) noexcept {
    try {
        const fs::path folder = FolderOf(target);
        const std::string stem = "." + HiddenStem(target.filename().string(), NameMaxOf(folder));
        struct Found {
            fs::path path;
            pid_t owner;
            bool kept;
        };
        std::vector<Found> found;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (!name.starts_with(stem))
                continue;
            const std::string_view rest = std::string_view(name).substr(stem.size());
            const bool kept = rest.starts_with(kKeptKind);
            if (!kept && !rest.starts_with(kPartKind))
                continue;
            if (const std::optional<pid_t> owner = OwnerOf(rest.substr(5)))
                found.push_back({it->path(), *owner, kept});
        }
        for (const Found& f : found)
            SweepOne(f.path, f.owner, f.kept, target);
    } catch (...) {
        // No memory for a name: the sweep waits for a later writer.
    }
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
    SweepLeftovers(m_target);
    // Exclusive creation: never write into a file that someone else made under that name.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_temp = HiddenBeside(m_target, kPartKind);
        fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw FileWriteException(m_target.string(), errno);
    m_watched.Watch(m_temp);
    m_lock = LockedDescriptor(fd);
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        const int err = errno;
        ::close(fd);
        ::unlink(m_temp.c_str());
        m_watched.Forget();
        CloseLock(m_lock);
        throw FileWriteException(m_target.string(), err);
    }
}

AtomicFile::~AtomicFile() {
    if (!m_committed)
        Discard();
}

void AtomicFile::Discard() noexcept {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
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
    // The replacement keeps the permissions the user gave the earlier file.
    struct stat earlier {};
    if (::stat(m_target.c_str(), &earlier) == 0 && S_ISREG(earlier.st_mode))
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
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0)
        Fail(errno);
    m_watched.Forget();
    m_temp.clear();
    CloseLock(m_lock);
    m_committed = true;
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

KeptAside::KeptAside(fs::path target)
    : m_target(std::move(target)) {
    // First, so that an earlier file that a killed writer left kept aside has its name again.
    SweepLeftovers(m_target);
    struct stat earlier {};
    if (::lstat(m_target.c_str(), &earlier) != 0 || S_ISDIR(earlier.st_mode))
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path kept = HiddenBeside(m_target, kKeptKind);
        // A second link leaves the name in place: the new file replaces it only at its commit.
        if (::linkat(AT_FDCWD, m_target.c_str(), AT_FDCWD, kept.c_str(), 0) == 0) {
            m_kept = kept;
            m_watched.Watch(m_kept, m_target);
            m_lock = LockedDescriptor(m_kept);
            return;
        }
        if (errno == EEXIST)
            continue;
        // No links on this file system (or none allowed for this file): the file moves aside.
        if (::renameat2(AT_FDCWD, m_target.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) ==
            0) {
            m_kept = kept;
            m_watched.Watch(m_kept, m_target);
            m_lock = LockedDescriptor(m_kept);
            return;
        }
        if (errno != EEXIST)
            throw FileWriteException(m_target.string(), errno);
    }
    throw FileWriteException(m_target.string(), EEXIST);
}

KeptAside::~KeptAside() {
    if (!m_settled)
        Restore();
    Unlock();
}

void KeptAside::Unlock() noexcept {
    CloseLock(m_lock);
}

void KeptAside::Release() noexcept {
    m_settled = true;
    if (m_kept.empty())
        return;
    ::unlink(m_kept.c_str());
    m_kept.clear();
    m_watched.Forget();
    Unlock();
}

int KeptAside::Restore() noexcept {
    m_settled = true;
    if (m_kept.empty())
        return 0;
    if (::rename(m_kept.c_str(), m_target.c_str()) != 0)
        return errno;
    // Where the name still held the earlier file, the rename between two links of it did
    // nothing: the second link goes by itself.
    ::unlink(m_kept.c_str());
    m_kept.clear();
    m_watched.Forget();
    Unlock();
    return 0;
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
