#pragma once

#include "platform/base/exceptions.h"
#include "platform/job/signals.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
    std::uint64_t m_written = 0;     // bytes written so far
    std::uint64_t m_handedOnTo = 0;  // of which the system was asked to start writing back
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
    /// True: every file counted after the n-th fails the same way, as in a folder that became
    /// read-only or a disk that stays full (a job that writes again after a failure meets it
    /// again).
    bool everyLater = false;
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
