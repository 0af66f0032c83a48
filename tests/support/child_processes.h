#pragma once

#include "support/busy_machine.h"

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

/// Waits for `process` to end (WaitUntil); true once it has.
bool AwaitEnd(const ProcessId& process);

/// Reads the pipe at `fd`, dropping what it holds, until it gives its end (every writer, the
/// processes that inherited it included, has closed it): true then, false when the end has not
/// come within the bound of a busy machine (WaitUntil).
bool PipeEnds(int fd);

}  // namespace testsupport
