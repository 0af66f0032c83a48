#pragma once

#include "platform/base/exceptions.h"
#include "platform/job/signals.h"

#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The one way the tool writes a file: beside its target, then renamed over it.
namespace platform {

/// A write the writer refuses for a reason of its own, not the system's: the message is "Unable
/// to write PATH: REASON." with the writer's words ("it is a named pipe (FIFO), not a file: it is
/// left as it is"); handled as any file that cannot be written.
class FileRefusedException : public FileWriteException {
public:
    FileRefusedException(const std::string& path, int errorNumber, const std::string& reason);
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};

/// What a writer may rename over at `target`, following symbolic links: the end of the chain of
/// links (which need not exist), when it is a regular file, nothing, or a folder (the rename then
/// fails, leaving it). A named pipe, a socket or a device is never replaced: writing "through" a
/// link to /dev/null, as root, would replace the system's device with a file. Throws
/// FileRefusedException naming that file and what it is, or FileWriteException (a loop of links,
/// a link that cannot be read).
std::filesystem::path ReplaceableTarget(const std::filesystem::path& target);

/// Where the test seam makes a write fail.
enum class WriteFaultStage {
    Open,    // the temporary file cannot be created
    Write,   // the first bytes written are cut in half, then the write fails
    Rename,  // everything is written, then the rename over the target fails
    None,    // nothing fails; only `beforeOpen` runs
};

/// The hidden files a writer makes beside a target named NAME are "." STEM KIND PID "-" N, with
/// the writer's process id and a random number, where KIND is ".part" (a file being written),
/// ".kept" (an earlier file kept aside), ".gone" (an earlier file of a pair in another type that
/// the new pair removes) or ".pair" (a pair being committed; STEM is then the skin's). They are
/// made and renamed relative to the folder, so that they never lengthen a path: a target whose
/// path the system takes can be written. STEM is NAME itself when the whole hidden name
/// stays within `nameMax` bytes whatever PID and N are; a longer NAME is cut at a character
/// boundary (UTF-8) and ends with "~" and 8 hexadecimal digits of a hash of the whole NAME, so
/// that every name the folder accepts has hidden files it accepts too, and the hidden files of
/// one target are always found under the same STEM.
std::string HiddenStem(std::string_view name, std::size_t nameMax);

/// The longest suffix a hidden name adds to its stem: "." before it, ".part" or ".kept", a
/// process id of up to 10 digits, "-" and a number of up to 9 digits.
inline constexpr std::size_t kHiddenNameExtra = 1 + 5 + 10 + 1 + 9;

/// Removes what writers of `target` that ended without cleaning up (killed outright, a power
/// loss) left beside it: hidden files of its name (see `HiddenStem`) that no writer still owns.
/// A writer owns its hidden files by an exclusive lock (flock) held on each while it lives and
/// by its process id in their names: a file whose lock is held, or whose process still runs,
/// or whose name carries no process id, stays. An earlier file kept aside whose target name
/// stands empty takes its name again, as it is then the only copy of that file. A pair that a
/// gone writer was committing when it ended (see `PairCommit`) is mended whole, whatever its
/// names: when its skin never took its name, the files it kept aside take their names again and
/// a bitmap it wrote where none stood goes, so that the earlier pair stands as it was; when its
/// skin did, what it kept aside goes. The sweep holds the folder's commit lock, and is left to a
/// later writer while another holds it (never waited for). Failures are ignored: a file that
/// cannot go stays for a later sweep.
void SweepLeftovers(const std::filesystem::path& target) noexcept;

/// A file being written to a temporary file in its target's folder and renamed over the
/// target by `Commit`. A target that is a symbolic link is written through to the file it points
/// at (`ReplaceableTarget`); a named pipe, a socket or a device is never replaced, there or at the
/// commit. Until then the target is untouched; on any failure, and when the
/// object goes without a commit (a killed job, a failure in the caller), the temporary file is
/// removed, so an earlier file of the target's name survives whole and no half file is left.
/// Every failure is a FileWriteException naming the target and the system's reason. Before it
/// writes, it sweeps what earlier writers of the target left (`SweepLeftovers`); its own
/// temporary file is locked until it is renamed or removed. A stop signal that ends the job
/// (`StopRequested`, signals.h) ends the file too, as it is made or at its next write: the
/// temporary file goes and ThreadEndException is thrown. Sealing and the rename are never cut
/// short, so that files renamed one after the other are never split by a signal; a file of a
/// `PairCommit` whose renames have not begun is ended at its commit instead, and the earlier
/// pair stays.
class AtomicFile {
public:
    /// Creates the temporary file. Throws FileWriteException (a missing or read-only folder, a
    /// file standing where the folder should be), or ThreadEndException (a stop signal).
    explicit AtomicFile(std::filesystem::path target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    /// Appends `bytes`. Throws FileWriteException (a full disk), or ThreadEndException (a stop
    /// signal); the temporary file is then gone and every later call throws again.
    void Write(std::string_view bytes);
    /// Flushes the bytes to the disk and closes the file, still beside its target, taking over
    /// the permissions of an earlier target: all that can fail but the rename. Throws
    /// FileWriteException (a full disk); the temporary file is then gone.
    void Seal();
    /// Seals the file when that is not done yet, then renames it over the target. Throws
    /// FileWriteException (a full disk, a folder standing where the target should be), or
    /// ThreadEndException (a stop before the first rename of its pair).
    void Commit();

    const std::filesystem::path& Target() const noexcept { return m_target; }

private:
    /// Removes the temporary file and throws FileWriteException with `errorNumber`.
    [[noreturn]] void Fail(int errorNumber);
    void Discard() noexcept;

    std::filesystem::path m_target;
    std::string m_name;      // the target's name in its folder
    std::string m_tempName;  // the temporary file's name in the same folder
    int m_dir = -1;          // the target's folder, which every name here is relative to
    std::FILE* m_file = nullptr;
    int m_lock = -1;            // holds the temporary file's lock while the file is ours
    WatchedLeftover m_watched;  // the temporary file, for the stop signals' watchdog
    int m_failed = 0;           // the error number of the failure that ended the file
    bool m_sealed = false;
    bool m_committed = false;
    // The stage at which the test seam makes this file fail, if it chose this one.
    std::optional<WriteFaultStage> m_fault;
    int m_faultError = 0;
    std::function<void(const std::filesystem::path&)> m_onFault;

    /// The planned failure strikes: runs its `onFail` and throws it.
    [[noreturn]] void FailAsPlanned();
};

/// Writes `bytes` as the whole file `path` through AtomicFile. Throws FileWriteException.
void WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes);

/// Copies the file `source` byte for byte over `target` through AtomicFile. Throws
/// FileWriteException when the target cannot be written, IOException when the source cannot
/// be read ("Unable to read SOURCE: REASON.").
void CopyFileAtomic(const std::filesystem::path& source, const std::filesystem::path& target);

/// A planned failure of the `nth` AtomicFile made from now on (1 = the next one).
struct WriteFault {
    int nth = 1;
    WriteFaultStage stage = WriteFaultStage::Open;
    int errorNumber = ENOSPC;
    /// Runs just before that file is opened, with its target (a test removes its folder).
    std::function<void(const std::filesystem::path& target)> beforeOpen;
    /// Runs when the planned failure strikes, just before it is thrown, with the file's target
    /// (a test makes a second fault happen while the first is handled).
    std::function<void(const std::filesystem::path& target)> onFail = {};
};

/// Test seam: makes the n-th write fail as a full disk, a read-only folder or a failed rename
/// would, so that tests need no real full disk. One plan at a time; none is left when the
/// object goes.
class ScopedWriteFault {
public:
    /// With `nameEnd`, only files whose target's name ends with that text are counted (".png":
    /// the n-th bitmap, whatever the job writes before it).
    explicit ScopedWriteFault(WriteFault fault, std::string nameEnd = {});
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;

    /// True once the planned file has been opened (and so failed, or run `beforeOpen`).
    bool Fired() const noexcept;
    /// The number of AtomicFile objects made since this plan was installed.
    int FilesSeen() const noexcept;
};

/// What keeps an earlier file from being replaced by an `AtomicFile` of its name, as far as the
/// system tells without writing anything.
enum class Irreplaceable {
    /// A folder stands at the name: no file can be renamed over it.
    Folder,
    /// The file is marked immutable or append-only: no one may rename over it until the mark
    /// is taken off.
    Locked,
    /// The user may not write to the file (its permissions, or another user's file): the user
    /// means it to stay as it is. The administrator may write to any file and is not refused.
    WriteProtected,
    /// The file belongs to another user in a folder with the sticky bit (a shared folder such
    /// as /tmp), which lets only its owner, the folder's owner or the administrator replace it.
    OthersInSharedFolder,
};

/// Why `target` cannot be replaced, or none when nothing of that name stands there or the
/// system would let it go. A symbolic link is replaced itself, never what it points at, so only
/// the link is looked at. A file whose marks cannot be read (no read permission) counts as not
/// locked; the rename then tells.
std::optional<Irreplaceable> WhyIrreplaceable(const std::filesystem::path& target) noexcept;

/// What keeps a folder from taking a job's files and letting go of the hidden ones.
enum class FolderLock {
    /// Files can be added to the folder but never renamed or removed: every hidden file a
    /// writer makes there would stay.
    AppendOnly,
    /// Nothing in the folder can be added, renamed or removed.
    Immutable,
};

/// Whether `folder` is marked append-only or immutable, as far as the system tells; none when
/// it is not, or when its marks cannot be read.
std::optional<FolderLock> WhyFolderLocked(const std::filesystem::path& folder) noexcept;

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
    bool m_begun = false;
    bool m_locked = false;

    /// Called by the commit of a file of `name` in the folder `dev`/`ino`, when it is the pair's.
    static PairCommit* Of(dev_t dev, ino_t ino, const std::string& name);
    void Begin();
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

/// Test seam: the file at `path` counts as marked immutable while the object lives:
/// `WhyIrreplaceable` says `Locked`, and the rename of an `AtomicFile` over it fails with EPERM,
/// as the system's would. One locked file at a time.
class ScopedLockedFile {
public:
    explicit ScopedLockedFile(std::filesystem::path path);
    ~ScopedLockedFile();
    ScopedLockedFile(const ScopedLockedFile&) = delete;
    ScopedLockedFile& operator=(const ScopedLockedFile&) = delete;
};

/// Test seam: the folder at `path` counts as marked `how` while the object lives, for
/// `WhyFolderLocked`, where the real mark cannot be set (it needs a file system that has it and
/// the right to set it). One such folder at a time.
class ScopedLockedFolder {
public:
    ScopedLockedFolder(std::filesystem::path path, FolderLock how);
    ~ScopedLockedFolder();
    ScopedLockedFolder(const ScopedLockedFolder&) = delete;
    ScopedLockedFolder& operator=(const ScopedLockedFolder&) = delete;
};

}  // namespace platform
