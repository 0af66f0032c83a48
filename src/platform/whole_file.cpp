#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <system_error>

namespace platform {
namespace {

FileStamp StampFrom(const struct stat& st) noexcept {
    FileStamp stamp;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    stamp.changedNs =
        static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return stamp;
}

WholeFile Refused(WholeFileProblem problem, std::string reason, int error = 0) {
    WholeFile file;
    file.problem = problem;
    file.error = error;
    file.reason = std::move(reason);
    return file;
}

WholeFile SystemRefusal(int error) {
    if (error == ENOENT || error == ENOTDIR)
        return Refused(WholeFileProblem::Missing, "It does not exist.", error);
    return Refused(WholeFileProblem::Unreadable, std::generic_category().message(error) + ".",
                   error);
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

/// Reads until `bytes` is full or the file ends; gives the system's error, or 0.
int ReadFully(int fd, std::string& bytes, std::size_t& got) noexcept {
    got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

/// One read of the file. `changed` tells whether the file moved under it: written, resized or
/// replaced between the first look and the last.
WholeFile ReadOnce(const std::filesystem::path& path, std::uintmax_t maxBytes, bool& changed) {
    changed = false;
    // Without O_NONBLOCK a named pipe of that name would hold the caller until someone wrote to
    // it; a regular file reads the same either way.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0)
        return SystemRefusal(errno);
    struct stat before {};
    if (::fstat(file.fd, &before) != 0)
        return SystemRefusal(errno);
    if (S_ISDIR(before.st_mode))
        return Refused(WholeFileProblem::Folder, "It is a folder.");
    if (!S_ISREG(before.st_mode))
        return Refused(WholeFileProblem::NotRegular, "It is not a regular file.");
    // Checked before allocating: the size is the file's to choose, the memory is not.
    if (static_cast<std::uintmax_t>(before.st_size) > maxBytes)
        return Refused(WholeFileProblem::TooLarge, "It is too large.");

    WholeFile read;
    // One byte more than the size shows a file that grew while it was read.
    read.bytes.resize(static_cast<std::size_t>(before.st_size) + 1);
    std::size_t got = 0;
    if (const int error = ReadFully(file.fd, read.bytes, got))
        return SystemRefusal(error);
    read.bytes.resize(got);

    // A write() holds the file's lock until its last page is in, and the size grows page by
    // page meanwhile: a writer stalled inside one write leaves a first part of the file that
    // sits still and stamps alike before and after. Seeking for a hole takes that lock on
    // ext4, tmpfs and btrfs, so the stamp below comes after any write in progress has ended;
    // elsewhere it is a plain seek. Nothing follows that depends on the file's offset.
    (void)::lseek(file.fd, 0, SEEK_HOLE);

    struct stat after {};
    struct stat named {};
    if (::fstat(file.fd, &after) != 0)
        return SystemRefusal(errno);
    const bool replaced = ::stat(path.c_str(), &named) != 0 || named.st_dev != before.st_dev ||
                          named.st_ino != before.st_ino;
    read.stamp = StampFrom(before);
    changed = replaced || !(StampFrom(after) == read.stamp) ||
              got != static_cast<std::size_t>(before.st_size);
    return read;
}

}  // namespace

WholeFile ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes) noexcept {
    try {
        // A file saved while it is read is read again once: an editor that saved it has
        // usually finished by then. A second change is one that goes on, and refused.
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool changed = false;
            WholeFile read = ReadOnce(path, maxBytes, changed);
            if (!read.Ok() || !changed)
                return read;
        }
        return Refused(WholeFileProblem::Changed, "It changed while it was being read.");
    } catch (const std::bad_alloc&) {
        return Refused(WholeFileProblem::OutOfMemory, "Not enough memory to read it.", ENOMEM);
    } catch (...) {
        return Refused(WholeFileProblem::Unreadable, "It could not be read.", EIO);
    }
}

FileStamp StampOf(const std::filesystem::path& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return StampFrom(st);
}

}  // namespace platform
