#include "platform/atomic_file.h"

#include "platform/exceptions.h"
#include "platform/parallel.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A name of its own for every file, so that two writers of one target never share one.
fs::path TemporaryBeside(const fs::path& target) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return target.parent_path() /
           ("." + target.filename().string() + ".part" + std::to_string(random() % 1000000000));
}

constexpr std::size_t kCopyChunk = 1 << 20;

std::optional<fs::path>& LockedPath() {
    static std::optional<fs::path> path;
    return path;
}

bool IsLocked(const fs::path& path) {
    return LockedPath() && LockedPath()->lexically_normal() == path.lexically_normal();
}

}  // namespace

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
    // Exclusive creation: never write into a file that someone else made under that name.
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        m_temp = TemporaryBeside(m_target);
        fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        throw FileWriteException(m_target.string(), errno);
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        const int err = errno;
        ::close(fd);
        ::unlink(m_temp.c_str());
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
    }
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
    m_temp.clear();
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

KeptAside::KeptAside(fs::path target)
    : m_target(std::move(target)) {
    struct stat earlier {};
    if (::lstat(m_target.c_str(), &earlier) != 0 || S_ISDIR(earlier.st_mode))
        return;
    static thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path kept =
            m_target.parent_path() /
            ("." + m_target.filename().string() + ".kept" + std::to_string(random() % 1000000000));
        // A second link leaves the name in place: the new file replaces it only at its commit.
        if (::linkat(AT_FDCWD, m_target.c_str(), AT_FDCWD, kept.c_str(), 0) == 0) {
            m_kept = kept;
            return;
        }
        if (errno == EEXIST)
            continue;
        // No links on this file system (or none allowed for this file): the file moves aside.
        if (::renameat2(AT_FDCWD, m_target.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) ==
            0) {
            m_kept = kept;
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
}

void KeptAside::Release() noexcept {
    m_settled = true;
    if (m_kept.empty())
        return;
    ::unlink(m_kept.c_str());
    m_kept.clear();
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
    return 0;
}

ScopedLockedFile::ScopedLockedFile(fs::path path) {
    LockedPath() = std::move(path);
}

ScopedLockedFile::~ScopedLockedFile() {
    LockedPath().reset();
}

}  // namespace platform
