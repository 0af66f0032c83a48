#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

/// A file or folder by path, after the framework's file item. The path need not exist.
/// Paths are UTF-8 text; an absolute path begins with "/".
class FolderItem {
public:
    FolderItem() = default;
    explicit FolderItem(std::filesystem::path path);

    /// The item's full path as text.
    std::string NativePath() const { return m_path.string(); }
    const std::filesystem::path& Path() const noexcept { return m_path; }
    /// The last component of the path ("out.xml").
    std::string Name() const;
    FolderItem Parent() const;
    FolderItem Child(std::string_view name) const;

    bool Exists() const noexcept;
    bool IsFolder() const noexcept;
    /// True when the item (or, for a missing item, its folder) can be written to.
    bool IsWriteable() const noexcept;
    std::uintmax_t Length() const noexcept;

    /// Number of items in this folder (0 for a file or a missing folder).
    long long Count() const;
    /// Item `index` (1-based) of this folder in name order. Throws OutOfBoundsException.
    FolderItem Item(long long index) const;

    /// Deletes the file or empty folder. Throws IOException.
    void Delete() const;
    /// Creates this folder (and missing parents). Throws IOException.
    void CreateAsFolder() const;
    /// Copies this file over `destination`, replacing it whole or not at all (through
    /// AtomicFile). Throws FileWriteException when `destination` cannot be written,
    /// IOException when this file cannot be read.
    void CopyFileTo(const FolderItem& destination) const;

private:
    std::filesystem::path m_path;
};

/// True when `path` is absolute: it begins with "/", or its second character is ":" (the
/// form absolute paths take on other systems).
bool IsAbsolutePath(std::string_view path) noexcept;

/// How `SameFile` compares two paths.
enum class SameFileTest {
    /// By the names alone: equal texts, or equal once both are made canonical (symbolic links,
    /// "." and ".." resolved; a name that does not exist yet is resolved as far as it exists).
    /// Two hard links of one file are two files by name.
    Name,
    /// By the names, or as one existing file reached by two names (a hard link too). The
    /// test for "would writing `a` overwrite `b`".
    Identity,
};

/// True when the paths `a` and `b` name the same file by `test`. An empty path names no file.
bool SameFile(std::string_view a, std::string_view b,
              SameFileTest test = SameFileTest::Identity) noexcept;

/// The whole file as bytes, read as one version (`ReadWholeFile`: opened without blocking, only
/// a regular file). Throws IOException when it cannot be read (the system's error number), is a
/// folder (EISDIR) or no regular file (EINVAL), is larger than `maxBytes` (EFBIG, checked before
/// anything is allocated) or changed while it was read, twice (EAGAIN); NilObjectException when
/// it is missing; std::bad_alloc when memory for it cannot be had.
std::string ReadFileBytes(const std::filesystem::path& path, std::uintmax_t maxBytes);

/// Creates or replaces `path` with `bytes` in place, not atomically: for tests and fixtures.
/// The tool's own files go through WriteFileAtomic. Throws IOException (missing folder, a
/// folder in the way, no permission).
void WriteFileReplacing(const std::filesystem::path& path, std::string_view bytes);

/// Appends `bytes` to `path`, creating the file. Throws IOException.
void AppendToFile(const std::filesystem::path& path, std::string_view bytes);

/// True when `path` may hold a log of the program's own: nothing stands there yet, or a regular
/// file (not a link, whatever it points at).
bool IsLogPlace(const std::filesystem::path& path) noexcept;

/// Opens `path` to append to it as a log of the program's own (the job log, the debug log),
/// creating it: only a regular file of that name is opened, never a link (whatever it points
/// at), a folder, a device or a named pipe, which would hold the program until someone read it.
/// Nothing when it cannot be opened so; the caller closes what it gets. noexcept: a log is a
/// diagnostic aid that never stops the tool.
std::FILE* OpenLogForAppending(const std::filesystem::path& path) noexcept;

}  // namespace platform
