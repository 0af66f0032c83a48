#pragma once

#include "platform/threads/thread_pool.h"

#include <cstdint>

/// The address space the program's own threads take beside the pictures: their stacks, and the
/// heaps glibc's malloc gives threads that allocate. Under a limit on the address space
/// (`ulimit -v`, or a control group's memory limit made into one) that is room a picture cannot
/// have, so a job's check of its memory counts it, and the threads are made to take little.
namespace platform {

/// What a worker holds at once for the bands of rows it works on (a band is about 1 MiB of
/// rows, banded.h): the PNG encoder's filtered rows, their deflated bytes and the copy that waits
/// for its turn in the file.
inline constexpr std::uint64_t kWorkerBandBytes = std::uint64_t{2} << 20;

/// The address space glibc reserves for each heap beyond the main one (its HEAP_MAX_SIZE on
/// 64-bit, twice the largest mmap threshold), whether the heap is used or not.
inline constexpr std::uint64_t kHeapReserveBytes = std::uint64_t{64} << 20;

/// The address space that `workers` started threads take, each of which allocates, when the
/// process may have at most `heaps` heaps (M_ARENA_MAX, the main one among them; below 1: glibc's
/// own limit, eight per core): a stack each with its guard page, its bands' buffers
/// (kWorkerBandBytes), and a heap each beyond the main one, up to `heaps` − 1 of them. In bytes;
/// never throws.
std::uint64_t WorkerAddressSpace(int workers, int heaps) noexcept;

/// The heaps the process's threads may have: MALLOC_ARENA_MAX when the user set it, else 1
/// once FitHeapsToAddressLimit has set it, else 0 (glibc's own limit).
int HeapLimit() noexcept;

/// Under a limit on the address space, and unless MALLOC_ARENA_MAX says otherwise, every thread
/// allocates from the main heap: a heap of its own would reserve kHeapReserveBytes (and twice that
/// for a moment as it is made), which only the thread that makes it can use, and which thread
/// makes it, and whether the room was there at that moment, varies from run to run. The
/// pictures take their memory straight from the system, past the heap, so sharing it costs the
/// workers little. Called once at start-up, before any thread. Never throws.
void FitHeapsToAddressLimit() noexcept;

/// What the job's picture work takes beside its pictures: WorkerAddressSpace of the workers it
/// uses (WorkerCount), and of the thread aside when the calling thread serves a window, less the
/// stacks and guard pages of those the program's pool started already (ProgramPool), which the
/// address space in use holds.
std::uint64_t JobWorkersAddressSpace() noexcept;

}  // namespace platform
