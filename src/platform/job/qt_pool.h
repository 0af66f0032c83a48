#pragma once

#include <cstdint>

namespace platform {

/// When PrepareQtPool starts the pool's threads.
enum class QtPoolStart {
    /// Only where a limit may keep a thread from starting (on the address space, the tasks of
    /// the user, the control group's tasks); elsewhere the pool starts them as work comes,
    /// as Qt does, and keeps them.
    WhenLimited,
    /// Always (tests of the start itself).
    Always,
};

/// Whom the pool serves besides Qt's own splitting of a picture's work.
enum class QtPoolRoom {
    /// Batch mode: the job's long work runs where it is asked for.
    PictureWork,
    /// Window mode: the job's long work aside (RunAside) holds one of the pool's threads for
    /// its whole length, while the window's painting splits its large fills and blends over the
    /// pool and waits for every part. One thread more than the picture work needs keeps one
    /// free for the window at any moment of a job, on one core too.
    PictureWorkAndWindow,
};

/// Threads left for Qt's own services where a limit counts them: the X connection's reader
/// and the session bus's connection, which the window's menu bar asks for. Qt waits for
/// them as they start, for ever when they cannot.
inline constexpr int kQtServiceThreads = 2;

/// Prepares Qt's global thread pool once, before any picture work, and gives the number of
/// threads it holds (or may start). With `room` PictureWorkAndWindow it holds one more than
/// Qt's choice (one per core). Qt's smooth scaling, large format conversions and large
/// fills split their work over that pool and wait for every part; a part queued for a thread
/// the pool could not start (a process at its thread or process limit, an address space too
/// small for another stack) would be waited for for ever. So where a limit is in force (or
/// with QtPoolStart::Always) the pool's threads are all started here, with modest stacks, and
/// never expire: the pool never needs to start a thread again. Only as many as the process can
/// start at once are asked for, less the threads left for Qt's own services
/// (kQtServiceThreads), but for one that the pool takes first where only two are free (the
/// window's job sends its picture work there and the window stays served); where the session bus's
/// thread is not left, the menu bar is kept in the window (Qt::AA_DontUseNativeMenuBar) and the bus
/// is answered as absent (SessionBusHasNoThread) rather than asked, which would wait for ever.
/// Should one fail all the same, the pool counts on the threads that did start. With none, the pool
/// is never given work (QtPoolHasThreads), and Qt's own routines must find no pool at all, which
/// the program sees to by answering their call for it (QThreadPool::globalInstance) with none: they
/// then do the work where they are asked to, as they do once the pool is gone. Under a limit on the
/// address space, threads share two heaps, so that their heaps' reservations leave the pictures
/// room. Later calls give the first call's answer, whatever they ask.
int PrepareQtPool(QtPoolStart start = QtPoolStart::WhenLimited,
                  QtPoolRoom room = QtPoolRoom::PictureWork);

/// False once PrepareQtPool found that no thread can be started, true before it has run.
bool QtPoolHasThreads() noexcept;

/// True once PrepareQtPool (window mode) left no thread for the session bus's connection:
/// Qt's callers of that bus (the accessibility bridge, a global menu bar) must find it absent,
/// as on a machine without one, rather than wait for ever for a thread that cannot start.
bool SessionBusHasNoThread() noexcept;

/// The threads that PrepareQtPool, for a window under a limit, found could start beside the
/// pool's (for Qt's own services: the display connection's reader, the session bus), or -1 when
/// it did not count them: nothing limits them, or it prepared the pool for batch mode.
int ThreadsForQtServices() noexcept;

/// True when Qt's global pool counts a thread that never started: its destructor would wait
/// for that thread for ever, so the process must end without destroying it.
bool QtPoolHoldsDeadThreads() noexcept;

/// Qt splits the work on a picture of this many rows over its pool (a fill, a blend)...
inline constexpr std::int64_t kQtSplitRows = 96;
/// ...and the scaling or conversion of one of this many pixels.
inline constexpr std::int64_t kQtSplitPixels = 2 * 65536;

/// Throws OutOfMemoryException when Qt's pool holds no thread and Qt would split the work on a
/// picture of width × height pixels over it: that work would wait for ever. Where Qt finds no
/// pool at all (the program answers Qt's call for it with none when it holds no thread), Qt
/// does that work where it is asked to, and nothing is thrown.
void RequireQtPoolFor(std::int64_t width, std::int64_t height);

}  // namespace platform
