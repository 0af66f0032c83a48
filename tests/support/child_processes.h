#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

/// The processes a process under test started, looked up from outside through /proc: only
/// those whose parent is the one named, so that no other process of the machine is touched.
namespace testsupport {

/// One process, told from a later one of the same id by the time it started.
struct ProcessId {
    pid_t pid = 0;
    unsigned long long startTime = 0;  ///< in clock ticks after boot, as /proc gives it
};

/// The processes whose parent is `parent` now.
std::vector<ProcessId> ChildrenOf(pid_t parent);

/// True while `process` runs, or is stopped: neither ended (a zombie) nor gone.
bool Alive(const ProcessId& process);

/// Waits up to `bound` for `process` to end; true once it has.
bool AwaitEnd(const ProcessId& process, std::chrono::milliseconds bound);

/// Reads the pipe at `fd` up to `bound`, dropping what it holds; true once it gives its end (every
/// writer, the processes that inherited it included, has closed it).
bool PipeEnds(int fd, std::chrono::milliseconds bound);

}  // namespace testsupport
