#pragma once

#include "platform/base/exceptions.h"

#include <cstddef>
#include <string>

namespace platform {

/// Memory the work needs could not be had: an allocation failed, or the picture work would
/// wait on threads the process cannot start. A job ends on it with the tool's memory message,
/// as on std::bad_alloc; `what()` says what could not be had.
class OutOfMemoryException : public RuntimeException {
public:
    explicit OutOfMemoryException(const std::string& message)
        : RuntimeException(message) {}
    const char* KindName() const noexcept override { return "OutOfMemoryException"; }
};

/// True when the exception being handled (inside a catch block) is a shortage of memory:
/// std::bad_alloc (std::bad_array_new_length included) or OutOfMemoryException. False
/// outside a catch block.
bool HandlingMemoryFailure() noexcept;

/// Below this much address space left, memory counts as short (MemoryIsShort): less than the
/// window's start takes (QtWindowStartBytes), and more than a library whose allocation failed
/// had asked for at once (a plugin's mapping, a font's, a thread's stack).
inline constexpr std::size_t kShortOfMemoryBytes = std::size_t{32} << 20;

/// True when memory is short: the process runs under a limit on its address space (RLIMIT_AS;
/// a control group's memory limit is made into one at start) and kShortOfMemoryBytes of it
/// can no longer be mapped. False without such a limit. Async-signal-safe.
bool MemoryIsShort() noexcept;

/// From this call on, what would end the process unreported for want of memory ends it with
/// `line` (and a line break) on standard error as it is at this call, and with `status`, at
/// once and without a core: an exception of memory (std::bad_alloc, OutOfMemoryException)
/// that reaches std::terminate on any thread, and a crash (SIGSEGV, SIGBUS, SIGABRT: a library
/// that used what it failed to allocate, or gave up) while memory is short. Any other end goes
/// on as it would have. A later call replaces the line and the status. In a build with a
/// sanitizer, whose runtime reports crashes itself, only the terminate is taken. `line` is cut
/// at 511 bytes.
void EndForMemoryWith(const std::string& line, int status) noexcept;

/// Ends the process as EndForMemoryWith said: its line, its status. Async-signal-safe. Before
/// any EndForMemoryWith: a line of its own and status 2.
[[noreturn]] void EndForMemory() noexcept;

}  // namespace platform
