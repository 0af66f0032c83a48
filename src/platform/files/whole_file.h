#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

/// Which file a path named when it was read: a file replaced, written or resized since then has
/// another stamp.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

/// Why a whole-file read gave no bytes.
enum class WholeFileProblem {
    None,
    Missing,      ///< no file of that name, or a link to none
    Folder,       ///< a folder
    NotRegular,   ///< a named pipe, a socket or a device
    TooLarge,     ///< larger than the cap the caller gave
    Unreadable,   ///< the system refused to open or read it (`error` says why)
    Changed,      ///< written, resized or replaced while it was read, twice in a row
    OutOfMemory,  ///< the memory to hold it could not be had
};

/// A file read whole, once, as one version: its bytes and the file they came from, or none and
/// why.
struct WholeFile {
    std::string bytes;  ///< the whole file; empty with a problem
    FileStamp stamp;    ///< the file read, as it was before and after the read; zeros when none
    WholeFileProblem problem = WholeFileProblem::None;
    int error = 0;       ///< the system's error number behind `Unreadable`, else 0
    std::string reason;  ///< the problem as a sentence ("It is a folder."); empty without one
    /// What stands at the name instead of a file, for `NotRegular`: "a named pipe (FIFO)",
    /// "a socket", "a character device" or "a block device"; else empty.
    std::string kind;

    bool Ok() const noexcept { return problem == WholeFileProblem::None; }
};

/// Reads the whole file at `path`, at most `maxBytes` of it, as one version. The file is opened
/// without blocking (a named pipe never holds the caller), and only a regular file is read; its
/// size is checked against the cap before anything is allocated. The file's stamp is taken before
/// and after the read, and the bytes read are compared with the file once more before the
/// second stamp (a write within one tick of the file system's clock leaves the stamp as it
/// was): a file that was written, resized or replaced meanwhile is read once more, and refused
/// as `Changed` when it changes again. Never throws: every refusal is an answer that
/// the caller puts in its own words, naming the file.
WholeFile ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes) noexcept;

/// What a reader that looks at a file's first bytes decides from them.
struct HeadVerdict {
    /// False when the first bytes are all the reader wants (a refusal, or only a header).
    bool readOn = true;
    /// With `readOn`: the most bytes the whole file may hold; a larger one is `TooLarge`, and
    /// nothing past its first bytes is read.
    std::uintmax_t maxBytes = 0;
};

/// Judges a file from its first bytes (`head`, the whole file when it is that short) and the
/// size it had when opened. It may be called twice, once for each read of a file that changed.
using HeadJudge = std::function<HeadVerdict(std::string_view head, std::uintmax_t fileSize)>;

/// Reads the file at `path` as one version, as `ReadWholeFile` does, in two steps: its first
/// `headBytes`, which `judge` sees, then, as `judge` decides, the rest up to the cap it gives.
/// A file whose header tells it is unusable or too large is thus refused without being read
/// whole. The stamp is taken before the first byte is read and after the last one, the bytes
/// compared with the file between: a file that was written, resized or replaced meanwhile is
/// read and judged again once, then refused as `Changed`. `bytes` holds what was read: the first
/// bytes when `judge` stopped there, the whole file otherwise. Never throws: a `judge` that throws
/// refuses the file as `OutOfMemory` for `std::bad_alloc`, `Unreadable` otherwise.
WholeFile ReadFileHeadFirst(const std::filesystem::path& path, std::size_t headBytes,
                            const HeadJudge& judge) noexcept;

/// The stamp of the file that `path` names now, following links; nullopt-like zeros when there is
/// none. Never throws.
FileStamp StampOf(const std::filesystem::path& path) noexcept;

}  // namespace platform
