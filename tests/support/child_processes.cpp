#include "support/child_processes.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace testsupport {
namespace {

// A process's state letter, its parent and its start time, from /proc/<pid>/stat; false when it
// is gone.
struct Stat {
    char state = '?';
    pid_t parent = 0;
    unsigned long long startTime = 0;
};

bool ReadStat(pid_t pid, Stat& stat) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line))
        return false;
    // The name in parentheses may hold blanks and parentheses: the fields follow the last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(line.substr(close + 1));
    // state, ppid, then 17 fields to the start time (the 22nd field of the line).
    fields >> stat.state >> stat.parent;
    std::string skipped;
    for (int i = 0; i < 17; ++i)
        fields >> skipped;
    fields >> stat.startTime;
    return static_cast<bool>(fields);
}

}  // namespace

std::vector<ProcessId> ChildrenOf(pid_t parent) {
    std::vector<ProcessId> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto pid = static_cast<pid_t>(std::strtol(name.c_str(), nullptr, 10));
        Stat stat;
        if (ReadStat(pid, stat) && stat.parent == parent)
            children.push_back({pid, stat.startTime});
    }
    return children;
}

bool Alive(const ProcessId& process) {
    Stat stat;
    return ReadStat(process.pid, stat) && stat.startTime == process.startTime &&
           stat.state != 'Z' && stat.state != 'X';
}

bool AwaitEnd(const ProcessId& process) {
    return WaitUntil([&process] { return !Alive(process); });
}

bool PipeEnds(int fd) {
    return WaitUntil([fd] {
        // What stands in the pipe is read without blocking; its end reads as zero bytes.
        for (pollfd waiting{fd, POLLIN, 0}; ::poll(&waiting, 1, 0) > 0; waiting.revents = 0) {
            char bytes[256];
            const ssize_t got = ::read(fd, bytes, sizeof bytes);
            if (got == 0)
                return true;
            if (got < 0)
                break;
        }
        return false;
    });
}

}  // namespace testsupport
