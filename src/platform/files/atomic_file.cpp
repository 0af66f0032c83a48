#include "platform/files/atomic_file.h"

#include "platform/base/exceptions.h"
#include "platform/files/files_internal.h"
#include "platform/files/pair_commit.h"
#include "platform/job/parallel.h"
#include "platform/job/signals.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

using namespace files_internal;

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

AtomicFile::AtomicFile(fs::path target)
    : m_target(std::move(target)) {
    std::optional<FaultPlan>& plan = Plan();
    if (plan && (plan->nameEnd.empty() || m_target.filename().string().ends_with(plan->nameEnd))) {
        ++plan->seen;
        if (plan->seen == plan->fault.nth ||
            (plan->fault.everyLater && plan->seen > plan->fault.nth)) {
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

namespace {

/// Every so many bytes written, the system is asked to start writing them to the disk.
constexpr std::uint64_t kWriteBackStep = std::uint64_t{1} << 20;

}  // namespace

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
    m_written += bytes.size();
    // A large file (a skin's bitmap) goes to the disk while the rest of it is still being made:
    // the sync at the seal then waits for its last part only, instead of for all of it at the
    // end of the job. The sync alone makes the file durable; this only starts the writing.
    if (m_written - m_handedOnTo >= kWriteBackStep) {
        if (std::fflush(m_file) != 0)
            Fail(errno);
        (void)::sync_file_range(::fileno(m_file), static_cast<off_t>(m_handedOnTo),
                                static_cast<off_t>(m_written - m_handedOnTo),
                                SYNC_FILE_RANGE_WRITE);
        m_handedOnTo = m_written;
    }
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
    RunOnWorker([&] { CopyHere(source, target); });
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
