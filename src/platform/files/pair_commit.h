#pragma once

#include "platform/job/signals.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Two files that belong together, a bitmap and its skin, replaced whole or not at all: the
/// earlier files kept aside until the new pair stands, and the pair's renames made under the
/// folder's commit lock.
namespace platform {

class AtomicFile;
class PairCommit;

/// An earlier file kept aside in its own folder while a new file takes its name, until what
/// goes with the new file is in place too: then `Release` lets the earlier file go, and when
/// that fails `Restore` puts it back, so that the two files that belong together are never
/// split. The earlier file is kept as a second link under a hidden name beside it (the name
/// itself keeps the file, so a failed write leaves it untouched), or moved there where the file
/// system makes no links. Nothing is kept when there is no earlier file or a folder stands at
/// the name. The kept file is locked while it is kept (see `SweepLeftovers`).
///
/// A file kept as `Role::Dropped` is an earlier file that the new pair removes although no new
/// file takes its name (an earlier bitmap in another type): it keeps its name until its pair
/// commits (`PairCommit`), which moves it aside; `Release` then lets it go and `Restore` gives
/// it its name back.
class KeptAside {
public:
    enum class Role { Replaced, Dropped };

    /// Keeps the file at `target` aside. Throws FileWriteException naming `target` when there is
    /// one but it can be neither linked nor moved aside; nothing has changed then.
    explicit KeptAside(std::filesystem::path target, Role role = Role::Replaced);
    /// Restores the earlier file unless `Release` or `Restore` was called: a failure that leaves
    /// the scope early leaves the earlier file under its name.
    ~KeptAside();
    KeptAside(const KeptAside&) = delete;
    KeptAside& operator=(const KeptAside&) = delete;

    /// True while an earlier file is kept aside.
    bool Holds() const noexcept { return !m_keptName.empty(); }
    /// Where the earlier file is kept (empty when none is).
    std::filesystem::path KeptAs() const;
    /// The new file stays under the name: the earlier one is let go.
    void Release() noexcept;
    /// The earlier file takes its name again. Gives 0, or the system's error number when it
    /// cannot; the earlier file then stays at `KeptAs()`, and a later call tries again. It
    /// puts the earlier file back only over the file that replaced it in this job: a file kept
    /// for a `PairCommit` that has not begun its renames, whose name now holds another file (a
    /// second job finished the same output meanwhile), is let go instead, leaving that file.
    int Restore() noexcept;

private:
    friend class PairCommit;

    std::filesystem::path m_target;
    std::string m_name;         // the target's name in its folder
    std::string m_keptName;     // the kept file's name in the same folder; empty: none kept
    int m_dir = -1;             // the target's folder
    int m_lock = -1;            // holds the kept file's lock while it is kept
    WatchedLeftover m_watched;  // the kept file, for the stop signals' watchdog
    Role m_role = Role::Replaced;
    PairCommit* m_pair = nullptr;
    bool m_settled = false;  // released, or restored at least once
    // The earlier file, to tell it from what stands at the name later.
    dev_t m_dev = 0;
    ino_t m_ino = 0;

    void Unlock() noexcept;
    /// With the folder's commit lock held: the earlier file is what stands at the name now.
    void Refresh();
    /// Keeps the file at the name under a hidden name of its own: a second link where the file
    /// system makes them, else the file itself moved aside. Throws FileWriteException.
    void SetAside();
    /// The file now kept under `keptName`: locked, and watched for the stop signals.
    void Hold(std::string keptName);
    /// With the folder's commit lock held: a dropped file is what stands at the name now (none
    /// when nothing or a folder does), whatever stood there when it was first looked at.
    void LookAgain();
    /// With the folder's commit lock held: a dropped file moves aside.
    void Drop();
};

/// The two renames of a pair, a bitmap and its skin, made by one writer at a time and undone
/// whole if the writer ends between them. While the object lives, the first commit of an
/// `AtomicFile` at either name (in this process) begins the pair: it takes the folder's commit
/// lock (flock on the folder, held by one writer at a time, for the renames only; tried for
/// `kFolderLockPatience` while the job yields, then the commit fails with a FileRefusedException
/// naming the folder and saying another program holds it; a stop signal or a killed job ends
/// the wait with ThreadEndException), sweeps what
/// gone writers left under it, writes a hidden marker of the pair naming its files, brings the
/// kept files up to date with what stands at their names now, and moves the dropped files aside.
/// The skin's rename ends it: the marker goes and the lock is let go. A sweep that finds the
/// marker of a writer that is gone undoes its bitmap's rename when its skin is still beside its
/// name, and completes the pair otherwise (see `SweepLeftovers`). The object must outlive the
/// `KeptAside` objects given to it, so that their restores happen under the lock. One pair per
/// output at a time in one process.
class PairCommit {
public:
    PairCommit(std::filesystem::path bitmap, std::filesystem::path skin);
    ~PairCommit();
    PairCommit(const PairCommit&) = delete;
    PairCommit& operator=(const PairCommit&) = delete;

    /// `earlier` belongs to this pair: the earlier bitmap of its name (`Role::Replaced`), or an
    /// earlier bitmap of another type that goes (`Role::Dropped`). Both must be in the pair's
    /// folder.
    void Keep(KeptAside& earlier);
    /// At the commit, under the folder's lock, `others` names the earlier bitmaps of other types
    /// that go with the new pair as the folder holds them then: another job may have committed
    /// one since they were first looked at, and the lookup would pair it with the new skin.
    /// Each that no `KeptAside` of this pair keeps goes as a dropped one does, held by the pair
    /// itself: let go once the skin stands, given its name back when the pair ends without it.
    /// An exception from `others` fails the commit.
    void LookAgainAtCommit(std::function<std::vector<std::filesystem::path>()> others);
    /// True once the first rename of the pair is under way (the lock is taken).
    bool Begun() const noexcept { return m_begun; }
    /// True while it holds the commit lock of the folder `dev`/`ino`.
    bool HoldsLockOf(dev_t dev, ino_t ino) const noexcept {
        return m_locked && m_dev == dev && m_ino == ino;
    }

private:
    friend class AtomicFile;
    friend class KeptAside;

    std::filesystem::path m_bitmap;
    std::string m_bitmapName;
    std::string m_skinName;
    std::string m_markerName;
    int m_dir = -1;
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    std::vector<KeptAside*> m_kept;
    std::function<std::vector<std::filesystem::path>()> m_others;
    // The dropped files that only the look at the commit found.
    std::vector<std::unique_ptr<KeptAside>> m_foundAtCommit;
    bool m_begun = false;
    bool m_locked = false;

    /// Called by the commit of a file of `name` in the folder `dev`/`ino`, when it is the pair's.
    static PairCommit* Of(dev_t dev, ino_t ino, const std::string& name);
    void Begin();
    /// Under the lock, before the marker is written: the dropped files as the folder holds them.
    void LookAgain();
    void Landed() noexcept;
    void Unlock() noexcept;
};

/// How long a pair's commit tries the folder's lock that another program holds before the job
/// fails with a message naming the folder.
inline constexpr std::chrono::milliseconds kFolderLockPatience{5000};

/// Test seam: the commits made while the object lives try the folder's lock for `patience`.
class ScopedFolderLockPatience {
public:
    explicit ScopedFolderLockPatience(std::chrono::milliseconds patience);
    ~ScopedFolderLockPatience();
    ScopedFolderLockPatience(const ScopedFolderLockPatience&) = delete;
    ScopedFolderLockPatience& operator=(const ScopedFolderLockPatience&) = delete;

private:
    std::chrono::milliseconds m_before;
};

}  // namespace platform
