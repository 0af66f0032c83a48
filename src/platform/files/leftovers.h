#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

/// The hidden files that writers make beside their targets, and the sweep that removes what
/// writers that ended without cleaning up left of them.
namespace platform {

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

}  // namespace platform
