#include "platform/files/leftovers.h"

#include "platform/files/files_internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

using namespace files_internal;

namespace {

// The writer's process id in a hidden name's ending "PID-N"; none for any other ending.
std::optional<pid_t> OwnerOf(std::string_view ending) {
    const std::size_t dash = ending.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 10 || dash + 1 == ending.size() ||
        ending.size() - dash - 1 > 9)
        return std::nullopt;
    std::int64_t pid = 0;
    for (std::size_t i = 0; i < ending.size(); ++i) {
        const char c = ending[i];
        if (i == dash)
            continue;
        if (c < '0' || c > '9')
            return std::nullopt;
        if (i < dash)
            pid = pid * 10 + (c - '0');
    }
    if (pid <= 0 || pid > INT32_MAX)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

bool ProcessRuns(pid_t pid) noexcept {
    // EPERM: it runs, under another user.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// A hidden file of a writer: "." STEM KIND PID "-" N.
struct Hidden {
    std::string name;
    std::string stem;
    std::string kind;
    pid_t owner = 0;
};

std::optional<Hidden> ParseHidden(const std::string& name) {
    if (name.size() < 2 || name[0] != '.')
        return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == 0 || dot == std::string::npos)
        return std::nullopt;
    const std::string kind = name.substr(dot, kKindLength);
    if (kind != kPartKind && kind != kKeptKind && kind != kGoneKind && kind != kPairKind)
        return std::nullopt;
    const std::optional<pid_t> owner = OwnerOf(std::string_view(name).substr(dot + kKindLength));
    if (!owner)
        return std::nullopt;
    return Hidden{name, name.substr(1, dot - 1), kind, *owner};
}

std::vector<Hidden> ListHidden(int dir) {
    std::vector<Hidden> found;
    const int listed = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0)
        return found;
    DIR* stream = ::fdopendir(listed);
    if (!stream) {
        ::close(listed);
        return found;
    }
    while (const dirent* entry = ::readdir(stream)) {
        if (std::optional<Hidden> hidden = ParseHidden(entry->d_name))
            found.push_back(std::move(*hidden));
    }
    ::closedir(stream);
    return found;
}

// Whether a hidden file of a writer that is gone belongs to no one any more: nobody else holds
// its lock (a process that inherited the descriptor). `fd` keeps it open, and so its lock, while
// the sweep acts on it; -1 when it cannot be opened (no permission to read it, a symbolic link
// kept aside): it then has only its process id to speak for it, and that writer is gone.
bool Unowned(int dir, const Hidden& hidden, int& fd) noexcept {
    fd = -1;
    if (ProcessRuns(hidden.owner))
        return false;
    fd = ::openat(dir, hidden.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        CloseFd(fd);
        return false;
    }
    return true;
}

bool Exists(int dir, const std::string& name) noexcept {
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

std::optional<PairRecord> ReadPairRecord(int dir, const std::string& name) {
    const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0 || bytes.size() > (1u << 20))
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    std::vector<std::string> fields;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            break;  // cut short while it was written
        fields.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    PairRecord record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == kEndRecord)
            return record;
        if (fields[i] == "bitmap" && i + 2 < fields.size()) {
            record.bitmapKept = fields[i + 1] == "kept";
            record.bitmap = fields[i + 2];
            i += 2;
        } else if (fields[i] == "gone" && i + 1 < fields.size()) {
            record.gone.push_back(fields[++i]);
        } else {
            return std::nullopt;
        }
    }
    // No end: the writer ended while it wrote the marker, before any rename.
    return std::nullopt;
}

// Mends the pair a gone writer was committing, from its marker `marker`. The marker is written
// before the pair's first rename and removed after its second, so while the writer's skin is
// still beside its name, nothing after the first rename happened yet: the files kept aside take
// their names again and a bitmap that took a free name goes. Otherwise the skin is in place and
// what the writer kept aside goes. Every file handled is added to `handled`.
void MendPair(int dir, const Hidden& marker, const std::vector<Hidden>& all,
              std::vector<std::string>& handled) {
    const std::optional<PairRecord> record = ReadPairRecord(dir, marker.name);
    const auto owned = [&](const std::string& stem, const char* kind) {
        std::vector<const Hidden*> files;
        for (const Hidden& h : all) {
            if (h.owner == marker.owner && h.stem == stem && h.kind == kind)
                files.push_back(&h);
        }
        return files;
    };
    if (record) {
        const bool skinLanded = owned(marker.stem, kPartKind).empty();
        if (record->bitmap) {
            const std::string stem = StemOf(dir, *record->bitmap);
            for (const Hidden* kept : owned(stem, kKeptKind)) {
                if (!skinLanded)
                    ::renameat(dir, kept->name.c_str(), dir, record->bitmap->c_str());
                // Where the name still held the kept file, the rename did nothing.
                ::unlinkat(dir, kept->name.c_str(), 0);
                handled.push_back(kept->name);
            }
            if (!skinLanded && !record->bitmapKept)
                ::unlinkat(dir, record->bitmap->c_str(), 0);
            for (const Hidden* part : owned(stem, kPartKind)) {
                ::unlinkat(dir, part->name.c_str(), 0);
                handled.push_back(part->name);
            }
        }
        for (const std::string& name : record->gone) {
            for (const Hidden* gone : owned(StemOf(dir, name), kGoneKind)) {
                if (!skinLanded)
                    ::renameat2(dir, gone->name.c_str(), dir, name.c_str(), RENAME_NOREPLACE);
                ::unlinkat(dir, gone->name.c_str(), 0);
                handled.push_back(gone->name);
            }
        }
        for (const Hidden* part : owned(marker.stem, kPartKind)) {
            ::unlinkat(dir, part->name.c_str(), 0);
            handled.push_back(part->name);
        }
    } else {
        // Ended while it wrote its marker, before any rename or drop: its files being written
        // go, and a file it kept whose name still stands goes too.
        for (const Hidden& h : all) {
            if (h.owner != marker.owner)
                continue;
            if (h.kind == kPartKind || (h.kind == kKeptKind && Exists(dir, h.stem))) {
                ::unlinkat(dir, h.name.c_str(), 0);
                handled.push_back(h.name);
            }
        }
    }
    ::unlinkat(dir, marker.name.c_str(), 0);
    handled.push_back(marker.name);
}

}  // namespace

namespace files_internal {

// The sweep, with the folder's commit lock held: first the pairs of gone writers, whatever
// their names, then the hidden files of `name`.
void SweepLocked(int dir, const std::string& name) noexcept {
    try {
        const std::vector<Hidden> all = ListHidden(dir);
        std::vector<std::string> handled;
        for (const Hidden& h : all) {
            if (h.kind != kPairKind)
                continue;
            int fd = -1;
            if (Unowned(dir, h, fd))
                MendPair(dir, h, all, handled);
            CloseFd(fd);
        }
        if (name.empty())
            return;
        const std::string stem = StemOf(dir, name);
        for (const Hidden& h : all) {
            if (h.stem != stem || h.kind == kPairKind ||
                std::find(handled.begin(), handled.end(), h.name) != handled.end())
                continue;
            int fd = -1;
            if (!Unowned(dir, h, fd))
                continue;
            // A file kept aside whose name stands empty is the only copy of that file. A dropped
            // one never is: its pair moved it aside and completed, or it would have a marker.
            if (h.kind == kKeptKind && !Exists(dir, name))
                ::renameat2(dir, h.name.c_str(), dir, name.c_str(), RENAME_NOREPLACE);
            else
                ::unlinkat(dir, h.name.c_str(), 0);
            CloseFd(fd);
        }
    } catch (...) {
        // No memory for a name: the sweep waits for a later writer.
    }
}

bool LockHeldHere(int dir) noexcept;

void SweepIn(int dir, const std::string& name) noexcept {
    // A pair of this process that holds the lock is mid-commit on this thread's behalf (a
    // process runs one job at a time): waiting for it would wait forever.
    if (LockHeldHere(dir)) {
        SweepLocked(dir, name);
        return;
    }
    // Never waited for: a writer that holds the lock is committing or sweeping these names
    // itself, and what it leaves the next writer's sweep finds.
    switch (LockFolder(dir, std::chrono::milliseconds(0))) {
        case FolderLockWait::Locked:
            SweepLocked(dir, name);
            ::flock(dir, LOCK_UN);
            break;
        case FolderLockWait::Unsupported:
            SweepLocked(dir, name);
            break;
        case FolderLockWait::Busy:
            break;
    }
}

}  // namespace files_internal

std::string HiddenStem(std::string_view name, std::size_t nameMax) {
    constexpr std::size_t kHashLength = 1 + 8;  // "~" and 8 hexadecimal digits
    constexpr std::size_t kLeastRoom = kHashLength + 8;
    const std::size_t room =
        nameMax > kHiddenNameExtra + kLeastRoom ? nameMax - kHiddenNameExtra : kLeastRoom;
    if (name.size() <= room)
        return std::string(name);
    std::size_t cut = room - kHashLength;
    // Never between the bytes of one character: UTF-8 continuation bytes are 10xxxxxx.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    // FNV-1a over the whole name, folded to 32 bits: the cut part still tells names apart.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x",
                  static_cast<unsigned>((hash ^ (hash >> 32)) & 0xFFFFFFFFu));
    return std::string(name.substr(0, cut)) + "~" + hex;
}

void SweepLeftovers(const fs::path& target) noexcept {
    int dir = OpenFolder(target);
    if (dir < 0)
        return;
    try {
        SweepIn(dir, target.filename().string());
    } catch (...) {
    }
    CloseFd(dir);
}

}  // namespace platform
