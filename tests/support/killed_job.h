#pragma once

#include <filesystem>
#include <ostream>
#include <string>

/// What a job killed outright (SIGKILL, a power loss) leaves beside its output, made by the
/// tool's own writers in a child process that is killed at the chosen moment.
namespace testsupport {

/// Where the writing step of a job is killed. The moments at a rename are those of
/// `strace -e inject=renameat:signal=KILL:when=N`: the process dies as the call is made, which
/// does not happen.
enum class KilledAt {
    /// Its output skin being written.
    SkinWrite,
    /// Its skin held beside its name, the earlier bitmap kept aside, its bitmap being written.
    BitmapWrite,
    /// At its first rename, the bitmap's: the pair's marker written, the bitmap written in full.
    BitmapRename,
    /// At its second, the skin's: its new bitmap stands beside the earlier skin.
    SkinRename,
};

/// From now on, the next rename this process makes (renameat, the call the writers rename with)
/// kills it outright, as `strace -e inject=renameat:signal=KILL:when=1` does; what it then
/// runs is bound too, a program it starts included. False when the system's filter of calls
/// (seccomp) cannot be installed.
bool KillAtTheNextRename();

/// From now on, a hard link this process, or a program it starts, asks for is refused (EPERM),
/// as on a file system that makes none. False as above.
bool RefuseLinks();

/// A moment a job is killed at, by name, for the tables of tests.
struct KilledJob {
    const char* name;
    KilledAt moment;
    bool links;  // false: the earlier bitmap was moved aside, its name left empty
};

inline constexpr KilledJob kKilledJobs[] = {
    // clang-format off
    {"WhileWritingTheSkin",               KilledAt::SkinWrite,    true},
    {"WhileWritingTheBitmap",             KilledAt::BitmapWrite,  true},
    {"WhileWritingTheBitmapWithoutLinks", KilledAt::BitmapWrite,  false},
    {"AtTheBitmapsRename",                KilledAt::BitmapRename, true},
    {"AtTheBitmapsRenameWithoutLinks",    KilledAt::BitmapRename, false},
    // Its new bitmap stands beside the earlier skin, under the pair's marker.
    {"AtTheSkinsRename",                  KilledAt::SkinRename,   true},
    // clang-format on
};

inline void PrintTo(const KilledJob& job, std::ostream* os) {
    *os << job.name;
}

/// Runs the writing step of a job on the pair `skin` and `bitmap` as the job does (the skin
/// written and held beside its name, the earlier bitmap kept aside, the new bitmap written and
/// committed, then the skin), writing `newSkin` and `newBitmap`, in a child process killed
/// outright at `moment`. With `links` false the file system makes no hard link for it, so an
/// earlier bitmap is moved aside, leaving its name empty, instead of being kept as a second link.
/// Returns an empty text, or what went otherwise (the child not killed there).
std::string LeaveAsAKilledJob(const std::filesystem::path& skin,
                              const std::filesystem::path& bitmap, KilledAt moment, bool links,
                              const std::string& newSkin = "the killed job's skin",
                              const std::string& newBitmap = "the killed job's bitmap");

}  // namespace testsupport
