#include "platform/files/whole_file.h"

#include "platform/base/hugepages.h"
#include "platform/job/parallel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <new>
#include <system_error>
#include <vector>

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

/// Reads until the `count` bytes at `into` are full or the file ends; gives the system's error,
/// or 0.
int ReadInto(int fd, char* into, std::size_t count, std::size_t& got) noexcept {
    got = 0;
    while (got < count) {
        const ssize_t n = ::read(fd, into + got, count - got);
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

/// Reads until `bytes` is full or the file ends; gives the system's error, or 0.
int ReadFully(int fd, std::string& bytes, std::size_t& got) noexcept {
    return ReadInto(fd, bytes.data(), bytes.size(), got);
}

/// Sets `differs` when the file's bytes from `at` on, read again through a small buffer, are not
/// the `count` bytes at `bytes`; gives the system's error, or 0. No copy of the file is held.
int SameAsFilePart(int fd, const char* bytes, std::size_t at, std::size_t count,
                   bool& differs) noexcept {
    differs = false;
    constexpr std::size_t kBlock = std::size_t{1} << 15;
    char block[kBlock];
    for (std::size_t done = 0; done < count;) {
        const std::size_t want = std::min(kBlock, count - done);
        const ssize_t n = ::pread(fd, block, want, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0 || std::memcmp(block, bytes + done, static_cast<std::size_t>(n)) != 0) {
            differs = true;
            return 0;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

/// Reads the `count` bytes from `at` on into `into` until they are full or the file ends; gives
/// the system's error, or 0.
int ReadPart(int fd, char* into, std::size_t at, std::size_t count, std::size_t& got) noexcept {
    got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, into + got, count - got, static_cast<off_t>(at + got));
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

/// A file this large is read, and read again to compare, in parts on several threads at once:
/// copying it out of the system's cache, and the first touch of every page it lands in, take
/// a whole core for a good part of a job's start on a virtual machine. Smaller files, and
/// reads on a thread that serves a window while it waits, stay on the calling thread.
constexpr std::size_t kPartedBytes = std::size_t{4} << 20;
constexpr std::size_t kPartBytes = std::size_t{1} << 20;

int PartsFor(std::size_t count) noexcept {
    if (count < kPartedBytes || ServesWhileWaiting())
        return 1;
    return static_cast<int>(std::min<std::size_t>(
        {std::size_t{4}, static_cast<std::size_t>(WorkerCount()), count / kPartBytes}));
}

/// Runs part(first, count, i) over [0, total) split into `parts` runs of whole blocks, each on a
/// worker of the pool.
void SplitOver(std::size_t total, int parts,
               const std::function<void(std::size_t, std::size_t, int)>& part) {
    if (parts <= 1) {
        part(0, total, 0);
        return;
    }
    const std::size_t each = (total / static_cast<std::size_t>(parts) + 4095) & ~std::size_t{4095};
    ParallelFor(
        parts,
        [&](int i) {
            const std::size_t first = std::min(total, each * static_cast<std::size_t>(i));
            const std::size_t last = i + 1 == parts ? total : std::min(total, first + each);
            part(first, last - first, i);
        },
        parts);
}

/// Reads the `count` bytes from `at` on into `into`: how many came before the file ended (the
/// first part that came back short ends them), or the system's error.
int ReadSpan(int fd, char* into, std::size_t at, std::size_t count, std::size_t& got) {
    const int parts = PartsFor(count);
    std::vector<std::size_t> gots(static_cast<std::size_t>(parts), 0);
    std::vector<std::size_t> asked(static_cast<std::size_t>(parts), 0);
    std::vector<int> errors(static_cast<std::size_t>(parts), 0);
    SplitOver(count, parts, [&](std::size_t first, std::size_t n, int i) {
        const auto k = static_cast<std::size_t>(i);
        asked[k] = n;
        errors[k] = ReadPart(fd, into + first, at + first, n, gots[k]);
    });
    got = 0;
    for (std::size_t k = 0; k < gots.size(); ++k) {
        if (errors[k] != 0)
            return errors[k];
        got += gots[k];
        if (gots[k] < asked[k])
            break;
    }
    return 0;
}

/// Sets `differs` when the file, read again from its start, holds other bytes than `bytes`
/// where they lie; gives the system's error, or 0. A page-cached file reads again in a fraction
/// of what decoding it takes.
int SameAsFile(int fd, const std::string& bytes, bool& differs) {
    const int parts = PartsFor(bytes.size());
    std::vector<char> differing(static_cast<std::size_t>(parts), 0);
    std::vector<int> errors(static_cast<std::size_t>(parts), 0);
    SplitOver(bytes.size(), parts, [&](std::size_t first, std::size_t n, int i) {
        bool partDiffers = false;
        errors[static_cast<std::size_t>(i)] =
            SameAsFilePart(fd, bytes.data() + first, first, n, partDiffers);
        differing[static_cast<std::size_t>(i)] = partDiffers ? 1 : 0;
    });
    differs = false;
    for (std::size_t k = 0; k < errors.size(); ++k) {
        if (errors[k] != 0)
            return errors[k];
        differs = differs || differing[k] != 0;
    }
    return 0;
}

/// One read of the file: the whole of it up to `maxBytes`, or, with a `judge`, its first
/// `headBytes` and then what the judge wants. `changed` tells whether the file moved under it:
/// written, resized or replaced between the first look and the last.
WholeFile ReadOnce(const std::filesystem::path& path, std::uintmax_t maxBytes,
                   std::size_t headBytes, const HeadJudge* judge, bool& changed) {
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
    if (!S_ISREG(before.st_mode)) {
        const char* kind = S_ISFIFO(before.st_mode)   ? "a named pipe (FIFO)"
                           : S_ISSOCK(before.st_mode) ? "a socket"
                           : S_ISCHR(before.st_mode)  ? "a character device"
                           : S_ISBLK(before.st_mode)  ? "a block device"
                                                      : "no regular file";
        WholeFile refused =
            Refused(WholeFileProblem::NotRegular, std::string("It is ") + kind + ", not a file.");
        refused.kind = kind;
        return refused;
    }
    const auto size = static_cast<std::uintmax_t>(before.st_size);

    WholeFile read;
    std::size_t got = 0;
    bool whole = true;
    if (judge) {
        // The head is no larger than the caller chose, whatever the file claims.
        read.bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(size, headBytes)));
        if (const int error = ReadFully(file.fd, read.bytes, got))
            return SystemRefusal(error);
        read.bytes.resize(got);
        const HeadVerdict verdict = (*judge)(read.bytes, size);
        whole = verdict.readOn;
        maxBytes = verdict.maxBytes;
    }
    // Checked before allocating: the size is the file's to choose, the memory is not.
    if (whole && size > maxBytes) {
        read = Refused(WholeFileProblem::TooLarge, "It is too large.");
    } else if (whole) {
        // One byte more than the size shows a file that grew while it was read; two more leave
        // room for a few bytes a caller may add (a JPEG's missing end marker) without a copy.
        const std::size_t head = read.bytes.size();
        read.bytes.reserve(static_cast<std::size_t>(size) + 2);
        // Filled with zeros before the file is read into it: whole pages take one fault
        // where small ones take 512.
        AdviseHugePages(read.bytes.data(), read.bytes.capacity());
        read.bytes.resize(static_cast<std::size_t>(size) + 1);
        std::size_t more = 0;
        if (const int error =
                ReadSpan(file.fd, read.bytes.data() + head, head, read.bytes.size() - head, more))
            return SystemRefusal(error);
        got = head + more;
        read.bytes.resize(got);
    }

    // A write() holds the file's lock until its last page is in, and the size grows page by
    // page meanwhile: a writer stalled inside one write leaves a first part of the file that
    // sits still and stamps alike before and after. Seeking for a hole takes that lock on
    // ext4, tmpfs and btrfs, so the stamp below comes after any write in progress has ended;
    // elsewhere it is a plain seek. Nothing follows that depends on the file's offset.
    (void)::lseek(file.fd, 0, SEEK_HOLE);

    // Timestamps of many file systems only move once a tick, so a write in the tick of the
    // first look leaves the stamp as it was: the bytes are compared with the file once more.
    bool differs = false;
    if (read.Ok()) {
        if (const int error = SameAsFile(file.fd, read.bytes, differs))
            return SystemRefusal(error);
    }
    struct stat after {};
    struct stat named {};
    if (::fstat(file.fd, &after) != 0)
        return SystemRefusal(errno);
    const bool replaced = ::stat(path.c_str(), &named) != 0 || named.st_dev != before.st_dev ||
                          named.st_ino != before.st_ino;
    read.stamp = StampFrom(before);
    // A head that stopped short of the size it was given, or a whole file of another size,
    // shows a file resized while it was read, whatever its times say.
    const std::uintmax_t expected = whole ? size : std::min<std::uintmax_t>(size, headBytes);
    changed = replaced || differs || !(StampFrom(after) == read.stamp) ||
              (read.Ok() && got != static_cast<std::size_t>(expected));
    return read;
}

/// Reads the file once, and once more when it changed meanwhile; refuses it when it changed
/// again.
WholeFile ReadAsOneVersion(const std::filesystem::path& path, std::uintmax_t maxBytes,
                           std::size_t headBytes, const HeadJudge* judge) noexcept {
    try {
        // A file saved while it is read is read again once: an editor that saved it has
        // usually finished by then. A second change is one that goes on, and refused.
        for (int attempt = 0; attempt < 2; ++attempt) {
            bool changed = false;
            WholeFile read = ReadOnce(path, maxBytes, headBytes, judge, changed);
            // A size read from a file that was being written is judged again too.
            if (!changed || (!read.Ok() && read.problem != WholeFileProblem::TooLarge))
                return read;
        }
        return Refused(WholeFileProblem::Changed, "It changed while it was being read.");
    } catch (const std::bad_alloc&) {
        return Refused(WholeFileProblem::OutOfMemory, "Not enough memory to read it.", ENOMEM);
    } catch (...) {
        return Refused(WholeFileProblem::Unreadable, "It could not be read.", EIO);
    }
}

}  // namespace

WholeFile ReadWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes) noexcept {
    return ReadAsOneVersion(path, maxBytes, 0, nullptr);
}

WholeFile ReadFileHeadFirst(const std::filesystem::path& path, std::size_t headBytes,
                            const HeadJudge& judge) noexcept {
    return ReadAsOneVersion(path, 0, headBytes, &judge);
}

FileStamp StampOf(const std::filesystem::path& path) noexcept {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return {};
    return StampFrom(st);
}

}  // namespace platform
