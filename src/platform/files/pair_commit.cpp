#include "platform/files/pair_commit.h"

#include "platform/base/exceptions.h"
#include "platform/files/atomic_file.h"
#include "platform/files/files_internal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace platform {

using namespace files_internal;

namespace {

std::chrono::milliseconds& Patience() {
    static std::chrono::milliseconds patience = kFolderLockPatience;
    return patience;
}

}  // namespace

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
        // Another writer's rename replaced the file while it was linked: the system refuses a
        // link to a file whose last name has gone. The name holds the newer file, which is the
        // earlier file now; moving it aside would leave the name empty for everyone who looks
        // before this writer's own commit.
        if (errno == ENOENT) {
            struct stat now {};
            if (::fstatat(m_dir, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISDIR(now.st_mode)) {
                m_dev = now.st_dev;
                m_ino = now.st_ino;
                continue;
            }
        }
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

void KeptAside::LookAgain() {
    if (m_dir < 0 || m_settled || m_role != Role::Dropped)
        return;
    struct stat now {};
    if (::fstatat(m_dir, m_name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(now.st_mode)) {
        m_dev = 0;
        m_ino = 0;
        return;
    }
    m_dev = now.st_dev;
    m_ino = now.st_ino;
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
    // Still under the lock: what only the commit found takes its name again unless the skin
    // stands (it was let go then).
    m_foundAtCommit.clear();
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

void PairCommit::LookAgainAtCommit(std::function<std::vector<fs::path>()> others) {
    m_others = std::move(others);
}

void PairCommit::LookAgain() {
    for (KeptAside* kept : m_kept)
        kept->LookAgain();
    if (!m_others)
        return;
    for (const fs::path& other : m_others()) {
        const std::string name = other.filename().string();
        const bool kept = name == m_bitmapName || name == m_skinName ||
                          std::any_of(m_kept.begin(), m_kept.end(),
                                      [&name](const KeptAside* k) { return k->m_name == name; });
        if (kept)
            continue;
        // In the pair's folder, whatever path `others` took to it.
        m_foundAtCommit.push_back(
            std::make_unique<KeptAside>(FolderOf(m_bitmap) / name, KeptAside::Role::Dropped));
        Keep(*m_foundAtCommit.back());
    }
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
    // Another job may have committed a pair with a bitmap of another type since this one's
    // files were first looked at: what goes is what the lookup would find now.
    LookAgain();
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
    for (const auto& found : m_foundAtCommit)
        found->Release();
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

}  // namespace platform
