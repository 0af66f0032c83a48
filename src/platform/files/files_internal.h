#pragma once

// What the writer (atomic_file), the pair commit (pair_commit) and the leftovers' sweep
// (leftovers) share: the hidden files beside a target, the folder they are named relative to,
// the locks that tell a sweep a file is still owned, the folder's commit lock, the record a
// pair's marker holds, and the pairs this process is committing. For this folder's sources
// only: nothing outside platform/files includes it, as none of it is a promise to a caller.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class PairCommit;

namespace files_internal {

/// The kinds of hidden file (see `HiddenStem`), each `kKindLength` bytes long.
inline constexpr const char* kPartKind = ".part";
inline constexpr const char* kKeptKind = ".kept";
inline constexpr const char* kGoneKind = ".gone";
inline constexpr const char* kPairKind = ".pair";
inline constexpr std::size_t kKindLength = 5;

/// The folder `target` is in ("." for a bare name).
std::filesystem::path FolderOf(const std::filesystem::path& target);
/// Opens the folder of `target` for names relative to it; -1 (errno set) when it cannot.
int OpenFolder(const std::filesystem::path& target) noexcept;
/// Closes `fd` when it is open and sets it to -1.
void CloseFd(int& fd) noexcept;
/// The stem of the hidden files of `name` in the folder `dir`, within its limit of name length.
std::string StemOf(int dir, const std::string& name);
/// A fresh hidden name for a file of `kind` beside `name`, carrying this process's id.
std::string HiddenName(int dir, const std::string& name, const char* kind);
/// A descriptor of its own on the file open as `fd`, holding the file's exclusive lock; -1 when
/// the lock cannot be had.
int LockedDescriptor(int fd) noexcept;
/// The same for the file `name` in the folder `dir`.
int LockedDescriptor(int dir, const std::string& name) noexcept;
/// Lets go of a lock from `LockedDescriptor` and sets it to -1.
void CloseLock(int& lock) noexcept;

enum class FolderLockWait { Locked, Unsupported, Busy };

/// Takes the folder's commit lock, trying for `patience`. Throws ThreadEndException (a stop).
FolderLockWait LockFolder(int dir, std::chrono::milliseconds patience);

/// The records of a pair's marker: what the sweep needs to mend the pair when its writer is gone.
/// Each field ends with a NUL (a name may hold any other byte): "bitmap", "kept" or "none", the
/// bitmap's name; "gone" and a name for every dropped file; "end". `PairCommit` writes it, the
/// sweep reads it.
inline constexpr std::string_view kEndRecord = "end";

struct PairRecord {
    std::optional<std::string> bitmap;
    bool bitmapKept = false;
    std::vector<std::string> gone;
};

/// The sweep of the hidden files of `name` (all pairs of gone writers, and nothing else, when
/// `name` is empty) in the folder `dir`, with its commit lock held.
void SweepLocked(int dir, const std::string& name) noexcept;
/// The same, taking the folder's commit lock unless this process holds it; left to a later
/// writer while another holds it.
void SweepIn(int dir, const std::string& name) noexcept;

/// The pairs being committed in this process, which the commits of their files begin and end;
/// guarded by `PairsMutex`.
std::mutex& PairsMutex();
std::vector<PairCommit*>& Pairs();
/// True when a pair of this process holds the commit lock of the folder `dir`.
bool LockHeldHere(int dir) noexcept;

}  // namespace files_internal
}  // namespace platform
