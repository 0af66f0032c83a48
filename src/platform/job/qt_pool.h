#pragma once

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt_measured.h"

#include <cstdint>
#include <optional>
#include <string>

/// The program's one thread budget: Qt's global pool and the threads Qt's own services need
/// beside it. Qt's image routines split their work over that pool and wait for every part, and
/// Qt's services wait for their threads as they start: a part queued for a thread the pool could
/// not start, or a service whose thread could not start, is waited for for ever. Everything here
/// goes through Qt's public interface (the pool's thread count, stack size and expiry); the
/// program defines none of Qt's functions.
namespace platform {

/// When PrepareQtPool starts the pool's threads.
enum class QtPoolStart {
    /// Only where a limit may keep a thread from starting (on the address space, the tasks of
    /// the user, the control group's tasks); elsewhere the pool starts them as work comes,
    /// as Qt does, and keeps them.
    WhenLimited,
    /// Always (the window, and tests of the start itself).
    Always,
};

/// Whom the pool serves besides Qt's own splitting of a picture's work.
enum class QtPoolRoom {
    /// Batch mode: the job's long work runs where it is asked for.
    PictureWork,
    /// Window mode: the window's painting splits its large fills and blends over the pool and
    /// waits for every part, while a job's picture work runs on the job's own workers, in bands
    /// too small for Qt to split, and never queues on the pool. One thread more than Qt's choice
    /// keeps one free for the window's painting while the job's workers take every core.
    PictureWorkAndWindow,
};

/// How `free` threads that can start beside the calling thread are shared: Qt's `services`
/// first, then Qt's pool up to `wanted`. None for the pool when fewer than the services and
/// one more are free: a pool thread that takes a service's place would leave that service
/// waiting for ever.
int PoolThreadsOf(int free, int wanted, const QtServiceThreads& services) noexcept;

/// Prepares Qt's global thread pool once, before any picture work and before Qt starts its
/// services, and gives the number of threads it holds (or may start). With `room`
/// PictureWorkAndWindow it holds one more than Qt's choice (one per core). Where a limit is in
/// force (or with QtPoolStart::Always) the pool's threads are all started here, with modest
/// stacks, and never expire: the pool never needs to start a thread again. Under a limit, only
/// as many as the process can start at once are asked for, less the threads of Qt's `services`
/// (PoolThreadsOf). Should one fail all the same, the pool counts on the threads that did start.
/// With none, the pool is never given work (QtPoolHasThreads): a job's picture work runs in
/// bands Qt does not split, and a window refuses to open (QtServicesShortage). Under a
/// limit on the address space, every thread allocates from the main heap
/// (FitHeapsToAddressLimit). Later calls give the first call's answer, whatever they ask.
int PrepareQtPool(QtPoolStart start = QtPoolStart::WhenLimited,
                  QtPoolRoom room = QtPoolRoom::PictureWork, QtServiceThreads services = {});

/// The threads of a run set up, before any picture work and before the application object:
/// the address space fitted to a control group's memory limit, which the pool's start-up reads
/// (a job then meets its memory message where the kernel would kill it), every thread's
/// allocations kept in the main heap under a limit on the address space (FitHeapsToAddressLimit)
/// before the first thread starts, then Qt's pool prepared. For a batch job (`window` false) as
/// PrepareQtPool does by default. For the window on the desktop the run has chosen (TheDesktop),
/// every thread started at once, so that a limit met later (a group whose tasks run out) finds none
/// left to start, one kept free of the job's work for the window's painting, and places left for
/// Qt's services on that platform, which Qt waits for as they start. Under a limit on the address
/// space the window's start and its services' stacks keep their room first (WindowKeeps), and the
/// pools' threads share what is left (ThreadsTheRoomHolds), Qt's pool half of it at most: threads
/// started ahead of the window would otherwise take the room its start needs, and Qt would run out
/// half-way through it. Then the program's own pool (StartProgramPool, thread_pool.h) is started
/// with what it asks for (ProgramPoolWish), or under a limit with what is left beside Qt's pool and
/// those places; not for a window that cannot open. Gives the reason the window cannot open,
/// for want of memory (MemoryShortage) or of threads (QtServicesShortage); empty when it can.
std::string SetUpRunThreads(bool window);

/// What the window keeps of the address space for its start beside the pools' threads, in
/// bytes: `windowStart` (QtWindowStartBytes) and a stack of `serviceStack` bytes (the system's
/// default, as Qt's service threads take it) for each of Qt's `services`.
std::uint64_t WindowKeeps(std::uint64_t windowStart, const QtServiceThreads& services,
                          std::uint64_t serviceStack) noexcept;

/// How many threads with the pools' stacks (kThreadStackBytes and a guard page of `guard`
/// bytes) the address space holds beside what the window keeps: `room` (AddressSpaceRoom) less
/// `kept` (WindowKeeps). -1 when nothing limits the address space (`room` none).
int ThreadsTheRoomHolds(std::optional<std::uint64_t> room, std::uint64_t kept,
                        std::uint64_t guard) noexcept;

/// The reason, for a line of the user's, that `room` bytes of address space are too few for a
/// window that needs `needed` bytes of it: whole MiB, the room rounded down and the need up.
std::string MemoryShortage(std::uint64_t room, std::uint64_t needed);

/// False once PrepareQtPool found that no thread can be started, true before it has run.
bool QtPoolHasThreads() noexcept;

/// The reason, for a line of the user's, that `free` threads beside the main thread (-1: not
/// counted, nothing limits them) are too few for Qt's `services` and one thread of its pool;
/// empty when they are enough or there are no services to serve.
std::string ThreadShortage(int free, const QtServiceThreads& services);

/// ThreadShortage of what PrepareQtPool found: empty before it has run.
std::string QtServicesShortage();

/// True when Qt's global pool counts a thread that never started: its destructor would wait
/// for that thread for ever, so the process must end without destroying it.
bool QtPoolHoldsDeadThreads() noexcept;

}  // namespace platform
