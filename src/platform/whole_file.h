#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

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

    bool Ok() const noexcept { return problem == WholeFileProblem::None; }
};

/// Reads the whole file at `path`, at most `maxBytes` of it, as one version. The file is opened
/// without blocking (a named pipe never holds the caller), and only a regular file is read; its
/// size is checked against the cap before anything is allocated. The file's stamp is taken before
/// and after the read: a file that was written, resized or replaced meanwhile is read once more,
/// and refused as `Changed` when it changes again. Never throws: every refusal is an answer that
/// the caller puts in its own words, naming the file.
WholeFile ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes) noexcept;

/// The stamp of the file that `path` names now, following links; nullopt-like zeros when there is
/// none. Never throws.
FileStamp StampOf(const std::filesystem::path& path) noexcept;

}  // namespace platform
