#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

/// The program's own threads: one pool, started once, whose threads wait for work for the rest
/// of the run. A thread started for each piece of work costs more than a small job's picture
/// work, and under a limit on the tasks or the address space it may not start at all: the pool's
/// threads are had once, at start-up, within what the limits leave (the budget: qt_pool.h), and
/// whatever is sent to a lane that got none is done by the thread that sends it.
namespace platform {

/// The stack of every thread the program starts (the pool's and Qt's): none of their work goes
/// deep. The system's default (RLIMIT_STACK, 8 MiB under `ulimit -s 8192`) would take twice the
/// address space, which the check of a job's memory counts (thread_memory.h).
inline constexpr std::size_t kThreadStackBytes = std::size_t{4} << 20;

/// The number of threads that pure pixel work may use: one per core this thread may run on
/// (at most 64), at least 1, or fewer when `MALVOREN_WORKERS` holds a smaller positive
/// number. A program given two cores of a larger machine (taskset, a container's cpuset) uses
/// two.
int WorkerCount() noexcept;

/// The pool's lanes, each with threads of its own, so that work of one kind never waits
/// behind work of another.
enum class PoolLane {
    /// The job's workers: the pieces of its parallel loops (Batch), one thread per core.
    Workers,
    /// One thread for what a window's thread sends aside, one piece at a time, while it serves
    /// its loop: a picture file read or written, a file copied.
    Aside,
    /// One thread for chores that nothing but their own end waits for: the settings file written
    /// while a job starts, the memory of a large picture given back. A job that holds every
    /// worker never holds them.
    Upkeep,
};

class ThreadPool {
public:
    /// The threads each lane asks for.
    struct Shape {
        int workers = 0;
        int aside = 0;
        int upkeep = 0;

        int Total() const noexcept { return workers + aside + upkeep; }
        /// At most `threads` of them (none below 0): the workers first, then the thread aside,
        /// then the one for upkeep, whose work a thread that sends it can best do itself.
        Shape CutTo(int threads) const noexcept;
        bool operator==(const Shape&) const = default;
    };

    /// Starts the threads `shape` asks for, each on a stack of `stackBytes`. A thread that cannot
    /// be started (a process at its limit) leaves its lane that much shorter: Threads() says
    /// how many each lane has. Returns once every thread it started waits for work.
    explicit ThreadPool(Shape shape, std::size_t stackBytes = kThreadStackBytes) noexcept;
    /// Shutdown().
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /// The threads of `lane` that started (0 after Shutdown()).
    int Threads(PoolLane lane) const noexcept;

    /// Queues `work` on `lane`, whose threads take the lane's work in the order it was posted; a
    /// lane of one thread runs it in that order. What `work` holds is let go on the thread that
    /// ran it. False, with nothing queued, when the lane has no thread, the pool has shut down or
    /// memory ran out: the caller does the work itself. `work` reports its own failures: what it
    /// throws is dropped.
    bool Post(PoolLane lane, std::function<void()> work) noexcept;

    /// True on a thread of `lane` of this pool.
    bool OnLane(PoolLane lane) const noexcept;

    /// Takes no more work, lets every lane finish the work posted to it, and joins the threads.
    /// Later calls do nothing. Never from a thread of the pool, which would wait for itself.
    void Shutdown() noexcept;

private:
    struct Lane;
    static void* Serve(void* lane);

    std::vector<std::unique_ptr<Lane>> m_lanes;  // by PoolLane
};

/// `count` pieces of work, piece(0) to piece(count − 1), shared out between the threads of a
/// lane and the thread that waits for them. Each piece runs once. Pieces are taken in the order
/// of their numbers, so a piece may wait for one of a lower number: that one has begun, on a
/// thread of its own. The pieces must not throw.
class Batch {
public:
    /// Offers the pieces to as many of the threads of `lane` as there are pieces.
    Batch(ThreadPool& pool, PoolLane lane, int count, std::function<void(int)> piece);
    /// Cancel(), then Wait(): the pieces under way may use what the caller holds.
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    /// The lane's threads that were offered the pieces: 0 when the lane has none, and the pieces
    /// are the waiting thread's to run (RunNextHere).
    int Offered() const noexcept;

    /// Runs the next piece that no thread has taken here; false when none is left.
    bool RunNextHere();

    /// No piece begins from now on; the pieces under way go on.
    void Cancel() noexcept;

    /// Waits, at most `turn`, until every piece has ended or was cancelled before it began; true
    /// when they all have.
    bool WaitFor(std::chrono::nanoseconds turn);
    /// Waits until every piece has ended or was cancelled before it began.
    void Wait();

private:
    struct State;
    std::shared_ptr<State> m_state;
    int m_offered = 0;
};

/// The program's pool: the one StartProgramPool started, else one started now with
/// ProgramPoolWish(true) (tests, benchmarks and fuzz targets, which skip the program's
/// start-up). Never shut down: its threads serve until the process ends, so that a write that
/// a static waits for at the end still finds its thread.
ThreadPool& ProgramPool();

/// Starts the program's pool with `shape`, unless it was started already: the first call's
/// shape holds for the rest of the run. Called once at start-up, before any work is posted.
ThreadPool& StartProgramPool(ThreadPool::Shape shape);

/// What the program's pool asks for: WorkerCount() workers; with a `window` to serve, also a
/// thread aside and one for upkeep, which batch mode never sends work to.
ThreadPool::Shape ProgramPoolWish(bool window) noexcept;

}  // namespace platform
