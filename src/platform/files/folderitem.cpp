/*
 * Wraps a path as a FolderItem for asking its name, parent, children, existence, size and folder
 * listing, beside free helpers that compare paths, read, write, append and open a log file. The
 * queries use the error_code overloads, so a failure comes back as false, 0 or a shorter listing
 * rather than an exception, while deleting, creating and writing turn failures into IOException.
 * Copying goes through CopyFileAtomic, but WriteFileReplacing and AppendToFile write the named
 * file in place with stdio.
 */
#include "platform/files/folderitem.h"

#include "platform/base/exceptions.h"
#include "platform/files/atomic_file.h"
#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <new>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

[[noreturn]] void ThrowIO(const std::error_code& ec, const std::string& what) {
    throw IOException(ec.value(), what + ": " + ec.message());
}

[[noreturn]] void ThrowErrno(const std::string& what) {
    const int err = errno;
    throw IOException(err, what + ": " + std::generic_category().message(err));
}

// On a failed write the stream is closed here before the throw, so the caller must not close it
// again; on success it stays open for the caller's fclose. Empty bytes skip fwrite.
void WriteAll(std::FILE* f, std::string_view bytes, const std::string& what) {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        const int err = errno;
        std::fclose(f);
        throw IOException(err, what + ": write failed");
    }
}

}  // namespace

FolderItem::FolderItem(fs::path path)
    : m_path(std::move(path)) {
}

// A path ending in a separator, such as "a/b/", has an empty filename; stepping to its parent path
// "a/b" makes the name "b".
std::string FolderItem::Name() const {
    auto p = m_path;
    if (!p.has_filename() && p.has_parent_path())
        p = p.parent_path();
    return p.filename().string();
}

// The same trailing-separator step, so "a/b/" gives the parent "a", not "a/b".
FolderItem FolderItem::Parent() const {
    auto p = m_path;
    if (!p.has_filename() && p.has_parent_path())
        p = p.parent_path();
    return FolderItem(p.parent_path());
}

FolderItem FolderItem::Child(std::string_view name) const {
    return FolderItem(m_path / fs::path(std::string(name)));
}

// An empty path, or one whose status cannot be read, counts as absent.
bool FolderItem::Exists() const noexcept {
    std::error_code ec;
    return !m_path.empty() && fs::exists(m_path, ec);
}

bool FolderItem::IsFolder() const noexcept {
    std::error_code ec;
    return fs::is_directory(m_path, ec);
}

// For an item that does not exist yet, the question becomes whether its parent folder can take a
// new file. access checks the real user's rights.
bool FolderItem::IsWriteable() const noexcept {
    if (Exists())
        return ::access(m_path.c_str(), W_OK) == 0;
    const auto parent = Parent();
    return parent.Exists() && ::access(parent.Path().c_str(), W_OK) == 0;
}

// A missing or unreadable file gives 0, the same as an empty one.
std::uintmax_t FolderItem::Length() const noexcept {
    std::error_code ec;
    const auto n = fs::file_size(m_path, ec);
    return ec ? 0 : n;
}

// Iteration stops at the first error, so the count is of the entries read up to it; a non-folder
// gives 0.
long long FolderItem::Count() const {
    std::error_code ec;
    if (!fs::is_directory(m_path, ec))
        return 0;
    long long n = 0;
    for (auto it = fs::directory_iterator(m_path, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        ++n;
    return n;
}

// A 1-based index over the entries sorted by path, so the order holds between calls: with entries
// "b" and "a", Item(1) is "a". Each call lists the whole folder again. Index 0, or one past the
// count, throws OutOfBoundsException.
FolderItem FolderItem::Item(long long index) const {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (auto it = fs::directory_iterator(m_path, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    if (index < 1 || static_cast<unsigned long long>(index) > entries.size())
        throw OutOfBoundsException("folder item " + std::to_string(index) + " of " +
                                   m_path.string());
    return FolderItem(entries[static_cast<std::size_t>(index - 1)]);
}

// fs::remove returns false without an error when nothing stands there, so deleting a missing item
// succeeds quietly.
void FolderItem::Delete() const {
    std::error_code ec;
    if (!fs::remove(m_path, ec) && ec)
        ThrowIO(ec, "cannot delete " + m_path.string());
}

// Missing parent folders are made as well; a folder that already exists is no error.
void FolderItem::CreateAsFolder() const {
    std::error_code ec;
    fs::create_directories(m_path, ec);
    if (ec)
        ThrowIO(ec, "cannot create folder " + m_path.string());
}

void FolderItem::CopyFileTo(const FolderItem& destination) const {
    CopyFileAtomic(m_path, destination.Path());
}

// Besides "/x", a second character ':' (a drive form such as "C:") also counts as absolute.
bool IsAbsolutePath(std::string_view path) noexcept {
    return (!path.empty() && path[0] == '/') || (path.size() >= 2 && path[1] == ':');
}

// Identity asks the system whether both names reach one existing file, hard links included.
// Otherwise, or when that fails, both weakly canonical forms are compared: links are resolved in
// the part that exists and the rest is normalised lexically. Any error gives false.
bool SameFile(std::string_view a, std::string_view b, SameFileTest test) noexcept {
    if (a.empty() || b.empty())
        return false;
    if (a == b)
        return true;
    try {
        const fs::path pa{std::string(a)};
        const fs::path pb{std::string(b)};
        std::error_code ec;
        if (test == SameFileTest::Identity && fs::equivalent(pa, pb, ec) && !ec)
            return true;
        std::error_code ecA;
        std::error_code ecB;
        const fs::path ca = fs::weakly_canonical(pa, ecA);
        const fs::path cb = fs::weakly_canonical(pb, ecB);
        return !ecA && !ecB && ca == cb;
    } catch (...) {
        return false;  // out of memory for a path: no proof that they are one file
    }
}

// Every problem but Unreadable throws inside the switch; Unreadable falls through to the final
// throw with the file's error number, or EIO when it has none.
std::string ReadFileBytes(const fs::path& path, std::uintmax_t maxBytes) {
    WholeFile file = ReadWholeFile(path, maxBytes);
    const std::string name = path.string();
    switch (file.problem) {
        case WholeFileProblem::None:
            return std::move(file.bytes);
        case WholeFileProblem::Missing:
            throw NilObjectException(name + " does not exist");
        case WholeFileProblem::Folder:
            throw IOException(EISDIR, name + " is a folder");
        case WholeFileProblem::NotRegular:
            throw IOException(EINVAL, name + " is not a regular file");
        case WholeFileProblem::TooLarge:
            throw IOException(EFBIG, name + " is too large");
        case WholeFileProblem::Changed:
            throw IOException(EAGAIN, name + " changed while it was being read");
        case WholeFileProblem::OutOfMemory:
            throw std::bad_alloc();
        case WholeFileProblem::Unreadable:
            break;
    }
    throw IOException(file.error != 0 ? file.error : EIO,
                      "cannot read " + name + ": " + file.reason);
}

// The file is truncated and written in place: a failure partway leaves a partial file, unlike
// WriteFileAtomic.
void WriteFileReplacing(const fs::path& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        ThrowErrno("cannot create " + path.string());
    WriteAll(f, bytes, path.string());
    if (std::fclose(f) != 0)
        ThrowErrno("cannot write " + path.string());
}

void AppendToFile(const fs::path& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f)
        ThrowErrno("cannot open " + path.string());
    WriteAll(f, bytes, path.string());
    if (std::fclose(f) != 0)
        ThrowErrno("cannot write " + path.string());
}

// symlink_status reads a link itself rather than its target, so a link at the name counts as no
// place for the log.
bool IsLogPlace(const fs::path& path) noexcept {
    std::error_code ec;
    const fs::file_type kind = fs::symlink_status(path, ec).type();
    return kind == fs::file_type::not_found || kind == fs::file_type::regular;
}

std::FILE* OpenLogForAppending(const fs::path& path) noexcept {
    // The log is the tool's own plain file: whatever else stands at its name (a named pipe,
    // which would hold the program until someone read it, a device, a link to anywhere, a
    // folder) is no place for it.
    if (!IsLogPlace(path))
        return nullptr;
    // O_NONBLOCK makes a pipe that took the name since the look above fail at once with no
    // reader (or open, to be refused below) rather than wait; O_NOFOLLOW refuses a link.
    const int fd = ::open(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    // After the open, a device, or a pipe that did open, is still refused here because it is not a
    // regular file.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // When fdopen fails, the descriptor is still ours and must be closed.
    std::FILE* f = ::fdopen(fd, "ab");
    if (!f)
        ::close(fd);
    return f;
}

}  // namespace platform
